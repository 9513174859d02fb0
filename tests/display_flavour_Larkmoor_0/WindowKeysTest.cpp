// The keys of the plug-in window of variant "0" as the X server delivers them: the window on the
// (virtual) display, keys and clicks sent through the server's test extension, as a user's
// keyboard and mouse send them. The MIDI converter's piano roll copies and pastes a note's settings
// with Ctrl+C and Ctrl+V; Escape cancels the step option panel and the pattern editor; the page
// header's menus answer after the click that opened them has returned.

#include "app/PluginModel.h"
#include "core/BuildFlavour.h"
#include "core/PageModel.h"
#include "core/PatternModel.h"
#include "editing/CallBackReceiver.h"
#include "editing/MidiConverterComponent.h"
#include "editing/PageComponent.h"
#include "editing/PatternExtraDataComponent.h"
#include "editing/PatternPageComponent.h"
#include "editing/StepComponent.h"
#include "persistence/LoadSave.h"
#include "ui/MainScreenComponent.h"
#include "ui/PentaroAudioProcessorEditor.h"

#include "support/ChainEditorUser.h"
#include "support/FakeFileDialogs.h"
#include "support/FakeFirstStartDialog.h"
#include "support/FakeTextClipboard.h"
#include "support/FakeUserDialogs.h"
#include "support/MessagePump.h"
#include "support/PianoRollKeys.h"
#include "support/PopupMenuUser.h"
#include "support/RecordingReceiver.h"
#include "support/StubAudioProcessor.h"
#include "support/XTestInput.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

using testing_support::pumpMessagesUntil;
using testing_support::pumpPendingMessages;

namespace
{
    /** A variant "0" instance and its plug-in window on the screen, with the server's input focus
        as the window the user works in. */
    struct PluginWindowKeys : ::testing::Test
    {
        testing_support::FakeUserDialogs dialogs;
        testing_support::FakeFirstStartDialog firstStart;
        testing_support::FakeFileDialogs files;
        testing_support::StubAudioProcessor processor;
        PluginModel model;
        std::unique_ptr<PentaroAudioProcessorEditor> editor;
        testing_support::XTestInput input;

        void SetUp() override
        {
            ASSERT_EQ(BuildFlavour::productVariant(), "0");
            ASSERT_EQ(input.unavailable(), "");
            ASSERT_NO_FATAL_FAILURE(openWindow());
        }

        /** Opens the window (a new one in place of the open one). */
        void openWindow()
        {
            editor.reset();
            editor = std::make_unique<PentaroAudioProcessorEditor>(processor, model);
            ASSERT_TRUE(input.showAsFocusedWindow(*editor));
        }

        void TearDown() override
        {
            editor.reset();
            pumpPendingMessages();
        }

        /** A click in the middle of `component`, once it is on the screen (the views lay out
            what a click shows from the message loop). */
        ::testing::AssertionResult click(juce::Component& component)
        {
            if (!pumpMessagesUntil([&] { return component.isShowing(); }))
                return ::testing::AssertionFailure() << "never on the screen";
            return input.click(component, component.getLocalBounds().getCentre());
        }

        PageComponent& pageView()
        {
            return dynamic_cast<PageComponent&>(
                *editor->getFullScreenComponent().mainScreen.pagesComponent.getPageView());
        }
    };
}

// "Sequencer", the first row's "Import", a MIDI file opened, "Reset", a click on a note, "+ 2" from
// its menu, Ctrl+C, a click on the other note, Ctrl+V: the other note takes "+ 2", and the pattern
// shows it. Then only "c" and "v" with exactly Ctrl are used.
TEST_F(PluginWindowKeys, ctrlCAndCtrlVCopyAndPasteANotesSettingsInThePianoRoll)
{
    ASSERT_TRUE(click(editor->getFullScreenComponent().mainScreen.borderComponent.sequencerButton));
    ASSERT_TRUE(click(pageView().body.patternRows[0]->importButton));
    auto& window = *editor->getFullScreenComponent().midiConverterComponent;
    ASSERT_TRUE(window.isShowing());

    ASSERT_NO_FATAL_FAILURE(
        testing_support::pianoRollKeys::pasteTheFirstNotesSettingsIntoTheSecond(input, window, files));
    auto& pattern = *model.getPage(0)->getPatternModels()[0];
    EXPECT_TRUE(pumpMessagesUntil([&] { return pattern.getPatternString().startsWith("2|#|2|#"); }))
        << pattern.getPatternString();
    ASSERT_NO_FATAL_FAILURE(testing_support::pianoRollKeys::onlyCAndVWithExactlyCtrlAreUsed(input, window));
}

