#include "app/PluginModel.h"
#include "core/PageModel.h"
#include "core/PatternModel.h"

#include "support/MessagePump.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
    /** One pattern of a page layout: active flag, input source and what it plays. */
    struct Slot
    {
        int active;
        int inputSource;
        const char* patternString;
    };

    /** Page 1 of a plug-in model as the target and a scratch page of the same model as the
        source of the copies. */
    struct GroupCopyFixture : ::testing::Test
    {
        PluginModel model;
        PageModel& target = *model.getPage(1);
        PageModel source{&model, PageModel::scratchPageIndex};

        void TearDown() override { testing_support::pumpPendingMessages(); }

        PatternModel& at(PageModel& page, int position)
        {
            return *model.getPatternModelForId(page.patternIDs[position]);
        }

        /** Lays `slots` out from position `from` on; the rest of the page keeps its defaults. */
        void layOut(PageModel& page, int from, const std::vector<Slot>& slots)
        {
            for (size_t i = 0; i < slots.size(); ++i)
            {
                auto& pattern = at(page, from + (int) i);
                pattern.setFromPatternString(slots[i].patternString);
                pattern.setActive(slots[i].active, true);
                pattern.setInputSource(slots[i].inputSource);
            }
        }

        /** Everything that a copy may change, per position, as text. */
        juce::StringArray describe(PageModel& page)
        {
            juce::StringArray lines;
            for (int position = 0; position < page.patternIDs.size(); ++position)
            {
                auto& pattern = at(page, position);
                lines.add(juce::String(page.patternIDs[position]) + " " + juce::String(pattern.active) + " " +
                          juce::String(pattern.inputSource) + " " + pattern.getPatternString());
            }
            return lines;
        }

        static std::vector<int> inputSources(const juce::Array<PatternModel*>& patterns)
        {
            std::vector<int> sources;
            for (auto* pattern : patterns)
                sources.push_back(pattern->inputSource);
            return sources;
        }

        static juce::StringArray patternStrings(const juce::Array<PatternModel*>& patterns)
        {
            juce::StringArray strings;
            for (auto* pattern : patterns)
                strings.add(pattern->getPatternString());
            return strings;
        }
    };
}

//==================================================================================================
// Active patterns

TEST_F(GroupCopyFixture, activePatternsThatDoNotFitChangeNothing)
{
    for (int i = 0; i < 6; ++i)
        layOut(source, i * 2, {{1, i == 0 ? 0 : -1, "0|1|2"}});
    layOut(target, 24, {{1, 0, "5|-"}});
    const auto before = describe(target);

    EXPECT_TRUE(target.addActivePatternsFromSecondPage(&source, 25, true).isEmpty());
    EXPECT_EQ(describe(target), before);
}

TEST_F(GroupCopyFixture, activePatternsAreCopiedInPageOrderFromTheStartPosition)
{
    // Two groups in the source with an inactive pattern between them: only active ones travel.
    layOut(source, 0, {{1, 2, "0|-|1"}, {1, -1, "1|1"}, {0, 0, "9|9|9"}, {1, 0, "2|#"}, {1, -1, "3"}});

    const struct
    {
        const char* name;
        int start;
        bool setAsChild;
        std::vector<int> expectedInputSources;
    } cases[] = {
        {"start 0 keeps the first input source, the rest become children", 0, true, {2, -1, -1, -1}},
        {"start 0 without children keeps every input source", 0, false, {2, -1, 0, -1}},
        {"start 3 makes every copy a child", 3, true, {-1, -1, -1, -1}},
        {"the last four positions still fit", 26, false, {2, -1, 0, -1}},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        target.init(false, true);
        const auto copies = target.addActivePatternsFromSecondPage(&source, c.start, c.setAsChild);

        ASSERT_EQ(copies.size(), 4);
        for (int i = 0; i < copies.size(); ++i)
            EXPECT_EQ(copies[i], &at(target, c.start + i));
        EXPECT_EQ(patternStrings(copies), juce::StringArray({"0|-|1", "1|1", "2|#", "3"}));
        EXPECT_EQ(inputSources(copies), c.expectedInputSources);
        for (auto* copy : copies)
            EXPECT_EQ(copy->active, 1);
        if (c.start > 0)
        {
            EXPECT_EQ(at(target, c.start - 1).active, 0) << "positions before the start stay as they were";
        }
    }
}

TEST_F(GroupCopyFixture, aCopyCarriesEverySettingOfItsSource)
{
    layOut(source, 0, {{1, 0, "0|1|2|3"}});
    auto& origin = at(source, 0);
    origin.setNoteLength(48);
    origin.setChannel(5);
    origin.setOctShift(-1);

    const auto copies = target.addActivePatternsFromSecondPage(&source, 0, false);

    ASSERT_EQ(copies.size(), 1);
    EXPECT_EQ(copies[0]->noteLength, 48);
    EXPECT_EQ(copies[0]->channel, 5);
    EXPECT_EQ(copies[0]->octShift, -1);
    EXPECT_EQ(copies[0]->getPage(), &target) << "the copy stays a pattern of the target page";
    EXPECT_EQ(origin.getPage(), &source);
}

//==================================================================================================
// Top-level groups

