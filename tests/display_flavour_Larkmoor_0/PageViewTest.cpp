// The page view of variant "0" under a display: the pattern rows' visibility rules, the page body's
// trigger type and "Page CFX" button, its fixed height, a very low window, page switching and the
// MIDI converter opened from a row when the plug-in window closes.

#include "app/PluginModel.h"
#include "core/BuildFlavour.h"
#include "core/PageModel.h"
#include "core/PatternModel.h"
#include "editing/MidiConverterComponent.h"
#include "editing/PageBorderComponent.h"
#include "editing/PageComponent.h"
#include "persistence/LoadSave.h"
#include "ui/MainScreenComponent.h"
#include "ui/PentaroAudioProcessorEditor.h"

#include "support/ChainEditorUser.h"
#include "support/FakeFileDialogs.h"
#include "support/FakeUserDialogs.h"
#include "support/MessagePump.h"
#include "support/StubAudioProcessor.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

using testing_support::pumpPendingMessages;

namespace
{
    /** The names of a row's visible children, sorted, for a readable comparison. */
    juce::StringArray visibleControls(PatternComponent& row)
    {
        // Each child of the row is paired with the short name the expectations use. These are the
        // same 26 names that allActiveControlsBut starts from, so a row showing everything yields
        // identical strings.
        const std::pair<juce::Component*, const char*> controls[] = {{&row.activeButton, "active"},
                                                                     {&row.startHereButton, "startHere"},
                                                                     {&row.chainButton, "CFX"},
                                                                     {&row.resetButton, "Reset"},
                                                                     {&row.childButton, "child"},
                                                                     {&row.modeBox, "mode"},
                                                                     {&row.noteLengthBox, "stepSize"},
                                                                     {&row.copyButton, "Copy"},
                                                                     {&row.pasteButton, "Paste"},
                                                                     {&row.saveButton, "Save"},
                                                                     {&row.loadButton, "Load"},
                                                                     {&row.importButton, "Import"},
                                                                     {&row.octaveSlider, "octave"},
                                                                     {&row.repeat0Button, "repeat0"},
                                                                     {&row.repeatMinus1Button, "repeat-1"},
                                                                     {&row.repeatMinus2Button, "repeat-2"},
                                                                     {&row.lengthSlider, "length"},
                                                                     {&row.weightSlider, "weight"},
                                                                     {&row.stepSequencer, "steps"},
                                                                     {&row.weightLabel, "Weight"},
                                                                     {&row.octaveLabel, "Octave"},
                                                                     {&row.modeLabel, "Mode"},
                                                                     {&row.stepSizeLabel, "Step size"},
                                                                     {&row.runModeLabel, "Run mode"},
                                                                     {&row.runModeBox, "runModeBox"},
                                                                     {&row.childButtonBox, "childBox"}};
        juce::StringArray names;
        for (const auto& [component, name] : controls)
            if (component->isVisible())
                names.add(name);
        // Both this list and allActiveControlsBut sort case-sensitively the same way, so table
        // order never matters. "Weight" (the label) and "weight" (the slider) also stay distinct
        // entries.
        names.sort(false);
        return names;
    }

    // Expected names are built by subtraction from the full set of 26, so each case lists only
    // what it hides. For example, allActiveControlsBut({"CFX"}) gives 25 names.
    juce::StringArray allActiveControlsBut(std::initializer_list<const char*> hidden)
    {
        juce::StringArray names{"active",   "startHere", "CFX",      "Reset",      "child",   "mode",   "stepSize",
                                "Copy",     "Paste",     "Save",     "Load",       "Import",  "octave", "repeat0",
                                "repeat-1", "repeat-2",  "length",   "weight",     "steps",   "Weight", "Octave",
                                "Mode",     "Step size", "Run mode", "runModeBox", "childBox"};
        for (auto* name : hidden)
            names.removeString(name);
        names.sort(false);
        return names;
    }