// Escape, with the keyboard focus where the user's last click left it, cancels the step option
// panel (the step keeps the options it had when the panel opened) and the pattern editor (the page
// is put back and its receiver gets no result), as their "Cancel" does.
TEST_F(PluginWindowKeys, escapeCancelsTheStepOptionPanelAndThePatternEditor)
{
    ASSERT_TRUE(click(editor->getFullScreenComponent().mainScreen.borderComponent.sequencerButton));
    auto& pattern = *model.getPage(0)->getPatternModels()[0];
    auto& step = *pattern.getStoredStep(0);
    step.setFromString("0{n(40,-3)}");
    pumpPendingMessages();

    {
        SCOPED_TRACE("the step option panel");
        auto& stepView = *pageView().body.patternRows[0]->stepSequencer.stepComponents[0];
        ASSERT_TRUE(click(stepView.extraDataButton));
        auto* panel = PatternExtraDataComponent::instance(&model);
        ASSERT_NE(panel, nullptr);
        // The step button clicks itself from the message loop after the release.
        ASSERT_TRUE(pumpMessagesUntil([&] { return panel->isShowing(); }));
        auto& slider = panel->probabilitySliders[0];
        ASSERT_TRUE(input.click(slider, {slider.getWidth() * 3 / 4, slider.getHeight() / 2}));
        ASSERT_NE(step.getExtraDataString(), "{n(40,-3)}") << "the click on the slider edited the step";

        const auto escape = input.press(*editor, "Escape");
        ASSERT_TRUE(escape.handled);
        EXPECT_TRUE(pumpMessagesUntil([&] { return !panel->isVisible(); }));
        EXPECT_EQ(step.getExtraDataString(), "{n(40,-3)}");
    }
    {
        SCOPED_TRACE("the pattern editor");
        auto& patternEditor = editor->getFullScreenComponent().patternPage;
        testing_support::RecordingReceiver receiver;
        const auto pageBefore = model.loadSave->getXmlForPageModel(model.pages[0], 0, true)->toString();
        patternEditor.holdPageForEditing();
        pattern.setFromPatternString("0|-|1|-|2|-|-|-");
        patternEditor.showForPattern(&pattern, &receiver, "0|-|1|-|2|-|-|-");
        ASSERT_TRUE(pumpMessagesUntil([&] { return patternEditor.isShowing(); }));
        auto& firstStep = *patternEditor.stepSequencer.stepComponents[0];
        ASSERT_TRUE(pumpMessagesUntil([&] { return firstStep.mainButton.getButtonText() == "0"; }))
            << "the editor shows the pattern's first step";
        ASSERT_TRUE(click(firstStep.mainButton));
        ASSERT_TRUE(pumpMessagesUntil([&] { return !pattern.getPatternString().startsWith("0|-|1|"); }))
            << "the click edited the pattern";

        const auto escape = input.press(*editor, "Escape");
        ASSERT_TRUE(escape.handled);
        EXPECT_TRUE(pumpMessagesUntil([&] { return !patternEditor.isVisible(); }));
        EXPECT_TRUE(receiver.calls.isEmpty()) << receiver.calls.joinIntoString(", ");
        EXPECT_EQ(model.loadSave->getXmlForPageModel(model.pages[0], 0, true)->toString(), pageBefore);
    }
}

// A row's pattern length typed into the text box of its length control, key by key through the
// X server: Return sets the length; Escape leaves it as it was.
TEST_F(PluginWindowKeys, aLengthTypedIntoARowsLengthBoxIsSetWithReturnAndDroppedWithEscape)
{
    ASSERT_TRUE(click(editor->getFullScreenComponent().mainScreen.borderComponent.sequencerButton));
    auto& row = *pageView().body.patternRows[0];
    auto& pattern = *row.patternModel;
    juce::Label* box = nullptr;
    for (auto* child : row.lengthSlider.getChildren())
        if (auto* label = dynamic_cast<juce::Label*>(child))
            box = label;
    ASSERT_NE(box, nullptr);
    ASSERT_NE(pattern.length, 7);
    const int lengthBefore = pattern.length;

    const struct
    {
        const char* name;
        const char* typed;
        const char* key;
        int length;
    } cases[] = {
        {"Escape", "5", "Escape", lengthBefore},
        {"Return", "7", "Return", 7},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(click(*box));
        auto* field = box->getCurrentTextEditor();
        ASSERT_NE(field, nullptr) << "a click opens the box for typing";
        ASSERT_TRUE(input.type(c.typed));
        EXPECT_EQ(field->getText(), c.typed) << "the typed text takes the place of the shown length";
        ASSERT_TRUE(input.press(*field, c.key).handled);
        EXPECT_TRUE(pumpMessagesUntil([&] { return box->getCurrentTextEditor() == nullptr; }));
        EXPECT_EQ(pattern.length, c.length);
        EXPECT_EQ((int) row.lengthSlider.getValue(), c.length);
    }
}

