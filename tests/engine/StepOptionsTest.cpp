/*
 * Unit tests of StepOptions: reading option letters from a step's braces, and applying note,
 * octave, velocity and strum options with a scripted random source. They also cover moving a note
 * to chord or scale targets, and RandomSource::nextInt at the int extremes. The helpers wrap
 * vectors as Values views and call moveNote with a C major chord and scale by default. Each
 * applyNoteOptions case scripts draws in the order the code takes them: a chance draw out of 100,
 * direction bits when the range reaches the direction threshold, then the amount.
 */
#include "engine/StepOptions.h"
#include "ScriptedRandomSource.h"
#include "core/StepData.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
    // Scale steps from the root in semitones, giving C D E F G A B.
    const std::vector<int> cMajorJumps{0, 2, 2, 1, 2, 2, 2};
    const std::vector<int> cMajorChord{60, 64, 67};

    // The view points into the vector without owning it, so the vector must outlive it.
    StepOptions::Values values(const std::vector<int>& v)
    {
        return {v.data(), (int) v.size()};
    }

    int move(int note, int target, const std::vector<int>& chord = cMajorChord, int root = 0,
             const std::vector<int>& jumps = cMajorJumps)
    {
        return StepOptions::moveNote(note, target, chord.data(), (int) chord.size(), root, jumps.data(),
                                     (int) jumps.size());
    }
}

TEST(StepOptions, findsOptionsInTheStepsExtraData)
{
    // Each letter is followed by its comma-separated values in parentheses.
    StepData step("0{n(50,103)m(20,30)}", 0);
    const auto note = StepOptions::find(step, 'n');
    ASSERT_TRUE(note.hasAtLeast(2));
    EXPECT_EQ(note[0], 50);
    EXPECT_EQ(note[1], 103);
    EXPECT_EQ(StepOptions::find(step, 'm')[1], 30);
    // Letters absent from the step yield no values.
    EXPECT_FALSE(StepOptions::find(step, 'v').hasAtLeast(1));
    EXPECT_FALSE(StepOptions::find(step, '-').hasAtLeast(1));
}

TEST(StepOptions, noteRangeOfHundredAndMoreDrawsItsDirectionFirst)
{
    // Range 102 is at least 100, so after the chance draw come direction bits, then one of 102 -
    // 100 = 2 amounts.
    const std::vector<int> option{100, 102};
    StepOptions::NoteOptions options;
    options.note = values(option);

    const struct
    {
        juce::uint32 directionBits;
        int amountDraw; // 0 or 1 of the two possible amounts
        int expectedChange;
    } cases[] = {{0, 0, 1}, {0, 1, 2}, {1, 0, -2}, {1, 1, -1}};
    for (const auto& c : cases)
    {
        ScriptedRandomSource random;
        random.thenInt(0, 100).then(c.directionBits).thenInt(c.amountDraw, 2);
        StepOptions::NoteAttributes attributes;
        attributes.noteValue = 5;
        StepOptions::applyNoteOptions(options, random, attributes);
        EXPECT_EQ(attributes.noteValue, 5 + c.expectedChange) << c.directionBits << "/" << c.amountDraw;
        EXPECT_EQ(random.draws, 3);
    }
}

TEST(StepOptions, optionsApplyInOrderOnlyWhenTheirChanceDrawIsBelowThePercent)
{
    const std::vector<int> note{50, 1};
    const std::vector<int> octave{100, -1};
    const std::vector<int> velocity{100, 3};
    const std::vector<int> strum{100, -5};
    const std::vector<int> tooShort{100};
    // Options apply in the order note, octave, velocity, strum, which the scripted draws below
    // follow.
    StepOptions::NoteOptions options{values(note), values(octave), values(velocity), values(strum)};

    ScriptedRandomSource random;
    random
        .thenInt(50, 100)  // note: 50 is not below 50, nothing more drawn
        .thenInt(99, 100)  // octave applies
        .thenInt(0, 1)     // one octave down
        .thenInt(99, 100)  // velocity applies
        .thenInt(459, 460) // range 3 with factor 2: the largest raise, 0.46
        .thenInt(0, 100)   // strum applies
        .thenInt(0, 10);   // range -5: the largest fall, -10
    StepOptions::NoteAttributes attributes;
    attributes.velocity = 0.5;
    attributes.strum = 3;
    StepOptions::applyNoteOptions(options, random, attributes);
    // The note stays 0 because its chance draw failed; octave -1 gives -12; velocity 0.5 + 0.46 =
    // 0.96; strum 3 - 10 = -7.
    EXPECT_EQ(attributes.noteValue, 0);
    EXPECT_EQ(attributes.octaveOffset, -12);
    EXPECT_NEAR(attributes.velocity, 0.96, 1e-9);
    EXPECT_EQ(attributes.strum, -7);
    EXPECT_EQ(random.draws, 7);

    // Options with fewer than two values draw nothing.
    ScriptedRandomSource untouched;
    StepOptions::NoteOptions shortOptions{values(tooShort), values(tooShort), values(tooShort), values(tooShort)};
    StepOptions::applyNoteOptions(shortOptions, untouched, attributes);
    EXPECT_EQ(untouched.draws, 0);
}

