#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

/** Stateless helpers for MIDI files and chord progressions held as MIDI sequences.

    A chord is every note-on with a velocity above 0 that shares one whole time (the time stamp
    truncated toward zero); its bass is its lowest note. Note-offs, controllers and meta events
    take no part in the grouping. All operations may be called from any thread.
*/
class MidiTools
{
public:
    /** Writes the file's first usable time signature into `numerator` and `denominator`
        (4/4 when there is none). Time-signature meta events of all tracks are taken in time
        order, an earlier track first at equal times. An event with fewer than two data bytes,
        a numerator of 0 or a denominator exponent above `maxDenominatorExponent` is skipped.
    */
    static void getNumeratorAndDenominatorForMidiFile(const juce::MidiFile& file, int& numerator, int& denominator);

    /** Moves the upper notes of every chord down by one common whole number of octaves so that
        they sit near their basses; the chord needing the least move decides (a chord needs the
        smallest move that brings its lowest upper note to at most `maxUpperNoteDistance`
        semitones above the bass). Basses, notes equal to the bass and all other events are
        copied unchanged; a moved note-on's paired note-off moves with it. The input's
        note-ons and note-offs must be paired. Returns the new sequence, re-paired.
    */
    static juce::MidiMessageSequence moveBassAndRestCloseToEachOther(juce::MidiMessageSequence sequence);

    /** Counts the chords of `sequence` (distinct whole times with a note-on) into `numChords`,
        and the chords of at least `minNotesForSeparatedBass` distinct notes whose two lowest
        notes lie at least `minSeparatedBassGap` semitones apart into `numSeparatedBassChords`.
        When that count is above 0, `averageBass` receives the average of those chords' lowest
        notes, truncated; otherwise it keeps the caller's value.
    */
    static void getChordProgressionStatistics(juce::MidiMessageSequence sequence, int& numChords,
                                              int& numSeparatedBassChords, int& averageBass);

    /** Links every note-on of `sequence` to its note-off exactly as
        juce::MidiMessageSequence::updateMatchedPairs does, in time linear in the number of
        events: a note-on takes the next note-off of its channel and note; when another note-on
        of that channel and note comes first, a note-off is put in just before that one, at its
        time; a note-on with neither keeps no note-off. (The framework's own inserts each such
        note-off into its list where it belongs, which costs the square of the events for a pile
        of one pitch.) Any thread that owns the sequence.
    */
    static void updateMatchedPairs(juce::MidiMessageSequence& sequence);

    /** True for a note-on whose note number and velocity are MIDI data bytes (below 0x80), and
        for a note-off whose note number is one: a note-off's release velocity is used by nothing,
        so any byte there is taken. The framework's MIDI file reader keeps a data byte of 0x80 or
        more as it is, so a note read from a file is used as a note only when this holds (and
        notesWithinRange holds for its track). Any thread. */
    static bool isNoteOnOrOffWithinRange(const juce::MidiMessage& message);

    /** The events of `track` (in time order, as a file's track is read) that are notes, in their
        order: every note-on and note-off for which isNoteOnOrOffWithinRange holds, except the
        note-off that a note-on passed over would take (the next note-off of its channel and note,
        unless a note-on of them comes first, as updateMatchedPairs pairs them), so that what is
        left of a note that is no note ends no other note. With `keepOtherEvents`, every event
        that is neither a note-on nor a note-off is kept too. Any thread. */
    static juce::MidiMessageSequence notesWithinRange(const juce::MidiMessageSequence& track, bool keepOtherEvents);

    /** True for the notes of the black keys (C#, D#, F#, G#, A# in every octave); false for a
        negative number. Any thread. */
    static bool isBlackKey(int note);

    /** The time-signature meta event type. */
    static constexpr int timeSignatureMetaType = 0x58;
    /** Largest denominator exponent accepted in a time signature (2^7 = 128th notes). */
    static constexpr int maxDenominatorExponent = 7;
    /** Largest distance in semitones of a chord's lowest upper note above its bass that needs
        no move. */
    static constexpr int maxUpperNoteDistance = 17;
    /** Distinct notes a chord needs before its bass can count as separated. */
    static constexpr int minNotesForSeparatedBass = 4;
    /** Smallest gap in semitones between the two lowest notes of a chord with a separated bass. */
    static constexpr int minSeparatedBassGap = 6;
};