    // The page reference is bound during construction in declaration order, so it needs model
    // declared above it; every test here edits page 0 of this one model.
    struct PageView : ::testing::Test
    {
        // Fake user dialogs held for the fixture's whole lifetime alongside the model.
        testing_support::FakeUserDialogs dialogs;
        PluginModel model;
        PageModel& page = *model.getPage(0);

        void SetUp() override
        {
            // Every expected visibility, mode id and layout number below is that of variant "0";
            // another build fails here instead of in each case.
            ASSERT_EQ(BuildFlavour::productVariant(), "0");
            // Drains messages the model posted while being built, so each test starts from an
            // empty queue.
            pumpPendingMessages();
        }
        void TearDown() override { pumpPendingMessages(); }

        // No bounds check: i must be below the page's number of patterns.
        PatternModel& pattern(int i) { return *page.getPatternModels()[i]; }
    };
}

TEST_F(PageView, patternRowVisibilityRules)
{
    // Here active is 0 or 1 and an inputSource of -1 marks a child pattern, matching the
    // childButton check below. A triggerType of 0 means single notes, whose mode box has 5 items
    // against 8 for chords. shownMode is the id the box displays, which can differ from the stored
    // mode.
    struct Case
    {
        const char* name;
        int row;
        int active;
        int inputSource;
        int triggerType;
        int mode;
        juce::StringArray expectedVisible;
        int shownMode;
    } cases[] = {
        {"inactive row shows only its active toggle", 4, 0, 0, 1, 1, juce::StringArray("active"), 1},
        {"active row shows everything", 4, 1, 0, 1, 1, allActiveControlsBut({}), 1},
        {"first row never shows the child link", 0, 1, -1, 1, 1,
         allActiveControlsBut({"child", "childBox", "startHere", "weight", "Weight"}), 1},
        {"child pattern hides start here and weight", 4, 1, -1, 1, 2,
         allActiveControlsBut({"startHere", "weight", "Weight"}), 2},
        {"single notes hide CFX", 4, 1, 0, 0, 1, allActiveControlsBut({"CFX"}), 1},
        {"single notes show mode 7 as 5", 4, 1, 0, 0, 7, allActiveControlsBut({"CFX"}), 5},
        {"single notes show mode 2 as 1", 4, 1, 0, 0, 2, allActiveControlsBut({"CFX"}), 1},
        {"single notes show mode 8 as 6", 4, 1, 0, 0, 8, allActiveControlsBut({"CFX"}), 6},
        {"chords show mode 7 as it is", 4, 1, 0, 2, 7, allActiveControlsBut({}), 7},
    };
    // The cases share one model. Each case sets the trigger type and every field it reads, so
    // leftovers from an earlier case on the same row cannot change its outcome.
    for (const auto& c : cases)
    {
        auto& p = pattern(c.row);
        page.setPatternTriggerType(c.triggerType);
        p.setActive(c.active, false);
        p.setInputSource(c.inputSource);
        p.setMode(c.mode);
        // Setter messages are flushed before the row exists, so the row reads a settled model when
        // constructed and no late message rewrites it.
        pumpPendingMessages();
        // The second argument is true only for row 0, which is what removes the child link,
        // start-here and weight controls in the third case.
        PatternComponent row(&p, c.row == 0, &model);
        // 187 is the row height the page body lays out, as bodyKeepsItsHeightAndTheRowsFillIt
        // checks.
        row.setSize(1097, 187);
        EXPECT_EQ(visibleControls(row).joinIntoString(","), c.expectedVisible.joinIntoString(",")) << c.name;
        EXPECT_EQ(row.modeBox.getSelectedId(), c.shownMode) << c.name;
        // The mode mapping is display only. For example, stored 8 shows as 6 for single notes
        // while p.mode stays 8.
        EXPECT_EQ(p.mode, c.mode) << c.name << ": the stored mode is kept";
        EXPECT_EQ(row.childButton.getToggleState(), c.inputSource == -1) << c.name;
        EXPECT_EQ(row.activeButton.getToggleState(), c.active == 1) << c.name;
        EXPECT_EQ(row.modeBox.getNumItems(), c.triggerType == 0 ? 5 : 8) << c.name;
    }
}

