/*
 * Tests PresetTagAnalysis::getAutomaticTags on a scratch page that SetUp fills with the plain
 * page, whose tags are plainPageTags. Each test changes one pattern or page setting and expects
 * either the plain list with one tag replaced, built by plainWith, or a single entry at a known
 * position. The cases cover the trigger tag, the group and pattern-kind tags, step facts that only
 * active patterns give, the triplet note lengths, and scale needs from pattern modes and input
 * transformers.
 */
#include "persistence/PresetTagAnalysis.h"

#include "app/PluginModel.h"
#include "support/ManualClock.h"

#include "support/PlainPageTags.h"
#include <gtest/gtest.h>

using testing_support::plainPageTags;

namespace
{
    /** Position of the tag of each fact in the list above. */
    constexpr int tripletsAt = 3, stopsAt = 4, volumeAt = 5, strumAt = 6, octaveAt = 7, melodicAt = 8, scaleAt = 9;
}

/** A scratch page of a plug-in model holding the plain page; tests change it from there. */
class PresetTagAnalysisTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        page.quiet = true;
        page.setPatternTriggerType(PageModel::triggerSingleNotes);
        // Every pattern is first set to full chord, then pattern 0 alone is switched back to input
        // mode and made active.
        for (auto* p : page.getPatternModels())
            p->setMode(PatternModel::modeFullChord); // inactive full-chord patterns need no scale
        pattern(0).setFromPatternString("0|-|0|-|-|0|-|-");
        pattern(0).setMode(PatternModel::modeInput);
        pattern(0).setActive(1, false);
    }

    // The position must lie within the page's patterns; the index is not checked here.
    PatternModel& pattern(int position) { return *page.getPatternModels()[position]; }

    juce::StringArray tags() { return PresetTagAnalysis::getAutomaticTags(page); }

    /** The plain page's tags with the tag at `position` replaced. */
    static juce::StringArray plainWith(int position, const juce::String& tag)
    {
        // A copy of the plain tags, so the shared list itself is never changed.
        auto expected = plainPageTags;
        expected.set(position, tag);
        return expected;
    }

    testing_support::ManualClock clock;
    PluginModel model;
    PageModel page{&model, PageModel::scratchPageIndex};
};

TEST_F(PresetTagAnalysisTest, plainPageGivesTheTenTagsInOrder)
{
    EXPECT_EQ(tags(), plainPageTags);
}

TEST_F(PresetTagAnalysisTest, pageWithoutActiveToplevelPatternHasNoAutomaticTags)
{
    pattern(0).setActive(0, false);
    pattern(1).setInputSource(-1);
    pattern(1).setActive(1, false); // an active child without a top-level pattern starts no group
    EXPECT_TRUE(tags().isEmpty());
}

TEST_F(PresetTagAnalysisTest, triggerTypeGivesTheTriggerTag)
{
    const struct
    {
        int triggerType;
        const char* tag;
    } cases[] = {{0, "Trigger:Single notes"}, {1, "Trigger:Chords (Restart)"}, {2, "Trigger:Chords (Sequence)"}};
    for (const auto& c : cases)
    {
        page.setPatternTriggerType(c.triggerType);
        EXPECT_EQ(tags(), plainWith(0, c.tag)) << c.triggerType;
    }

    // 7 is none of the three trigger types, so the trigger tag is dropped and every later tag
    // moves down one place.
    page.setPatternTriggerType(7);
    auto withoutTrigger = plainPageTags;
    withoutTrigger.remove(0);
    EXPECT_EQ(tags(), withoutTrigger);
}

TEST_F(PresetTagAnalysisTest, groupAndPatternKindTags)
{
    // An active child joins the group of the pattern above it.
    pattern(1).setInputSource(-1);
    pattern(1).setActive(1, false);
    EXPECT_EQ(tags()[1], "Patterns:One pattern group");

    pattern(2).setActive(1, false);
    // Patterns 0 and 2 are both active top-level patterns, so the page has two groups.
    EXPECT_EQ(tags()[1], "Patterns:Many pattern groups ") << "stored with its trailing blank";

    pattern(2).setMode(PatternModel::modeFullChord);
    // Patterns 0 and 1 are still input mode, so one full-chord pattern makes the mix.
    EXPECT_EQ(tags()[2], "Patterns:Mixed chords + melodic");
    for (int i : {0, 1})
        pattern(i).setMode(PatternModel::modeFullChord);
    EXPECT_EQ(tags()[2], "Patterns:Only chords");
}