TEST(StepOptions, velocityAndStrumStayInTheirRanges)
{
    const std::vector<int> velocityDown{100, 103}; // factor 1: -0.23 .. -0.001 or 0.001 .. 0.23
    const std::vector<int> strumDown{100, -5};

    ScriptedRandomSource random;
    // 0.1 - 0.23 falls below the floor, so velocity is held at 0.01.
    random.thenInt(0, 100).then(1).thenInt(0, 230); // down by 0.23
    StepOptions::NoteAttributes quiet;
    quiet.velocity = 0.1;
    StepOptions::applyNoteOptions({{}, {}, values(velocityDown), {}}, random, quiet);
    EXPECT_DOUBLE_EQ(quiet.velocity, 0.01);

    ScriptedRandomSource up;
    // 0.9 + 0.23 is held at 1.0.
    up.thenInt(0, 100).then(0).thenInt(229, 230); // up by 0.23
    StepOptions::NoteAttributes loud;
    loud.velocity = 0.9;
    StepOptions::applyNoteOptions({{}, {}, values(velocityDown), {}}, up, loud);
    EXPECT_DOUBLE_EQ(loud.velocity, 1.0);

    ScriptedRandomSource strumRandom;
    // -6 - 10 = -16 is held at -10.
    strumRandom.thenInt(0, 100).thenInt(0, 10);
    StepOptions::NoteAttributes strummed;
    strummed.strum = -6;
    StepOptions::applyNoteOptions({{}, {}, {}, values(strumDown)}, strumRandom, strummed);
    EXPECT_EQ(strummed.strum, -10);
}

TEST(StepOptions, noteMoveTargets)
{
    const struct
    {
        const char* name;
        int note;
        int target;
        int expected;
    } cases[] = {
        {"1 semitone up", 62, 1, 63},
        {"2 semitones down", 62, 4, 60},
        {"next chord bass: the next C at or above 62", 62, 60, 72},
        {"close chord bass: 60 and 72 tie, the first candidate wins", 66, 30, 60},
        {"close chord note", 62, 36, 60},
        {"next chord note", 65, 64, 67},
        {"close scale tonic", 70, 31, 72},
        {"next scale 5th", 68, 62, 79},
        {"close tonic or 5th", 65, 33, 67},
        // Harmonic scale notes for C E G on C major: E, C, G, A; disharmonic: B, D, F.
        {"close scale harmonic", 63, 34, 64},
        {"next scale harmonic", 65, 65, 67},
        {"close scale disharmonic", 64, 35, 65},
        {"next scale disharmonic", 60, 66, 62},
        {"unknown target", 61, 50, 61},
    };
    // An unknown target returns the note unchanged.
    for (const auto& c : cases)
        EXPECT_EQ(move(c.note, c.target), c.expected) << c.name;

    // A scale of fewer than five notes has no fifth; with five notes the fourth note is it.
    const std::vector<int> pentatonic{0, 2, 2, 3, 2};
    // Pentatonic jumps give 0, 2, 4, 7, 9. The fourth note, G, is the fifth, and the next one
    // above 60 is 67.
    EXPECT_EQ(move(60, 62, cMajorChord, 0, pentatonic), 67);
    const std::vector<int> short4{0, 2, 2, 3};
    // Four notes give no fifth, so the note stays at 60.
    EXPECT_EQ(move(60, 62, cMajorChord, 0, short4), 60);
    // No chord, no bass to move to.
    EXPECT_EQ(move(61, 30, {}), 61);
}

TEST(StepOptions, noteAndOctaveAmountsAreBoundedWhereTheyAreRead)
{
    const struct
    {
        char key;
        int range;
        juce::uint32 amountBits;
        int expectedNoteValue;
        int expectedOctaveOffset;
    } cases[] = {
        {'n', 2147483647, 0xffffffffu, StepOptions::maxNoteAmount, 0},
        {'n', -2147483647 - 1, 0u, -StepOptions::maxNoteAmount, 0},
        {'n', 99, 0xffffffffu, 99, 0}, // within the bound: unchanged
        {'o', 2147483647, 0xffffffffu, 0, 12 * StepOptions::maxOctaveAmount},
        {'o', -2147483647 - 1, 0u, 0, -12 * StepOptions::maxOctaveAmount},
    };
    for (const auto& c : cases)
    {
        const std::vector<int> option{100, c.range};
        StepOptions::NoteOptions options;
        (c.key == 'n' ? options.note : options.octave) = values(option);
        ScriptedRandomSource random;
        random.thenInt(0, 100);
        // The direction draw is scripted only when the code will make it, so the amount bits stay
        // aligned with the amount draw.
        if (c.range >= StepOptions::directionDrawRange)
            random.then(0); // direction: up
        random.then(c.amountBits);
        StepOptions::NoteAttributes attributes;
        StepOptions::applyNoteOptions(options, random, attributes);
        EXPECT_EQ(attributes.noteValue, c.expectedNoteValue) << c.key << c.range;
        EXPECT_EQ(attributes.octaveOffset, c.expectedOctaveOffset) << c.key << c.range;
    }
}

TEST(RandomSource, rangesWiderThanAnIntStayInsideTheirBounds)
{
    const struct
    {
        int lo;
        int hiExclusive;
    } cases[] = {{-2147483647 - 1, 2147483647}, {-2147483647 - 1, 0}, {-5, 2147483647}, {7, 7}};
    for (const auto& c : cases)
        for (juce::uint32 bits : {0u, 0x80000000u, 0xffffffffu})
        {
            ScriptedRandomSource random;
            random.then(bits);
            const int drawn = random.nextInt(c.lo, c.hiExclusive);
            EXPECT_GE(drawn, c.lo) << c.lo << ".." << c.hiExclusive << " bits " << bits;
            if (c.hiExclusive > c.lo)
                EXPECT_LT(drawn, c.hiExclusive) << c.lo << ".." << c.hiExclusive << " bits " << bits;
            else
                EXPECT_EQ(drawn, c.lo);
        }
}