TEST_F(PageView, patternRowControlsEditThePattern)
{
    // With single notes the stored mode 7 shows as 5. Choosing id 3 below must still store 3
    // itself, not a mapped value.
    page.setPatternTriggerType(PageModel::triggerSingleNotes);
    auto& p = pattern(3);
    p.setActive(1, false);
    p.setMode(7);
    // This makes pattern 3 a child pattern, so the first childButton click later turns it
    // top-level (inputSource 0).
    p.setInputSource(-1);
    pumpPendingMessages();
    PatternComponent row(&p, false, &model);
    // The second row, on pattern 6, only exists to show that a copy in one row enables Paste in
    // another.
    PatternComponent other(&pattern(6), false, &model);

    // Choosing another item stores that item's id.
    row.modeBox.setSelectedId(3, juce::sendNotificationSync);
    EXPECT_EQ(p.mode, 3);

    // Step sizes: the box's id is the note length in ticks.
    struct StepCase
    {
        const char* text;
        int ticks;
        bool triplet;
    } steps[] = {{"1/4 T", 64, true}, {"1/16", 24, false}, {"1", 384, false}, {"1/64 T", 4, true}};
    for (const auto& s : steps)
    {
        // Items are found by their text, since their ids are tick counts. The assert below stops
        // the case when a text is missing.
        const int index = [&]
        {
            for (int i = 0; i < row.noteLengthBox.getNumItems(); ++i)
                if (row.noteLengthBox.getItemText(i) == s.text)
                    return i;
            return -1;
        }();
        ASSERT_GE(index, 0) << s.text;
        row.noteLengthBox.setSelectedItemIndex(index, juce::sendNotificationSync);
        EXPECT_EQ(p.noteLength, s.ticks) << s.text;
        // The step views pick up the new step size only after pending messages run; triplets give
        // 3 steps per beat, others 4.
        pumpPendingMessages();
        ASSERT_EQ(row.stepSequencer.stepComponents.size(), 16);
        for (auto* view : row.stepSequencer.stepComponents)
            EXPECT_EQ(view->stepsPerBeat, s.triplet ? 3 : 4) << s.text;
    }

    // The strum controls show for full-chord patterns of chord pages only.
    struct StrumCase
    {
        int triggerType, mode;
        bool shown;
    } strums[] = {{1, 2, true}, {2, 2, true}, {0, 2, false}, {1, 1, false}, {2, 5, false}};
    for (const auto& c : strums)
    {
        page.setPatternTriggerType(c.triggerType);
        p.setMode(c.mode);
        // What the page body passes on to every row of the page.
        page.sendNewMessageToAllPatterns("patternTriggerTypeChange");
        pumpPendingMessages();
        EXPECT_EQ(row.stepSequencer.stepComponents[0]->showStrum, c.shown) << c.triggerType << " " << c.mode;
    }
    // Back to single notes so the later steps run on the same page type as the start.
    page.setPatternTriggerType(PageModel::triggerSingleNotes);

    // The child link on a child pattern makes it top-level again, and back.
    row.childButton.onClick();
    EXPECT_EQ(p.inputSource, 0);
    row.childButton.onClick();
    EXPECT_EQ(p.inputSource, -1);

    // Double-click (or Alt-click) on the weight slider sets 10.
    row.weightSlider.setValue(33, juce::sendNotificationSync);
    EXPECT_EQ(p.weight, 33);
    EXPECT_TRUE(row.weightSlider.isDoubleClickReturnEnabled());
    EXPECT_DOUBLE_EQ(row.weightSlider.getDoubleClickReturnValue(), 10.0);

    // Run mode buttons set the repeat; another stored value leaves them as they were.
    row.repeatMinus2Button.onClick();
    EXPECT_EQ(p.repeat, -2);
    // setRepeat announces itself, so after pumping the row shows -1 through its message.
    p.setRepeat(-1);
    pumpPendingMessages();
    EXPECT_TRUE(row.repeatMinus1Button.getToggleState());
    // The direct write skips any message, and setDisplayFromModel is then called explicitly. A
    // value matching no button leaves -1 toggled and the other two off.
    p.repeat = 7;
    row.setDisplayFromModel();
    EXPECT_TRUE(row.repeatMinus1Button.getToggleState());
    EXPECT_FALSE(row.repeat0Button.getToggleState());
    EXPECT_FALSE(row.repeatMinus2Button.getToggleState());

    // Length, octave and active.
    row.lengthSlider.setValue(24, juce::sendNotificationSync);
    EXPECT_EQ(p.length, 24);
    row.octaveSlider.setValue(-2, juce::sendNotificationSync);
    EXPECT_EQ(p.octShift, -2);
    row.activeButton.onClick();
    EXPECT_EQ(p.active, 0);
    // The click marks the pattern as touched as well as turning it off.
    EXPECT_EQ(p.hasBeenTouched, 1);

    // A copy in one row enables "Paste" in every row.
    EXPECT_FALSE(other.pasteButton.isEnabled());
    row.copyButton.onClick();
    pumpPendingMessages();
    EXPECT_TRUE(row.pasteButton.isEnabled());
    EXPECT_TRUE(other.pasteButton.isEnabled());
    other.pasteButton.onClick();
    // Pasting into row 6 makes pattern 6 carry the same pattern string as pattern 3.
    EXPECT_EQ(pattern(6).getPatternString(), p.getPatternString());
}

