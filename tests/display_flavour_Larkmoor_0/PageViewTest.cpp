// The page view of variant "0" under a display: the pattern rows' visibility rules, the page body's
// trigger type and "Page CFX" button, its fixed height, a very low window, page switching and the
// MIDI converter opened from a row when the plug-in window closes.

#include "app/PluginModel.h"
#include "core/BuildFlavour.h"
#include "core/PageModel.h"
#include "core/PatternModel.h"
#include "editing/ChainEditorOpener.h"
#include "editing/MidiConverterComponent.h"
#include "editing/PageComponent.h"
#include "ui/PentaroAudioProcessorEditor.h"

#include "support/FakeUserDialogs.h"
#include "support/MessagePump.h"
#include "support/StubAudioProcessor.h"

#include <gtest/gtest.h>

#include <memory>

using testing_support::pumpPendingMessages;

namespace
{
    /** Records the chain editor's calls and answers `answer`. */
    struct ChainEditorStandIn
    {
        explicit ChainEditorStandIn(juce::String reply) : answer(std::move(reply))
        {
            ChainEditorOpener::setForTesting(
                [this](const juce::String& text, bool chordChangeRow, juce::Component*, PluginModel*)
                {
                    ++calls;
                    shownText = text;
                    shownChordChangeRow = chordChangeRow;
                    return answer;
                });
        }
        ~ChainEditorStandIn() { ChainEditorOpener::setForTesting({}); }

        juce::String answer;
        int calls = 0;
        juce::String shownText;
        bool shownChordChangeRow = false;
    };

    /** The names of a row's visible children, sorted, for a readable comparison. */
    juce::StringArray visibleControls(PatternComponent& row)
    {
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
        names.sort(false);
        return names;
    }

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

    struct PageView : ::testing::Test
    {
        testing_support::FakeUserDialogs dialogs;
        PluginModel model;
        PageModel& page = *model.getPage(0);

        void SetUp() override
        {
            ASSERT_EQ(BuildFlavour::productVariant(), "0");
            pumpPendingMessages();
        }
        void TearDown() override { pumpPendingMessages(); }

        PatternModel& pattern(int i) { return *page.getPatternModels()[i]; }
    };
}

TEST_F(PageView, patternRowVisibilityRules)
{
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
    for (const auto& c : cases)
    {
        auto& p = pattern(c.row);
        page.setPatternTriggerType(c.triggerType);
        p.setActive(c.active, false);
        p.setInputSource(c.inputSource);
        p.setMode(c.mode);
        pumpPendingMessages();
        PatternComponent row(&p, c.row == 0, &model);
        row.setSize(1097, 187);
        EXPECT_EQ(visibleControls(row).joinIntoString(","), c.expectedVisible.joinIntoString(",")) << c.name;
        EXPECT_EQ(row.modeBox.getSelectedId(), c.shownMode) << c.name;
        EXPECT_EQ(p.mode, c.mode) << c.name << ": the stored mode is kept";
        EXPECT_EQ(row.childButton.getToggleState(), c.inputSource == -1) << c.name;
        EXPECT_EQ(row.activeButton.getToggleState(), c.active == 1) << c.name;
        EXPECT_EQ(row.modeBox.getNumItems(), c.triggerType == 0 ? 5 : 8) << c.name;
    }
}

TEST_F(PageView, patternRowControlsEditThePattern)
{
    page.setPatternTriggerType(PageModel::triggerSingleNotes);
    auto& p = pattern(3);
    p.setActive(1, false);
    p.setMode(7);
    p.setInputSource(-1);
    pumpPendingMessages();
    PatternComponent row(&p, false, &model);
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
        EXPECT_EQ(PatternComponent::isTripletLength(p.noteLength), s.triplet) << s.text;
    }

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
    p.setRepeat(-1);
    pumpPendingMessages();
    EXPECT_TRUE(row.repeatMinus1Button.getToggleState());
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
    EXPECT_EQ(p.hasBeenTouched, 1);

    // A copy in one row enables "Paste" in every row.
    EXPECT_FALSE(other.pasteButton.isEnabled());
    row.copyButton.onClick();
    pumpPendingMessages();
    EXPECT_TRUE(row.pasteButton.isEnabled());
    EXPECT_TRUE(other.pasteButton.isEnabled());
    other.pasteButton.onClick();
    EXPECT_EQ(pattern(6).getPatternString(), p.getPatternString());
}

