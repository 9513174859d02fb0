/*
 * Checks a page of a plug-in model: the defaults of a fresh page, the messages its setters send,
 * the quiet flag that silences them, limits on incoming values, how active patterns form top-level
 * groups in page order, and what init keeps or resets. Each test uses page 1 of a fresh
 * PluginModel whose clock has been moved past the host-notice quiet period, so setters also raise
 * the model's internalChangeNumber. Messages reach a MessageRecorder only after pending messages
 * are pumped, so every check pumps first.
 */
#include "core/PageModel.h"
#include "app/PluginModel.h"

#include "support/ManualClock.h"
#include "support/MessagePump.h"

#include <gtest/gtest.h>

#include <functional>

namespace
{
    /** A plug-in model past its host-notice quiet period, with page 1 under test. */
    struct PageFixture : ::testing::Test
    {
        testing_support::ManualClock clock;
        PluginModel model;
        // A reference into the model's own page; it is valid only because model is declared before
        // it, since members are initialised in declaration order.
        PageModel& page = *model.getPage(1);

        void SetUp() override
        {
            // One millisecond past the quiet period, so each changed setting in
            // settersAnnounceAfterAHostNotice raises internalChangeNumber by exactly one.
            clock.advance(PluginModel::hostNoticeQuietPeriodMs + 1.0);
            // Clears messages queued while the model was built, so recorders created in the tests
            // start empty.
            testing_support::pumpPendingMessages();
        }

        // Goes through the page's id list, so it gives whatever pattern sits at that position now.
        PatternModel& patternAt(int position) { return *model.getPatternModelForId(page.patternIDs[position]); }
    };
}

TEST_F(PageFixture, newPageHasDefaultsAndThirtyPatterns)
{
    // Built directly with scratchPageIndex and not taken from the model, so only constructor
    // defaults are seen.
    PageModel scratch(&model, PageModel::scratchPageIndex);
    EXPECT_EQ(scratch.index, PageModel::scratchPageIndex);
    EXPECT_EQ(scratch.patternTriggerType, 1);
    EXPECT_DOUBLE_EQ(scratch.swing, 0.5);
    EXPECT_EQ(scratch.swingType, 16);
    EXPECT_EQ(scratch.deterministicFactor, -1);
    EXPECT_EQ(scratch.arpType, 0);
    EXPECT_FALSE(scratch.quiet.load());
    // ASSERT, because the loop below relies on there being one model per id.
    ASSERT_EQ(scratch.patternIDs.size(), PageModel::patternsPerPage);
    ASSERT_EQ(scratch.getPatternModels().size(), PageModel::patternsPerPage);
    for (auto* pattern : scratch.getPatternModels())
    {
        EXPECT_EQ(pattern->getPatternString(), "0|-|-|-");
        EXPECT_EQ(pattern->active, 0);
        EXPECT_EQ(pattern->getPage(), &scratch);
    }
}

TEST_F(PageFixture, settersAnnounceAfterAHostNotice)
{
    const struct
    {
        const char* message;
        std::function<void()> change;
    } cases[] = {
        {"presetNameChange", [&] { page.setPresetName("Bright"); }},
        {"tagsChange", [&] { page.setTags("Trigger:Chords"); }},
        {"swingChange", [&] { page.setSwing(0.66); }},
        {"swingTypeChange", [&] { page.setSwingType(8); }},
        {"octShiftChange", [&] { page.setOctaveShift(-1); }},
        {"deterministicFactorChange", [&] { page.setDeterministicFactor(7); }},
        {"arpTypeChange", [&] { page.setArpType(1); }},
        {"patternTriggerTypeChange", [&] { page.setPatternTriggerType(2); }},
    };

    testing_support::MessageRecorder pageMessages(page);
    testing_support::MessageRecorder modelMessages(model);
    for (auto& c : cases)
    {
        SCOPED_TRACE(c.message);
        pageMessages.messages.clear();
        const int before = model.internalChangeNumber.load();

        // The second call repeats the same value and must send nothing, so each case gives one
        // page message and one increment.
        c.change();
        c.change();
        testing_support::pumpPendingMessages();
        EXPECT_EQ(pageMessages.messages, juce::StringArray(c.message)) << "an unchanged value sends nothing";
        EXPECT_EQ(model.internalChangeNumber.load(), before + 1);
    }
    // One host notice per case, eight in all.
    EXPECT_EQ(modelMessages.count("internalChangeNumberChange"), (int) std::size(cases));
}