// A row shows its pattern again on the messages that change what it shows, and on no others: the
// model's change notice to the host comes with every edit and every save, and thirty rows each
// showing everything again for it held the message thread for longer than a frame. A weight
// changed unannounced tells which message made the row read its pattern again.
TEST_F(PageView, aRowReadsItsPatternAgainOnTheMessagesThatChangeWhatItShowsAndOnNoOthers)
{
    // The fake answers the file chooser that savePage opens in the save case.
    testing_support::FakeFileDialogs fileDialogs;
    // Long after the window opened: the host hears of changes.
    model.hostNoticesEnabled = true;
    auto& p = pattern(3);
    p.setActive(1, false);
    pumpPendingMessages();
    PatternComponent row(&p, false, &model);

    // A followed case must make the row read its pattern again; an unfollowed one must leave it as
    // it was.
    const struct
    {
        const char* name;
        std::function<void()> send;
        bool followed;
    } cases[] = {
        {"a message of its pattern", [&] { p.sendActionMessage("weightChange"); }, true},
        {"the page's trigger type, passed on by the page view",
         [&] { page.sendNewMessageToAllPatterns(PageBorderComponent::triggerTypeMessage); }, true},
        {"a page switch", [&] { model.sendActionMessage(PluginModel::pageChangeMessage); }, true},
        {"a restore", [&] { model.sendActionMessage("repaintEverything"); }, true},
        {"the change notice to the host", [&] { model.informHostAboutChanges(); }, false},
        {"the page saved into the presets folder",
         [&]
         {
             model.savePage(&page, 0);
             // The fake picks "Saved.pge" in the presets folder; the check after the loop confirms
             // the save really ran, so its "not followed" result means something.
             ASSERT_TRUE(fileDialogs.chooseFile(LoadSave::presetsDirectory().getChildFile("Saved.pge")));
         },
         false},
        {"the main screen's page switched", [&] { model.setMainScreenPage(2); }, false},
    };
    for (const auto& c : cases)
    {
        // Each case starts from what the slider shows now, so cases do not depend on each other.
        // For example, if it shows 10, the weight becomes 11 unannounced. A followed message then
        // makes it show 11; any other leaves 10.
        const int shown = (int) row.weightSlider.getValue();
        p.weight = shown + 1;
        c.send();
        pumpPendingMessages();
        EXPECT_EQ((int) row.weightSlider.getValue(), c.followed ? p.weight : shown) << c.name;
    }
    EXPECT_EQ(page.presetName, "Saved") << "the save went through";
}

