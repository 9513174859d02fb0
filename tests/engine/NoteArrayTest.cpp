#include "engine/NoteArray.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
    const std::vector<int> majorJumps{0, 2, 2, 1, 2, 2, 2};

    NoteArray::Request request(int triggerType, int mode, int arpType, int root, const std::vector<int>& jumps,
                               const std::vector<int>& chord)
    {
        NoteArray::Request r;
        r.triggerType = triggerType;
        r.mode = mode;
        r.arpType = arpType;
        r.scaleRoot = root;
        r.scaleJumps = jumps.data();
        r.numScaleJumps = (int) jumps.size();
        r.chord = chord.data();
        r.numChordNotes = (int) chord.size();
        return r;
    }

    std::vector<int> notesOf(const NoteArray& array)
    {
        return {array.notes.begin(), array.notes.end()};
    }

    /** Every note from lowest to highest whose pitch class is one of pitchClasses. */
    std::vector<int> everyOctave(std::initializer_list<int> pitchClasses)
    {
        std::vector<int> notes;
        for (int note = 0; note <= 127; ++note)
            for (int pc : pitchClasses)
                if (note % 12 == pc)
                    notes.push_back(note);
        return notes;
    }

    /** The notes within one octave starting at `from` (the base list before the extension). */
    std::vector<int> octaveFrom(const NoteArray& array, int from)
    {
        std::vector<int> notes;
        for (int note : array.notes)
            if (note >= from && note < from + 12)
                notes.push_back(note);
        return notes;
    }
}

TEST(NoteArray, chordModeRepeatsThePitchesOverTheMidiRange)
{
    const std::vector<int> chord{60, 64, 67};
    for (int arpType : {0, 1})
    {
        NoteArray array;
        array.build(request(1, 1, arpType, 0, majorJumps, chord));
        EXPECT_EQ(notesOf(array), everyOctave({0, 4, 7})) << "arp type " << arpType;
        ASSERT_TRUE(juce::isPositiveAndBelow(array.zeroIndex, array.notes.size()));
        EXPECT_EQ(array.notes[array.zeroIndex], 60) << "arp type " << arpType;
    }
}

TEST(NoteArray, wideVoicingsKeepTheirShapeUnlessTheArpeggioCyclesOctaves)
{
    const std::vector<int> chord{48, 64, 67};

    NoteArray shape;
    shape.build(request(1, 1, 0, 0, majorJumps, chord));
    EXPECT_EQ(notesOf(shape), (std::vector<int>{0, 16, 19, 24, 40, 43, 48, 64, 67, 72, 88, 91, 96, 112, 115, 120}));
    EXPECT_EQ(shape.notes[shape.zeroIndex], 48);

    // Arpeggio type 1 cycles the base shape by octaves: downward 55 52 36, 43 40 24, ... put in
    // front, upward 48 64 67, 60 76 79, ...; every C, E and G, in cycle order.
    NoteArray cycling;
    cycling.build(request(1, 1, 1, 0, majorJumps, chord));
    EXPECT_EQ(notesOf(cycling),
              (std::vector<int>{4,  7,  0,  16, 19, 12, 28, 31,  24,  40, 43,  36,  52,  55,  48,  64, 67,
                                60, 76, 79, 72, 88, 91, 84, 100, 103, 96, 112, 115, 108, 124, 127, 120}));
    EXPECT_EQ(cycling.zeroIndex, 14);
}