// The page header's menus behind clicks through the X server: each click returns with its menu
// open, and the item chosen acts when the menu answers.
TEST_F(PluginWindowKeys, thePageHeadersMenusAnswerAfterTheClickReturns)
{
    testing_support::FakeTextClipboard clipboard;
    auto chainEditor = testing_support::ChainEditorUser::pressingOk({9, 20});
    // A page template, which the header lists under "New.." as it is built.
    auto& scratch = *model.getPage(7);
    scratch.getPatternModels()[0]->setActive(1, true);
    scratch.getPatternModels()[0]->setFromPatternString("3|3|-|-");
    const auto templateXml = model.loadSave->getXmlForPageModel(&scratch, 0, false);
    ASSERT_NE(templateXml, nullptr);
    ASSERT_TRUE(LoadSave::presetsNewDirectory().createDirectory());
    ASSERT_TRUE(templateXml->writeTo(LoadSave::presetsNewDirectory().getChildFile("Arp.pge")));
    ASSERT_NO_FATAL_FAILURE(openWindow());
    ASSERT_TRUE(click(editor->getFullScreenComponent().mainScreen.borderComponent.sequencerButton));

    auto& header = pageView().header;
    auto& pattern = *model.getPage(0)->getPatternModels()[0];
    const struct
    {
        const char* button;
        juce::Button& opening;
        const char* item;
        std::function<bool()> acted;
    } cases[] = {
        {"New..", header.newButton, "Arp", [&] { return pattern.getPatternString() == "3|3|-|-"; }},
        {"settings", header.settingsButton, "Default CFX",
         [&]
         { return chainEditor.result.isNotEmpty() && model.inputTransformer.getDataString() == chainEditor.result; }},
        {"clipboard", header.clipboardButton, "Copy to clipboard",
         [&] { return LoadSave::getTypeIdFromDatastring(clipboard.text) == "theType"; }},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.button);
        ASSERT_FALSE(c.acted());
        ASSERT_TRUE(testing_support::returnsWithItsMenuOpen([&] { return click(c.opening); }));
        EXPECT_FALSE(c.acted()) << "acted before the choice";
        ASSERT_TRUE(testing_support::chooseFromTheOpenMenu(c.item));
        EXPECT_TRUE(c.acted());
    }
}

// A menu of the window closes with the window, and only with it: a menu left open as the window of
// another instance closes (the one opened last, whose look is the process's default) stays open and
// answers, and one left open as its own window closes goes with it, before the look it is drawn
// with goes.
TEST_F(PluginWindowKeys, aMenuClosesWithItsWindowAndOnlyWithIt)
{
    testing_support::FakeTextClipboard clipboard;
    testing_support::StubAudioProcessor otherProcessor;
    PluginModel otherModel;
    // Opened last (in a host's window of its own, not on the screen here): the default look is its.
    auto other = std::make_unique<PentaroAudioProcessorEditor>(otherProcessor, otherModel);
    pumpPendingMessages();
    ASSERT_TRUE(click(editor->getFullScreenComponent().mainScreen.borderComponent.sequencerButton));

    auto& header = pageView().header;
    ASSERT_TRUE(testing_support::returnsWithItsMenuOpen([&] { return click(header.clipboardButton); }));
    auto* menu = testing_support::menuOpenOver();
    ASSERT_NE(menu, nullptr);
    juce::Component::SafePointer<juce::Component> openMenu(menu);

    other.reset();
    pumpPendingMessages();
    ASSERT_NE(openMenu, nullptr) << "the other instance's window closed this window's menu";
    EXPECT_TRUE(openMenu->isShowing());
    ASSERT_TRUE(testing_support::chooseFromTheOpenMenu("Copy to clipboard"));
    EXPECT_EQ(LoadSave::getTypeIdFromDatastring(clipboard.text), "theType");

    ASSERT_TRUE(testing_support::returnsWithItsMenuOpen([&] { return click(header.clipboardButton); }));
    openMenu = testing_support::menuOpenOver();
    ASSERT_NE(openMenu, nullptr);
    clipboard.text = "before";
    editor.reset();
    EXPECT_TRUE(openMenu == nullptr || !openMenu->isVisible()) << "the menu outlived its window";
    EXPECT_TRUE(pumpMessagesUntil([&] { return openMenu == nullptr; }, 5000)) << "the menu outlived its window";
    EXPECT_FALSE(juce::PopupMenu::dismissAllActiveMenus()) << "a menu was still open";
    EXPECT_EQ(clipboard.text, "before");
}