TEST_F(PresetTagAnalysisTest, eachStepFactOfAnActivePatternGivesItsTag)
{
    const struct
    {
        const char* patternString;
        int position;
        const char* tag;
    } cases[] = {
        {"0|#|0|-", stopsAt, "Rhythm:Contains stop symbols"},
        {"0|-|0V(50)|-", volumeAt, "Rhythm:Contains volume changes"},
        {"0|-|0S(4)|-", strumAt, "Rhythm:Contains strum"},
        {"0B|-|0|-", octaveAt, "Melody:Contains octave jumps"},
        {"0|-|-2|-", melodicAt, "Melody:Contains melodic notes"},
    };
    for (const auto& c : cases)
    {
        pattern(0).setFromPatternString(c.patternString);
        EXPECT_EQ(tags(), plainWith(c.position, c.tag)) << c.patternString;

        // The same steps in an inactive pattern count for nothing.
        pattern(0).setFromPatternString("0|-|0|-");
        pattern(1).setFromPatternString(c.patternString);
        EXPECT_EQ(tags(), plainPageTags) << c.patternString;
        pattern(1).setFromPatternString("0|-|-|-");
    }

    // Step options play no part.
    pattern(0).setFromPatternString("0{v(100,50)o(100,1)s(100,3)n(100,2)#(100)}|-|-|-");
    EXPECT_EQ(tags(), plainPageTags);
}

TEST_F(PresetTagAnalysisTest, tripletNoteLengthsAreTheTripletsFrom128thToQuarterNotes)
{
    for (int noteLength : {1, 2, 3, 4, 6, 8, 12, 16, 24, 32, 48, 64, 96, 128})
    {
        pattern(0).setNoteLength(noteLength);
        // Of these lengths, 2, 4, 8, 16, 32 and 64 are triplets; 1, 3, 6, 12, 24, 48, 96 and 128
        // are not.
        const bool triplet = noteLength == 2 || noteLength == 4 || noteLength == 8 || noteLength == 16 ||
                             noteLength == 32 || noteLength == 64;
        EXPECT_EQ(tags()[tripletsAt], triplet ? "Rhythm:Contains triplets" : "Rhythm:Without triplets") << noteLength;
    }
}

TEST_F(PresetTagAnalysisTest, scaleNeedsComeFromEveryPatternAndFromTransformersOnlyOffSingleNotes)
{
    // A precondition: the cases below rely on transformer action 4 needing a scale.
    ASSERT_TRUE(InputTransformer::actionNeedsAScale(4));

    // An inactive scale-mode pattern needs a scale too.
    pattern(5).setMode(3);
    // Pattern 5 is inactive, yet its scale mode alone sets the scale tag.
    EXPECT_EQ(tags(), plainWith(scaleAt, "Melody:Needs a scale"));
    pattern(5).setMode(PatternModel::modeInput);

    // "Input" and "Input (together)" patterns with a transformer that uses the scale.
    pattern(0).inputTransformer.setFxValue(0, 4);
    pattern(6).inputTransformer.setFxValue(0, 4);
    EXPECT_EQ(tags(), plainPageTags) << "trigger type 0 ignores the transformers";
    page.setPatternTriggerType(PageModel::triggerChordsRestart);
    EXPECT_EQ(tags()[scaleAt], "Melody:Needs a scale");
    // With pattern 0's transformer cleared, inactive pattern 6 still holds action 4 and keeps the
    // tag.
    pattern(0).inputTransformer.setFxValue(0, 0);
    EXPECT_EQ(tags()[scaleAt], "Melody:Needs a scale") << "the inactive pattern's transformer counts";
}