TEST(NoteArray, scaleModesFollowTheScaleAndItsSafeFilter)
{
    const std::vector<int> dMajorChord{62, 66, 69};
    const std::vector<int> cMajorChord{60, 64, 67};
    const std::vector<int> dMinorChord{62, 65, 69};
    const struct
    {
        const char* name;
        int triggerType;
        int mode;
        int root;
        const std::vector<int>& chord;
        std::vector<int> octave; // the array's notes in the octave from 0
        int zeroNote;
    } cases[] = {
        // Scale (safe) on C major: F clashes with E, B with the kept C.
        {"scale safe, C major", 1, 4, 0, cMajorChord, {0, 2, 4, 7, 9}, 60},
        // Scale on D major: the unfolded scale 2 4 6 7 9 11 13 (nothing below its first note).
        {"scale, D major", 1, 3, 2, dMajorChord, {2, 4, 6, 7, 9, 11}, 62},
        // Input 1 + scale: pc0 = 2 is a scale note already.
        {"input 1 + scale", 1, 7, 0, dMinorChord, {0, 2, 4, 5, 7, 9, 11}, 62},
        // The safe version keeps C and D and walks from D: E (2 from D), F dropped (1 from E),
        // G, A, B dropped (1 from C), C.
        {"input 1 + scale (safe)", 1, 8, 0, dMinorChord, {0, 2, 4, 7, 9}, 62},
        // Input + scale adds the chord's pitch classes to the folded scale.
        {"input + scale", 1, 5, 0, dMajorChord, {0, 2, 4, 5, 6, 7, 9, 11}, 62},
        // Single notes: the folded scale plus the note's pitch class.
        {"single note, input", 0, 1, 0, dMajorChord, {0, 2, 4, 5, 7, 9, 11}, 62},
    };
    for (const auto& c : cases)
    {
        NoteArray array;
        array.build(request(c.triggerType, c.mode, 0, c.root, majorJumps, c.chord));
        EXPECT_EQ(octaveFrom(array, 0), c.octave) << c.name;
        ASSERT_FALSE(array.notes.isEmpty()) << c.name;
        EXPECT_EQ(array.notes[array.zeroIndex], c.zeroNote) << c.name;
        EXPECT_TRUE(std::is_sorted(array.notes.begin(), array.notes.end())) << c.name;
        EXPECT_EQ(array.notes.getLast() - array.notes.getLast() % 12, 120) << c.name;
    }
}

TEST(NoteArray, wholeChordModeAndUnknownModesHaveNoArray)
{
    const std::vector<int> chord{60, 64, 67};
    for (int mode : {2, 0, 9})
    {
        NoteArray array;
        array.build(request(1, mode, 0, 0, majorJumps, chord));
        EXPECT_TRUE(array.notes.isEmpty()) << mode;
        EXPECT_EQ(array.zeroIndex, 0) << mode;
    }
}

TEST(NoteArray, cacheKeySeparatesEveryPart)
{
    const std::vector<int> chord{60, 64, 67};
    EXPECT_EQ(NoteArray::getCacheKey(request(1, 5, 0, 0, majorJumps, chord)), "1_0:0,2,2,1,2,2,2_60,64,67_5_0");

    // Written back to back these chords (and these scales) would read alike.
    const std::vector<int> a{10, 11, 12};
    const std::vector<int> b{101, 112};
    EXPECT_NE(NoteArray::getCacheKey(request(1, 1, 0, 0, majorJumps, a)),
              NoteArray::getCacheKey(request(1, 1, 0, 0, majorJumps, b)));
    const std::vector<int> userJumps{0, 0, 2, 2, 1, 2, 2, 2};
    EXPECT_NE(NoteArray::getCacheKey(request(1, 3, 0, 1, userJumps, chord)),
              NoteArray::getCacheKey(request(1, 3, 0, 10, majorJumps, chord)));

    char tooSmall[8];
    EXPECT_EQ(NoteArray::writeCacheKey(request(1, 1, 0, 0, majorJumps, chord), tooSmall, 8), -1);
}

TEST(NoteArray, cachedArraysAreSharedPerCombinationAndNeverConfused)
{
    const std::vector<int> a{10, 11, 12};
    const std::vector<int> b{101, 112};
    NoteArray scratchA;
    NoteArray scratchB;
    const auto& arrayA = NoteArray::getCached(request(1, 1, 0, 0, majorJumps, a), scratchA);
    const auto& arrayB = NoteArray::getCached(request(1, 1, 0, 0, majorJumps, b), scratchB);
    EXPECT_NE(&arrayA, &arrayB);
    EXPECT_NE(&arrayA, &scratchA); // stored in the cache, not left in the scratch array
    EXPECT_TRUE(arrayA.notes.contains(10) && arrayA.notes.contains(11));
    EXPECT_FALSE(arrayB.notes.contains(10));
    EXPECT_TRUE(arrayB.notes.contains(101) && arrayB.notes.contains(112));

    NoteArray another;
    EXPECT_EQ(&NoteArray::getCached(request(1, 1, 0, 0, majorJumps, a), another), &arrayA);

    // Nothing to cache: the scratch array comes back, empty.
    NoteArray empty;
    EXPECT_EQ(&NoteArray::getCached(request(1, 2, 0, 0, majorJumps, a), empty), &empty);
    EXPECT_TRUE(empty.notes.isEmpty());
}