TEST_F(GroupCopyFixture, groupIntoAPageWithoutGroupsBecomesTopLevelPatternsAtTheStart)
{
    layOut(source, 0, {{1, 0, "7"}, {1, 3, "0|1"}, {0, 0, "9"}, {1, -1, "1|-"}, {1, 0, "8"}});
    const auto idsBefore = target.patternIDs;

    // Group 1 of the source: its top-level pattern, the inactive one and the active child.
    const auto copies = target.addToplevelGroupFromSecondPage(0, &source, 1, false);

    ASSERT_EQ(copies.size(), 3);
    // An inactive pattern that was never switched on travels as a fresh pattern.
    EXPECT_EQ(patternStrings(copies), juce::StringArray({"0|1", PatternModel::defaultPatternString, "1|-"}));
    EXPECT_EQ(inputSources(copies), (std::vector<int>{0, 0, 0}));
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(copies[i], &at(target, i));

    // Each copy went into the page's last pattern at that moment, whose id moved to the front.
    EXPECT_EQ(target.patternIDs.size(), PageModel::patternsPerPage);
    EXPECT_EQ(target.patternIDs[0], idsBefore[29]);
    EXPECT_EQ(target.patternIDs[1], idsBefore[28]);
    EXPECT_EQ(target.patternIDs[2], idsBefore[27]);
    EXPECT_EQ(target.patternIDs[3], idsBefore[0]);
    EXPECT_EQ(target.patternIDs[29], idsBefore[26]);
}

TEST_F(GroupCopyFixture, groupBehindAnExistingGroupJoinsItAsChildren)
{
    layOut(source, 0, {{1, 4, "3|3"}, {1, -1, "4"}});
    layOut(target, 0, {{1, 0, "0"}, {1, -1, "1"}, {1, 0, "2"}});
    const auto idsBefore = target.patternIDs;

    const auto copies = target.addToplevelGroupFromSecondPage(0, &source, 0, true);

    ASSERT_EQ(copies.size(), 2);
    EXPECT_EQ(patternStrings(copies), juce::StringArray({"3|3", "4"}));
    EXPECT_EQ(inputSources(copies), (std::vector<int>{-1, -1}));
    EXPECT_EQ(copies[0], &at(target, 2));
    EXPECT_EQ(copies[1], &at(target, 3));
    EXPECT_EQ(target.patternIDs[4], idsBefore[2]) << "the second group moved behind the copies";
    EXPECT_EQ(target.getLastPositionOfToplevelPattern(0), 3);
    EXPECT_EQ(target.getLastPositionOfToplevelPattern(1), 4);
}

TEST_F(GroupCopyFixture, missingSourceGroupOrFullTargetGroupChangesNothing)
{
    layOut(source, 0, {{1, 0, "1"}});
    // Target group 0 reaches the last position, so nothing could be inserted behind it.
    layOut(target, 0, {{1, 0, "0"}});
    layOut(target, 29, {{1, -1, "2"}});
    const auto before = describe(target);

    const struct
    {
        const char* name;
        int targetGroup;
        int sourceGroup;
    } cases[] = {
        {"source group beyond the source's groups", 5, 1},
        {"negative source group", 5, -1},
        {"insert position beyond the page", 0, 0},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_TRUE(target.addToplevelGroupFromSecondPage(c.targetGroup, &source, c.sourceGroup, false).isEmpty());
        EXPECT_EQ(describe(target), before);
    }

    PageModel empty(&model, PageModel::scratchPageIndex);
    EXPECT_TRUE(target.addToplevelGroupFromSecondPage(5, &empty, 0, false).isEmpty()) << "source without groups";
    EXPECT_EQ(describe(target), before);
}

TEST_F(GroupCopyFixture, childTakenFromTheEndSwitchesOffTheLastGroupOfThePage)
{
    layOut(source, 0, {{1, 0, "5"}});
    // Group 0 at the start; the page ends with group 1: a top-level pattern and two children.
    layOut(target, 0, {{1, 0, "0"}});
    layOut(target, 27, {{1, 0, "1"}, {1, -1, "2"}, {1, -1, "3"}});
    const int lastGroupTop = target.patternIDs[27];
    const int lastGroupChild = target.patternIDs[28];

    const auto copies = target.addToplevelGroupFromSecondPage(0, &source, 0, false);

    ASSERT_EQ(copies.size(), 1);
    EXPECT_EQ(copies[0], &at(target, 1));
    EXPECT_EQ(copies[0]->getPatternString(), "5");
    EXPECT_EQ(copies[0]->inputSource, -1);
    EXPECT_EQ(copies[0]->active, 1);

    // What remains of the last group (now at positions 28 and 29) is switched off and touched.
    EXPECT_EQ(target.patternIDs[28], lastGroupTop);
    EXPECT_EQ(target.patternIDs[29], lastGroupChild);
    for (int id : {lastGroupTop, lastGroupChild})
    {
        EXPECT_EQ(model.getPatternModelForId(id)->active, 0);
        EXPECT_EQ(model.getPatternModelForId(id)->hasBeenTouched, 1);
    }
    EXPECT_EQ(at(target, 0).active, 1) << "group 0 keeps playing";
    EXPECT_EQ(target.getActiveToplevelPatternIDs(false).size(), 1);
}

TEST_F(GroupCopyFixture, copySwitchedOffWithTheLastGroupIsNotReported)
{
    // The page's last pattern is an inactive child; the switch-off search then finds the fresh
    // copy itself as the last top-level pattern, so the copy goes off and is left out.
    layOut(source, 0, {{1, 0, "5"}, {1, -1, "6"}});
    layOut(target, 0, {{1, 0, "0"}});
    layOut(target, 29, {{0, -1, "-"}});

    const auto copies = target.addToplevelGroupFromSecondPage(0, &source, 0, false);

    EXPECT_EQ(at(target, 1).getPatternString(), "5");
    EXPECT_EQ(at(target, 1).active, 0);
    ASSERT_EQ(copies.size(), 1) << "only the child's copy, which came into a top-level pattern";
    EXPECT_EQ(copies[0], &at(target, 2));
    EXPECT_EQ(copies[0]->getPatternString(), "6");
    EXPECT_EQ(copies[0]->inputSource, -1);
}