TEST_F(PageView, patternChainButtonOpensTheEditorAndKeepsItsAnswer)
{
    auto& p = pattern(2);
    p.setActive(1, false);
    // On a chords-sequence page the chain editor shows its chord-change part. With chords-restart,
    // as in the second block, it does not.
    page.setPatternTriggerType(PageModel::triggerChordsSequence);
    pumpPendingMessages();
    PatternComponent row(&p, false, &model);
    juce::String chain;
    {
        // Each helper lives in its own block, so it is gone before the next one is made.
        auto user = testing_support::ChainEditorUser::pressingOk({9, 20});
        row.chainButton.onClick();
        EXPECT_TRUE(user.window.chordChangeShown);
        chain = user.result;
        ASSERT_TRUE(chain.isNotEmpty());
        // Pressing OK stores the editor's answer in the pattern's input transformer, and the
        // button's toggle then marks that a chain is set.
        EXPECT_EQ(p.inputTransformer.getDataString(), chain);
    }
    pumpPendingMessages();
    EXPECT_TRUE(row.chainButton.getToggleState());
    {
        auto user = testing_support::ChainEditorUser::pressingCancel();
        page.setPatternTriggerType(PageModel::triggerChordsRestart);
        row.chainButton.onClick();
        EXPECT_FALSE(user.window.chordChangeShown);
        // The editor opens showing the stored chain, so its first box holds the action named for
        // code 9.
        EXPECT_EQ(user.window.boxesAtOpening[0], InputTransformerEditor::actionNameForCode(9));
        // Cancel leaves the chain unchanged.
        EXPECT_EQ(p.inputTransformer.getDataString(), chain);
    }
}

TEST_F(PageView, triggerTypeAndPageChainButton)
{
    PageComponent view(&page);
    view.setSize(1100, 660);
    auto& body = view.body;

    // Box ids follow the trigger types: 1 is single notes, 2 chords restart and 3 chords sequence,
    // as checked further down.
    body.triggerTypeBox.setSelectedId(3, juce::sendNotificationSync);
    EXPECT_EQ(page.patternTriggerType, PageModel::triggerChordsSequence);
    pumpPendingMessages();
    EXPECT_TRUE(body.pageChainButton.isVisible());
    juce::String chain;
    {
        auto user = testing_support::ChainEditorUser::pressingOk({9, 20});
        body.pageChainButton.onClick();
        EXPECT_TRUE(user.window.chordChangeShown);
        chain = user.result;
        ASSERT_TRUE(chain.isNotEmpty());
        EXPECT_EQ(page.inputTransformer.getDataString(), chain);
    }
    pumpPendingMessages();
    EXPECT_TRUE(body.pageChainButton.getToggleState());

    // Cancelling leaves the chain as it was and sends nothing.
    {
        testing_support::MessageRecorder pageMessages(page);
        auto user = testing_support::ChainEditorUser::pressingCancel();
        body.triggerTypeBox.setSelectedId(2, juce::sendNotificationSync);
        pumpPendingMessages();
        // Messages from the trigger type change are dropped, so only what the cancelled click
        // sends is left to check.
        pageMessages.messages.clear();
        body.pageChainButton.onClick();
        EXPECT_EQ(user.window.timesShown, 1);
        EXPECT_FALSE(user.window.chordChangeShown);
        pumpPendingMessages();
        EXPECT_EQ(page.inputTransformer.getDataString(), chain);
        EXPECT_TRUE(pageMessages.messages.isEmpty()) << pageMessages.messages.joinIntoString(",");
    }

    // Single notes hide the button; the chain stays and shows again with chords.
    body.triggerTypeBox.setSelectedId(1, juce::sendNotificationSync);
    pumpPendingMessages();
    EXPECT_EQ(page.patternTriggerType, PageModel::triggerSingleNotes);
    EXPECT_FALSE(body.pageChainButton.isVisible());
    EXPECT_EQ(page.inputTransformer.getDataString(), chain);
    // This goes through the model, not the box; the box follows to id 2 and the button keeps
    // showing the stored chain.
    page.setPatternTriggerType(PageModel::triggerChordsRestart);
    pumpPendingMessages();
    EXPECT_TRUE(body.pageChainButton.isVisible());
    EXPECT_TRUE(body.pageChainButton.getToggleState());
    EXPECT_EQ(body.triggerTypeBox.getSelectedId(), 2);
}