TEST_F(PageFixture, quietPageStoresButSendsNothing)
{
    testing_support::MessageRecorder pageMessages(page);
    // Page 1 is made current and its messages are pumped before the counter is read, so this
    // switch is not part of the count.
    model.setCurrentPageNumber(1, false);
    testing_support::pumpPendingMessages();
    const int before = model.internalChangeNumber.load();

    page.quiet = true;
    page.setSwing(0.7);
    page.setArpType(1);
    page.setPatternTriggerType(0);
    // A change to the page's own input transformer is also held back while the page is quiet.
    page.inputTransformer.setFxValue(0, 9);
    testing_support::pumpPendingMessages();

    EXPECT_DOUBLE_EQ(page.swing, 0.7);
    EXPECT_EQ(page.arpType, 1);
    EXPECT_EQ(page.patternTriggerType, 0);
    EXPECT_TRUE(pageMessages.messages.isEmpty()) << pageMessages.messages.joinIntoString(",");
    EXPECT_EQ(model.internalChangeNumber.load(), before);

    page.quiet = false;
    page.inputTransformer.setFxValue(0, 10);
    // Pumps until the forwarded message arrives instead of a fixed single pump.
    testing_support::pumpMessagesUntil([&] { return pageMessages.count("setInputTransformerValues") > 0; });
    EXPECT_EQ(pageMessages.count("setInputTransformerValues"), 1) << "the transformer's messages are passed on";
    EXPECT_EQ(model.internalChangeNumber.load(), before + 1) << "with a host notice";
}

TEST_F(PageFixture, valuesFromOutsideAreBounded)
{
    page.setOctaveShift(1000);
    EXPECT_EQ(page.octaveShift, PageModel::maxOctaveShift);
    page.setSwing(5.0);
    EXPECT_DOUBLE_EQ(page.swing, PageModel::maxSwing);
    page.setSwing(std::nan(""));
    EXPECT_DOUBLE_EQ(page.swing, PageModel::maxSwing) << "not a number is ignored";
}

TEST_F(PageFixture, patternGroupsFollowPageOrder)
{
    // P1 active top-level, P2 active child, P3 inactive, P4 active child, P5 active top-level.
    const struct
    {
        int active;
        int inputSource;
    } layout[] = {{1, 0}, {1, -1}, {0, 0}, {1, -1}, {1, 3}};
    for (int i = 0; i < (int) std::size(layout); ++i)
    {
        // Switched with the touch flag set, then given its input source: 0 or 3 makes a top-level
        // pattern, -1 a child.
        patternAt(i).setActive(layout[i].active, true);
        patternAt(i).setInputSource(layout[i].inputSource);
    }

    // Group 0 starts at position 0 and takes in the inactive pattern at 2 and the child at 3,
    // ending at 3; group 1 is position 4 alone. Groups 2 and -1 do not exist.
    EXPECT_EQ(page.getLastPositionOfToplevelPattern(0), 3);
    EXPECT_EQ(page.getLastPositionOfToplevelPattern(1), 4);
    EXPECT_EQ(page.getLastPositionOfToplevelPattern(2), -1);
    EXPECT_EQ(page.getLastPositionOfToplevelPattern(-1), -1);

    EXPECT_EQ(page.getActiveToplevelPatternIDs(false), juce::Array<int>({page.patternIDs[0], page.patternIDs[4]}));
    // With true, only patterns marked start-here are listed.
    EXPECT_TRUE(page.getActiveToplevelPatternIDs(true).isEmpty()) << "no start-here marks";
    patternAt(4).setStartHere(1);
    EXPECT_EQ(page.getActiveToplevelPatternIDs(true), juce::Array<int>({page.patternIDs[4]}));

    // Once position 0 is off, the children at 1 and 3 have no top-level pattern, so the first
    // group is the pattern at 4.
    patternAt(0).setActive(0, true);
    EXPECT_EQ(page.getLastPositionOfToplevelPattern(0), 4) << "children without a top-level pattern form no group";
}