TEST_F(PageView, patternChainButtonOpensTheEditorAndKeepsItsAnswer)
{
    auto& p = pattern(2);
    p.setActive(1, false);
    page.setPatternTriggerType(PageModel::triggerChordsSequence);
    pumpPendingMessages();
    PatternComponent row(&p, false, &model);
    {
        ChainEditorStandIn editor("9,20_");
        row.chainButton.onClick();
        EXPECT_TRUE(editor.shownChordChangeRow);
        EXPECT_EQ(p.inputTransformer.getDataString(), "9,20_");
    }
    pumpPendingMessages();
    EXPECT_TRUE(row.chainButton.getToggleState());
    {
        ChainEditorStandIn editor(ChainEditorOpener::cancelResult);
        page.setPatternTriggerType(PageModel::triggerChordsRestart);
        row.chainButton.onClick();
        EXPECT_FALSE(editor.shownChordChangeRow);
        EXPECT_EQ(editor.shownText, "9,20_");
        EXPECT_EQ(p.inputTransformer.getDataString(), "9,20_");
    }
}

TEST_F(PageView, triggerTypeAndPageChainButton)
{
    PageComponent view(&page);
    view.setSize(1100, 660);
    auto& body = view.body;

    body.triggerTypeBox.setSelectedId(3, juce::sendNotificationSync);
    EXPECT_EQ(page.patternTriggerType, PageModel::triggerChordsSequence);
    pumpPendingMessages();
    EXPECT_TRUE(body.pageChainButton.isVisible());
    {
        ChainEditorStandIn editor("9,20_");
        body.pageChainButton.onClick();
        EXPECT_TRUE(editor.shownChordChangeRow);
        EXPECT_EQ(page.inputTransformer.getDataString(), "9,20_");
    }
    pumpPendingMessages();
    EXPECT_TRUE(body.pageChainButton.getToggleState());

    // Cancelling leaves the chain as it was and sends nothing.
    {
        testing_support::MessageRecorder pageMessages(page);
        ChainEditorStandIn editor(ChainEditorOpener::cancelResult);
        body.triggerTypeBox.setSelectedId(2, juce::sendNotificationSync);
        pumpPendingMessages();
        pageMessages.messages.clear();
        body.pageChainButton.onClick();
        EXPECT_FALSE(editor.shownChordChangeRow);
        pumpPendingMessages();
        EXPECT_EQ(page.inputTransformer.getDataString(), "9,20_");
        EXPECT_TRUE(pageMessages.messages.isEmpty()) << pageMessages.messages.joinIntoString(",");
    }

    // Single notes hide the button; the chain stays and shows again with chords.
    body.triggerTypeBox.setSelectedId(1, juce::sendNotificationSync);
    pumpPendingMessages();
    EXPECT_EQ(page.patternTriggerType, PageModel::triggerSingleNotes);
    EXPECT_FALSE(body.pageChainButton.isVisible());
    EXPECT_EQ(page.inputTransformer.getDataString(), "9,20_");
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
    EXPECT_EQ(body.getHeight(), 5660);
    EXPECT_EQ(body.getWidth(), 1100 - view.viewport.getScrollBarThickness());
    EXPECT_EQ(body.patternRows[0]->getBounds(), juce::Rectangle<int>(0, 50, body.getWidth() - 3, 187));
    EXPECT_EQ(body.patternRows.getLast()->getBottom(), 5660);
    EXPECT_EQ(view.header.getBounds(), juce::Rectangle<int>(0, 610, 1100, 50));
    EXPECT_EQ(view.viewport.getBounds(), juce::Rectangle<int>(0, 0, 1100, 610));

    // Only the first row has no child link.
    EXPECT_TRUE(body.patternRows[0]->isFirstRow);
    EXPECT_FALSE(body.patternRows[1]->isFirstRow);

    // A window lower than the header gives it the whole height.
    view.setSize(1100, 30);
    EXPECT_EQ(view.header.getBounds(), juce::Rectangle<int>(0, 0, 1100, 30));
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
    view.viewport.setViewPosition(0, 3000);
    const auto firstColour = view.body.patternRows[1]->accentColour;

    model.setCurrentPageNumber(1, false);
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
    pattern(2).setActive(1, false);
    pumpPendingMessages();
    EXPECT_FALSE(view.body.patternRows[2]->activeButton.getToggleState());
    newPatterns[2]->setActive(1, false);
    pumpPendingMessages();
    EXPECT_TRUE(view.body.patternRows[2]->activeButton.getToggleState());
}

TEST_F(PageView, closingTheWindowWhileTheConverterIsOpenRestoresThePattern)
{
    testing_support::StubAudioProcessor processor;
    auto editor = std::make_unique<PentaroAudioProcessorEditor>(processor, model);
    auto& p = pattern(0);
    p.setFromPatternString("0|-|4|-|7|-");
    const auto original = p.getPatternString();
    pumpPendingMessages();

    PageComponent view(&page);
    view.setSize(1100, 660);
    view.body.patternRows[0]->importButton.onClick();
    auto& converter = *editor->getFullScreenComponent().midiConverterComponent;
    ASSERT_TRUE(converter.isVisible());

    // What the converter writes into its pattern while it is open.
    p.setFromPatternString("1|1|1|1|1|1|1|1");
    editor.reset();
    pumpPendingMessages();
    EXPECT_EQ(p.getPatternString(), original);
}
