/*
 * Tests that LoadSave::generateTags turns the patterns of a page into tag words. Each case lists
 * its patterns in page order as PatternShape values. fill writes them into a scratch page of a
 * plug-in model, and the generated words are compared in order with the case's space-separated
 * list. Further tests cover several rules: empty steps at the pattern start count toward the last
 * note; the scale flag only adds "scaleUse"; a page without an active top-level pattern gets no
 * words; the page's quiet flag is kept; and a note length of zero is counted as one tick.
 */
#include "persistence/PatchTagWords.h"

#include "app/PluginModel.h"
#include "persistence/LoadSave.h"
#include "support/ManualClock.h"
#include "support/MessagePump.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
    /** One pattern of a test page, in page order from position 0. */
    struct PatternShape
    {
        juce::String patternString;
        // Only the value 3 is used elsewhere as a scale mode; the default input mode is what most
        // cases describe.
        int mode = PatternModel::modeInput;
        // By PatchTagWords::getStepsPerBeat, 24 gives 4 steps a beat and 32 gives 3, which is why
        // the 32 cases come out as triplets.
        int noteLength = 24;
        int active = 1;
        // -1 makes the pattern a child that joins the group of the pattern before it, as in the
        // child cases below.
        int inputSource = 0;
    };

    // One table case: a label printed when the check fails, the patterns, the expected words and
    // the page's trigger type.
    struct PageShape
    {
        const char* what;
        std::vector<PatternShape> patterns;
        // Split by wordsOf and compared as an ordered array, so the words must appear in the order
        // generateTags returns them.
        const char* words;
        int triggerType = PageModel::triggerSingleNotes;
    };

    juce::StringArray wordsOf(const char* text)
    {
        // Breaks on single spaces with no quote characters, so no expected word may itself hold a
        // space.
        return juce::StringArray::fromTokens(text, " ", "");
    }
}

/** A scratch page of a plug-in model, filled per case. */
class PatchTagWordsTest : public ::testing::Test
{
protected:
    // Reinitialises the page on every call so that no setting carries over from an earlier case.
    // It also deactivates every pattern first, so that patterns beyond the shape's count play no
    // part.
    void fill(const PageShape& shape)
    {
        page.init(true, true);
        page.setPatternTriggerType(shape.triggerType);
        const auto patterns = page.getPatternModels();
        for (auto* pattern : patterns)
            pattern->setActive(0, false);
        for (size_t i = 0; i < shape.patterns.size(); ++i)
        {
            const auto& p = shape.patterns[i];
            // The shape must not hold more patterns than the page has, since the index is not
            // checked.
            auto* pattern = patterns[(int) i];
            pattern->setFromPatternString(p.patternString);
            pattern->setMode(p.mode);
            pattern->setNoteLength(p.noteLength);
            pattern->setInputSource(p.inputSource);
            pattern->setActive(p.active, false);
        }
    }

    testing_support::ManualClock clock;
    PluginModel model;
    // Declared after model because it is built from model's address, and members are constructed
    // in declaration order.
    PageModel page{&model, PageModel::scratchPageIndex};
};

TEST_F(PatchTagWordsTest, wordsDescribeVoicingRhythmArticulationAndMelody)
{
    using P = PatternShape;
    const int fullChord = PatternModel::modeFullChord;
    const PageShape cases[] = {
        {"notes on beats lasting a beat", {P{"0|-|-|-|0|-|-|-"}}, "monophonic beatFocused legato monotonic"},
        {"the same steps as eighth-note triplets",
         {P{"0|-|-|-|0|-|-|-", 1, 32}},
         "monophonic syncopated triplet legato monotonic"},
        {"a rising line on half beats", {P{"0|-|1|-|2|-|3|-"}}, "monophonic syncopated legato melodic upwardMelody"},
        {"a falling line", {P{"0|-|-|-|-1|-|-|-|-2|-|-|-"}}, "monophonic beatFocused legato melodic downwardMelody"},
        {"short notes cut by stops", {P{"0|#|0|#"}}, "monophonic syncopated staccato monotonic stabs"},
        {"a stop option counts as staccato", {P{"0{#(100)}|-|-|-"}}, "monophonic beatFocused staccato monotonic"},
        {"two active patterns", {P{"0|-|-|-"}, P{"0|-|-|-"}}, "polyphonic beatFocused legato monotonic"},
        {"a random-chord option on one line", {P{"0{r(100)}|-|-|-"}}, "polyphonic beatFocused legato monotonic"},
        {"full chords only", {P{"0|-|-|-", fullChord}}, "chords beatFocused legato monotonic"},
        {"chords with a line and an inversion",
         {P{"1|-|-|-", fullChord}, P{"0|-|-|-"}},
         "chordsAndMelody beatFocused legato inversions monotonic"},
        {"values 3, 5, 7 rise far",
         {P{"3|-|5|-|7|-|-|-"}},
         "monophonic syncopated legato melodic upwardMelody highRange"},
        {"two octave shifts", {P{"0B|-|0B(-1)|-"}}, "monophonic syncopated legato octaveJumps monotonic highRange"},
        {"one octave option", {P{"0{o(100,1)}|-|-|-"}}, "monophonic beatFocused legato octaveJumps monotonic"},
        {"a velocity change between notes", {P{"0|-|0V(50)|-"}}, "monophonic syncopated legato dynamic monotonic"},
        {"a velocity option on the first note",
         {P{"0{v(100,50)}|-|-|-"}},
         "monophonic beatFocused legato dynamic monotonic"},
        {"a strummed note", {P{"0S(3)|-|-|-"}}, "monophonic beatFocused legato strum monotonic"},
        {"notes off the grid only", {P{"-|0|-|-|-|0|-|-"}}, "monophonic irregular legato monotonic"},
        {"one short note in a long pattern",
         {P{"0|#|-|-|-|-|-|-|-|-|-|-|-|-|-|-"}},
         "monophonic beatFocused minimalistic staccato monotonic stabs"},
        {"an empty active pattern", {P{"-|-|-|-"}}, "monophonic beatFocused minimalistic legato monotonic stabs"},
        {"a child pattern joins its group",
         {P{"0|-|-|-"}, P{"0|-|-|-", 1, 24, 1, -1}},
         "polyphonic beatFocused legato monotonic"},
        {"an inactive pattern adds nothing",
         {P{"0|-|-|-"}, P{"5B|#|1S(2)|-", 1, 32, 0}},
         "monophonic beatFocused legato monotonic"},
    };

    // Cases share one fixture, so the reset inside fill is what keeps them independent.
    for (const auto& c : cases)
    {
        fill(c);
        // The label is streamed into the failure message so that a failing row can be named.
        EXPECT_EQ(LoadSave::generateTags(&page, false), wordsOf(c.words)) << c.what;
    }
}

