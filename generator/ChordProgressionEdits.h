#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <vector>

/** The chord edits of the chord progression display's menu, as pure functions over copies of a
    progression: invert a chord up or down, move its bass an octave up or down, or replace the bass
    by another note name; then re-voice the whole progression. Stateless; any thread (the display
    calls them on the message thread with a copy of the model's sequence).
*/
class ChordProgressionEdits
{
public:
    /** The menu's item ids; "C" to "B" are bassNoteC + 0 to 11. 0 is a dismissed menu. */
    enum MenuItem
    {
        none = 0,
        invertUp = 1,
        invertDown = 2,
        bassOctaveUp = 3,
        bassOctaveDown = 4,
        bassNoteC = 5,
        bassNoteB = 16
    };

    /** How far the upper notes of each chord are lifted before an edit, so that they sit well
        clear of the basses; a note that would end above the highest MIDI note is lifted by a
        smaller whole number of octaves instead (or not at all). */
    static constexpr int upperNoteLift = 24;
    static constexpr int highestNote = 127;

    /** Lifts every note-on of velocity above 0 that is not the lowest note-on at its time (time
        stamps truncated to whole ticks) by `upperNoteLift`, or by 12 or 0 when that would pass
        `highestNote`, together with its paired note-off; every other event stays. The input's
        notes must be paired; the result is paired again. */
    static juce::MidiMessageSequence liftUpperNotes(const juce::MidiMessageSequence& sequence);

    /** The note numbers of chord `notes` (ascending when there are two or more) after `item`:
        bass octave up/down moves the lowest note; invert up moves the second-lowest note an octave
        up, invert down the highest an octave down (both need two or more notes); a note name
        replaces the lowest note by that pitch class in the octave of `averageBass` (two or more
        notes). A moved note that lands on one already there is dropped. Values end within 0 to
        127, each once, in the order they were kept or added. */
    static std::vector<int> editChordNotes(std::vector<int> notes, int item, int averageBass);

    /** The whole edit of the display's menu on a copy of the transformed progression `sequence`
        (paired notes): lift the upper notes, take the chord sounding at `positionInTicks`, apply
        `item` to it (see editChordNotes; the average bass comes from the lifted progression),
        give the chord's note events the new numbers (surplus events go with their note-offs) and
        bring the notes above each bass close to it again. Returns the new sequence, paired. */
    static juce::MidiMessageSequence applyMenuItem(const juce::MidiMessageSequence& sequence, double positionInTicks,
                                                   int item);
};