TEST_F(PageFixture, missingPatternIdsAreSkipped)
{
    // An id with no pattern model behind it: getPatternModels drops it (29 of 30), and init still
    // resets the pattern at position 0.
    page.patternIDs.set(2, 1000000);
    EXPECT_EQ(page.getPatternModels().size(), PageModel::patternsPerPage - 1);
    patternAt(0).setActive(1, true);
    page.init(false, true);
    EXPECT_EQ(patternAt(0).active, 0);
}

TEST_F(PageFixture, initKeepsOrResetsPageSettings)
{
    auto change = [this]
    {
        page.setSwing(0.6);
        page.setSwingType(8);
        page.setOctaveShift(1);
        page.setPresetName("Name");
        page.setDeterministicFactor(3);
        page.setTags("Rhythm:Even");
        page.setArpType(1);
        page.setPatternTriggerType(0);
        page.scaleModel.setFromScaleString("D Dorian");
        page.inputTransformer.setValuesFromString("9,20_1000");
        patternAt(5).setFromPatternString("1|2");
        patternAt(5).setChannel(4);
    };

    change();
    const juce::String scaleBefore = page.scaleModel.getStringID();
    // With both flags false, the swing, octave, name, factor, tags and scale stay, while the arp
    // type, the transformer and the pattern steps go back to defaults; the channel stays.
    page.init(false, false);
    EXPECT_DOUBLE_EQ(page.swing, 0.6);
    EXPECT_EQ(page.swingType, 8);
    EXPECT_EQ(page.octaveShift, 1);
    EXPECT_EQ(page.presetName, "Name");
    EXPECT_EQ(page.deterministicFactor, 3);
    EXPECT_EQ(page.tags, "Rhythm:Even");
    EXPECT_EQ(page.scaleModel.getStringID(), scaleBefore);
    EXPECT_EQ(page.arpType, 0);
    EXPECT_EQ(page.patternTriggerType, 0) << "the trigger type is never reset";
    EXPECT_EQ(page.inputTransformer.getDataString(), "");
    EXPECT_EQ(patternAt(5).getPatternString(), "0|-|-|-");
    EXPECT_EQ(patternAt(5).channel, 4);

    change();
    // With both flags true, the page settings return to the values checked in
    // newPageHasDefaultsAndThirtyPatterns and each pattern's channel becomes 1.
    page.init(true, true);
    EXPECT_DOUBLE_EQ(page.swing, 0.5);
    EXPECT_EQ(page.swingType, 16);
    EXPECT_EQ(page.octaveShift, 0);
    EXPECT_EQ(page.presetName, "");
    EXPECT_EQ(page.deterministicFactor, -1);
    EXPECT_EQ(page.tags, "");
    EXPECT_EQ(page.scaleModel.getStringID(), ScaleModel().getStringID());
    EXPECT_EQ(patternAt(5).channel, 1);
    EXPECT_EQ(page.patternIDs.size(), PageModel::patternsPerPage) << "the pattern ids stay";
}

TEST_F(PageFixture, messagesReachEveryPatternUnlessQuiet)
{
    // Recorders on the first and the last pattern bracket all thirty.
    testing_support::MessageRecorder first(patternAt(0));
    testing_support::MessageRecorder last(patternAt(PageModel::patternsPerPage - 1));
    page.sendNewMessageToAllPatterns("patternTriggerTypeChange");
    testing_support::pumpPendingMessages();
    EXPECT_EQ(first.count("patternTriggerTypeChange"), 1);
    EXPECT_EQ(last.count("patternTriggerTypeChange"), 1);

    // While quiet the broadcast is dropped, so the count stays at 1.
    page.quiet = true;
    page.sendNewMessageToAllPatterns("patternTriggerTypeChange");
    testing_support::pumpPendingMessages();
    EXPECT_EQ(first.count("patternTriggerTypeChange"), 1);
}