TEST_F(PatchTagWordsTest, aNoteSoundsOnThroughTheEmptyStepsAtThePatternStart)
{
    // The last note lasts 1 step plus the 2 empty steps before the first stop: 0.75 beats.
    fill({"", {PatternShape{"-|-|#|-|-|-|-|0"}}, ""});
    EXPECT_FALSE(LoadSave::generateTags(&page, false).contains("stabs"));

    // A stop at the start: nothing to wrap into, the note lasts 0.25 beats.
    fill({"", {PatternShape{"#|-|-|-|-|-|-|0"}}, ""});
    EXPECT_TRUE(LoadSave::generateTags(&page, false).contains("stabs"));

    // The wrapped steps also sound: 3 of 20 steps is not below the minimalistic share.
    const juce::String twentySteps = "-|-|#|" + juce::String::repeatedString("-|", 16) + "0";
    fill({"", {PatternShape{twentySteps}}, ""});
    EXPECT_FALSE(LoadSave::generateTags(&page, false).contains("minimalistic"));
    // With the stop first, the note sounds for 1 of the 20 steps, which falls below the
    // minimalistic share.
    fill({"", {PatternShape{"#|-|-|" + juce::String::repeatedString("-|", 16) + "0"}}, ""});
    EXPECT_TRUE(LoadSave::generateTags(&page, false).contains("minimalistic"));
}

TEST_F(PatchTagWordsTest, scaleUseNeedsTheFlagAndAPatternThatNeedsAScale)
{
    // An inactive scale-mode pattern counts for "scaleUse" but for no other word.
    fill({"", {PatternShape{"0|-|-|-"}, PatternShape{"3|#|3|-", 3, 32, 0}}, ""});
    EXPECT_EQ(LoadSave::generateTags(&page, false), wordsOf("monophonic beatFocused legato monotonic"));
    EXPECT_EQ(LoadSave::generateTags(&page, true), wordsOf("monophonic beatFocused legato monotonic scaleUse"));

    // A single input-mode pattern needs no scale, so even with the flag set no "scaleUse" appears.
    fill({"", {PatternShape{"0|-|-|-"}}, ""});
    EXPECT_FALSE(LoadSave::generateTags(&page, true).contains("scaleUse"));
}

TEST_F(PatchTagWordsTest, pageWithoutActiveToplevelPatternHasNoWords)
{
    // The only active pattern is a child with no active top-level pattern before it, so no group
    // starts.
    fill({"", {PatternShape{"0|-|-|-", 1, 24, 0}, PatternShape{"0|-|-|-", 1, 24, 1, -1}}, ""});
    EXPECT_TRUE(LoadSave::generateTags(&page, true).isEmpty());
    // The empty result must not leave the page marked quiet.
    EXPECT_FALSE(page.quiet.load());
}

TEST_F(PatchTagWordsTest, callerKeepsItsQuietFlag)
{
    fill({"", {PatternShape{"0|-|-|-"}}, ""});
    for (const bool quietBefore : {false, true})
    {
        // Whatever the caller set must be restored after the call, whether it was true or false.
        page.quiet = quietBefore;
        EXPECT_FALSE(LoadSave::generateTags(&page, false).isEmpty());
        EXPECT_EQ(page.quiet.load(), quietBefore);
    }
    // A null page yields an empty list rather than failing.
    EXPECT_TRUE(LoadSave::generateTags(nullptr, false).isEmpty());
}

TEST_F(PatchTagWordsTest, noteLengthOfZeroCountsAsOneTick)
{
    fill({"", {PatternShape{"0|-|-|-|0|-|-|-"}}, ""});
    page.getPatternModels()[0]->noteLength = 0; // as a file may hold it; the setter would refuse
    // 96 steps a beat: the note at index 4 lies off the grid; notes of 4 ticks are stabs.
    EXPECT_EQ(LoadSave::generateTags(&page, false), wordsOf("monophonic syncopated legato monotonic stabs"));

    // These values fit 96 divided by the length, with zero taken as one and the result raised to
    // at least one: 96/24 = 4, 96/32 = 3, 96/200 rounds to 0 and becomes 1.
    EXPECT_EQ(PatchTagWords::getStepsPerBeat(0), 96);
    EXPECT_EQ(PatchTagWords::getStepsPerBeat(24), 4);
    EXPECT_EQ(PatchTagWords::getStepsPerBeat(32), 3);
    EXPECT_EQ(PatchTagWords::getStepsPerBeat(200), 1);
    EXPECT_EQ(PatchTagWords::getStepsPerBeat(-24), 1);
}