TEST_F(PageView, bodyKeepsItsHeightAndTheRowsFillIt)
{
    PageComponent view(&page);
    view.setSize(1100, 660);
    auto& body = view.body;
    ASSERT_EQ(body.patternRows.size(), PageModel::patternsPerPage);
    // The body height is fixed whatever the window size. It fits 30 rows of 187 stacked from y 50,
    // since 50 + 30 × 187 = 5660.
    EXPECT_EQ(body.getHeight(), 5660);
    // The body is as wide as the viewport less its scroll bar, and each row is 3 narrower again.
    EXPECT_EQ(body.getWidth(), 1100 - view.viewport.getScrollBarThickness());
    EXPECT_EQ(body.patternRows[0]->getBounds(), juce::Rectangle<int>(0, 50, body.getWidth() - 3, 187));
    EXPECT_EQ(body.patternRows.getLast()->getBottom(), 5660);
    // In a 660-high view the 50-high header sits at the bottom (y 610) and the viewport takes the
    // 610 above it.
    EXPECT_EQ(view.header.getBounds(), juce::Rectangle<int>(0, 610, 1100, 50));
    EXPECT_EQ(view.viewport.getBounds(), juce::Rectangle<int>(0, 0, 1100, 610));

    // Only the first row has no child link.
    EXPECT_TRUE(body.patternRows[0]->isFirstRow);
    EXPECT_FALSE(body.patternRows[1]->isFirstRow);

    // A window lower than the header gives it the whole height.
    view.setSize(1100, 30);
    EXPECT_EQ(view.header.getBounds(), juce::Rectangle<int>(0, 0, 1100, 30));
    // A viewport of zero height still holds a body of full height; a zero-high window leaves the
    // header zero high too.
    EXPECT_EQ(view.viewport.getHeight(), 0);
    EXPECT_EQ(body.getHeight(), 5660);
    view.setSize(1100, 0);
    EXPECT_EQ(view.header.getHeight(), 0);
}

TEST_F(PageView, pageSwitchRePointsEveryRowToTheNewPagesPatterns)
{
    auto& second = *model.getPage(1);
    const auto newPatterns = second.getPatternModels();
    newPatterns[0]->setFromPatternString("7|7|-|-");
    newPatterns[5]->setActive(1, false);
    newPatterns[5]->setInputSource(-1);
    second.setPatternTriggerType(PageModel::triggerSingleNotes);
    pumpPendingMessages();

    PageComponent view(&page);
    view.setSize(1100, 660);
    // The view is scrolled down first so that the switch's reset to the top can be seen.
    view.viewport.setViewPosition(0, 3000);
    // Row 1's accent colour is captured before the switch; the switch must keep it.
    const auto firstColour = view.body.patternRows[1]->accentColour;

    model.setCurrentPageNumber(1, false);
    // This view is not inside a window, so it is handed the new page by hand after the model
    // switches.
    view.setNewPageModel(model.getCurrentPage());
    pumpPendingMessages();

    EXPECT_EQ(view.viewport.getViewPositionY(), 0);
    EXPECT_EQ(view.header.pageModel, &second);
    EXPECT_EQ(view.body.pageModel, &second);
    EXPECT_EQ(view.body.triggerTypeBox.getSelectedId(), 1);
    for (int i = 0; i < view.body.patternRows.size(); ++i)
    {
        auto* row = view.body.patternRows[i];
        EXPECT_EQ(row->patternModel, newPatterns[i]) << i;
        EXPECT_EQ(row->stepSequencer.patternModel, newPatterns[i]) << i;
        EXPECT_EQ(row->activeButton.getToggleState(), newPatterns[i]->active == 1) << i;
    }
    EXPECT_TRUE(view.body.patternRows[5]->childButton.getToggleState());
    EXPECT_EQ(view.body.patternRows[1]->accentColour, firstColour) << "the colour stays that of the first pattern";

    // The rows now edit the new page and no longer follow the old one.
    view.body.patternRows[0]->lengthSlider.setValue(9, juce::sendNotificationSync);
    EXPECT_EQ(newPatterns[0]->length, 9);
    // pattern(2) still refers to page 0: its change must not reach the rows, while the same change
    // on page 1 must.
    pattern(2).setActive(1, false);
    pumpPendingMessages();
    EXPECT_FALSE(view.body.patternRows[2]->activeButton.getToggleState());
    newPatterns[2]->setActive(1, false);
    pumpPendingMessages();
    EXPECT_TRUE(view.body.patternRows[2]->activeButton.getToggleState());
}

