#pragma once

#include "engine/RandomSource.h"

class StepData;

/** The random step options of a step's extra data as the sequencer applies them: the chances that
    a step plays as empty or as a stop, that sounding notes resume, and the random changes of a
    note step's note value, octave, velocity and strum, and the move of its final note to a nearby
    chord or scale note. Stateless; every operation runs on the sequencer's thread without
    allocating.
*/
class StepOptions
{
public:
    /** Option keys (one character each) as stored in a step's extra data. */
    static constexpr char turnIntoEmptyKey = '-';
    static constexpr char turnIntoStopKey = '#';
    static constexpr char resumeKey = 'r';
    static constexpr char noteKey = 'n';
    static constexpr char octaveKey = 'o';
    static constexpr char velocityKey = 'v';
    static constexpr char strumKey = 's';
    static constexpr char moveKey = 'm';

    /** Seeds of the paired step draws. */
    static constexpr int turnIntoEmptySeed = 424242;
    static constexpr int turnIntoStopSeed = 171717;

    /** Strum values stay within this range. */
    static constexpr int maxStrum = 10;
    /** A range of 100 or more draws its direction first; its amount is the range minus this. */
    static constexpr int directionDrawRange = 100;
    /** The amounts of "n" (note-array positions) and "o" (octaves) that a step option can add,
        whatever a file stores: option values are bounded to these where they are read, so that
        the note arithmetic behind them never overflows.
    */
    static constexpr int maxNoteAmount = 1000;
    static constexpr int maxOctaveAmount = 10;

    /** The raw "n" or "o" range bounded so that its amount stays within +/- maxAmount. */
    static int boundedRange(int range, int maxAmount) noexcept
    {
        return juce::jlimit(-maxAmount, directionDrawRange + maxAmount, range);
    }

    /** The values of one option (percent first), or none. A view; the values are not owned. */
    struct Values
    {
        const int* data = nullptr;
        int size = 0;

        bool hasAtLeast(int count) const noexcept { return data != nullptr && size >= count; }
        int operator[](int index) const noexcept { return data[index]; }
    };

    /** What a note step plays with; the note options change these. */
    struct NoteAttributes
    {
        /** Position in the note array, counted from its zero index. */
        int noteValue = 0;
        /** Semitones added to the note. */
        int octaveOffset = 0;
        /** Fraction of the input velocity (1.0 = full). */
        double velocity = 1.0;
        /** -10..10; 0 plays the chord at once. */
        int strum = 0;
    };

    /** The options of one note step that change its attributes, in draw order. */
    struct NoteOptions
    {
        Values note;
        Values octave;
        Values velocity;
        Values strum;
    };

    /** The values stored under a one-character key in the step's extra data, or none. No
        allocation; the view is valid while the step's extra data is unchanged.
    */
    static Values find(const StepData& step, char key) noexcept;

    /** The options "n", "o", "v" and "s" of the step. */
    static NoteOptions findNoteOptions(const StepData& step) noexcept;

    /** The step draw 1..100 from a paired random byte (byte mod 100, plus 1). */
    static int stepDraw(juce::uint8 byte) noexcept { return byte % 100 + 1; }

    /** Applies "n", "o", "v" and "s" in this order, each drawing from random only when present
        with at least two values: a percent draw, a direction draw for ranges of 100 or more, then
        the amount.
    */
    static void applyNoteOptions(const NoteOptions& options, RandomSource& random, NoteAttributes& attributes) noexcept;

    /** The note that the move target (the second value of "m") makes of note x, given the chord
        (the transformed input notes) and the page scale (root and jump array); x itself when the
        target finds no candidate.
    */
    static int moveNote(int x, int target, const int* chord, int numChordNotes, int scaleRoot, const int* scaleJumps,
                        int numScaleJumps) noexcept;

private:
    static int drawRangeAmount(int range, RandomSource& random, const int* table, int tableSize, int factor) noexcept;
    static int drawSignedRange(int range, RandomSource& random) noexcept;
};
