#pragma once

#include "generator/ChordChangeInfo.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <vector>

/** The pure steps of rendering one patch: the timing of the render, the chord change list, the
    input chord the page engine is given (the progression itself or a flat chord drawn from the
    scale by consonance) and the velocity rule. Any thread.
*/
class PatchRenderInput
{
public:
    static constexpr int ticksPerQuarter = 96;
    /** Input notes below this are page switches in the engine; lower chord notes are raised by
        octaves first. */
    static constexpr int lowestInputNote = 12;
    static constexpr int highestNote = 127;
    /** Where the notes of a flat chord are placed: pitch class + flatChordBase, or one octave
        higher for pitch classes below the root. */
    static constexpr int flatChordBase = 36;
    static constexpr int flatChordVelocity = 100;
    static constexpr int defaultVelocity = 100;
    /** A chord of a flat requirement has at most this many notes. */
    static constexpr int maxFlatChordNotes = 12;
    /** Renders are refused beyond this many ticks (about 10 minutes at 999 beats per minute). */
    static constexpr juce::int64 maxTotalTicks = (juce::int64) 1 << 22;

    struct Timing
    {
        double samplesPerTick = 0.0;
        int ticksPerBar = 0;
        juce::int64 totalTicks = 0;
        /** Whole samples per tick times the ticks. */
        juce::int64 totalSamples = 0;
        /** Repetitions of the progression (1: played once). */
        int repetitions = 1;
    };

    /** The timing of a render: `lengthTicks` is the latest end of the progression's tracks,
        `beats` the patch's number of beats (the render is repeated until it covers them). */
    static Timing computeTiming(double sampleRate, double bpm, int numerator, int denominator, double lengthTicks,
                                int ticksPerQuarterNote, int beats);

    /** The progression played `repetitions` times, each shifted by `totalTicksOnce`. */
    static juce::MidiMessageSequence repeat(const juce::MidiMessageSequence& sequence, int repetitions,
                                            juce::int64 totalTicksOnce);

    /** One record per chord (note-ons above velocity 0 sharing a whole tick), last chord first. */
    static juce::Array<ChordChangeInfo> buildChordChanges(const juce::MidiMessageSequence& sequence);

    /** The scale used by "flatScalePentatonic" for a scale name: 6, 7, 16 or 17; -1 when the
        name is in none of the groups. */
    static int pentatonicForScaleName(const juce::String& scaleName);

    /** The notes of the flat chord of `requirement` (a text beginning with one of the four
        flat-harmonic names and a note count, or "flatScalePentatonic" with its pentatonic's
        jumps), over the scale and the chord pitch classes of `chords`. */
    static juce::Array<int> flatChordNotes(const juce::String& requirement, int root,
                                           const juce::Array<int>& scaleJumps, const juce::MidiMessageSequence& chords);

    /** The placed notes of a pentatonic: the root plus the running sums of its jumps. */
    static juce::Array<int> pentatonicNotes(int root, const juce::Array<int>& jumps);

    /** True for requirements that replace the progression by one long flat chord. */
    static bool isFlatRequirement(const juce::String& requirement);

    /** The flat chord as a sequence: note-ons at tick 0, note-offs at the last tick. */
    static juce::MidiMessageSequence flatChordSequence(const juce::Array<int>& notes, juce::int64 totalTicks);

    /** The new velocity of every note-on by the velocity requirement: -1 (keep them) for the
        empty text, the low eight bits of the number after "fixed " (at most 127), and 100 for any
        other text, "fixed " without a number included. */
    static int velocityFor(const juce::String& requirement);

    /** Every note-on above velocity 0 with `velocity` (or as it is for -1), pairs matched. */
    static juce::MidiMessageSequence withVelocity(const juce::MidiMessageSequence& sequence, int velocity);

    /** The engine's input: note-ons at their tick's sample position, note-offs one tick earlier,
        channel 1; notes below 12 raised by octaves, so that none switches the page. */
    static juce::MidiBuffer engineInput(const juce::MidiMessageSequence& sequence, double samplesPerTick);

    /** A MIDI message at a sample position. */
    struct TimedEvent
    {
        int samplePosition;
        juce::MidiMessage message;
    };

    /** A buffer of `events`, which are in order of their sample positions, holding them in that
        order: the buffer `juce::MidiBuffer::addEvent` builds from them one by one, in time
        linear in their number. */
    static juce::MidiBuffer bufferOfSortedEvents(const std::vector<TimedEvent>& events);

    /** Consonance weight of two pitch classes (the shorter distance, 0 to 6 semitones). */
    static int consonanceWeight(int pitchClassA, int pitchClassB);
};