namespace
{
    /** The page view inside an open plug-in window of `model`. */
    PageComponent* pageViewOf(PentaroAudioProcessorEditor& editor)
    {
        // A null result means the main screen's page view is not a PageComponent; callers assert
        // against it.
        return dynamic_cast<PageComponent*>(editor.getFullScreenComponent().mainScreen.pagesComponent.getPageView());
    }
}

TEST_F(PageView, theWindowsPageViewFollowsPageSwitches)
{
    testing_support::StubAudioProcessor processor;
    PentaroAudioProcessorEditor editor(processor, model);
    auto* view = pageViewOf(editor);
    ASSERT_NE(view, nullptr);
    EXPECT_TRUE(view->isVisible());
    EXPECT_EQ(view->pageModel, model.getCurrentPage());

    // The sequence ends on page 0 to cover switching back. Pattern 1 is active on even pages only,
    // so the active toggle must change at every switch.
    for (int number : {4, 11, 0})
    {
        auto& next = *model.getPage(number);
        next.getPatternModels()[1]->setActive(number % 2 == 0 ? 1 : 0, false);
        view->viewport.setViewPosition(0, 1500);
        // Unlike the test above, nothing is passed to the view: the window's page view must follow
        // the model's switch by itself.
        model.setCurrentPageNumber(number, false);
        pumpPendingMessages();

        const auto patterns = next.getPatternModels();
        EXPECT_EQ(view->header.pageModel, &next) << number;
        EXPECT_EQ(view->body.pageModel, &next) << number;
        EXPECT_EQ(view->viewport.getViewPositionY(), 0) << number;
        for (int i = 0; i < view->body.patternRows.size(); ++i)
        {
            auto* row = view->body.patternRows[i];
            ASSERT_EQ(row->patternModel, patterns[i]) << number << " row " << i;
            ASSERT_EQ(row->stepSequencer.patternModel, patterns[i]) << number << " row " << i;
            ASSERT_EQ(row->stepSequencer.stepComponents.size(), 16) << number << " row " << i;
        }
        EXPECT_EQ(view->body.patternRows[1]->activeButton.getToggleState(), number % 2 == 0) << number;
    }
}

TEST_F(PageView, closingTheWindowWhileTheConverterIsOpenRestoresThePattern)
{
    testing_support::StubAudioProcessor processor;
    auto editor = std::make_unique<PentaroAudioProcessorEditor>(processor, model);
    auto& p = pattern(0);
    p.setFromPatternString("0|-|4|-|7|-");
    // The original is read back from the model after parsing, so the comparison below uses the
    // model's own form of the string.
    const auto original = p.getPatternString();
    pumpPendingMessages();

    auto* view = pageViewOf(*editor);
    ASSERT_NE(view, nullptr);
    // The row's Import button opens the MIDI converter in the full-screen component.
    view->body.patternRows[0]->importButton.onClick();
    auto& converter = *editor->getFullScreenComponent().midiConverterComponent;
    ASSERT_TRUE(converter.isVisible());

    // What the converter writes into its pattern while it is open.
    p.setFromPatternString("1|1|1|1|1|1|1|1");
    // Destroying the window while the converter is open must put the pattern back as it was when
    // the converter opened.
    editor.reset();
    pumpPendingMessages();
    EXPECT_EQ(p.getPatternString(), original);
}
