// The Standalone's keys as the X server delivers them to its real window with the plug-in window in
// it (plugin/StandaloneStart, plugin/StandaloneWindow): the dialogs the plug-in window shows by
// itself as it opens, and the framework's own file chooser inside it, keep the keys and Escape
// closes them, and Space starts and stops the transport once nothing is open.

#include "app/InWindowModal.h"
#include "host/PentaroAudioProcessor.h"
#include "plugin/StandaloneStart.h"
#include "plugin/StandaloneWindow.h"

#include "support/FakeFirstStartDialog.h"
#include "support/MessagePump.h"
#include "support/XTestInput.h"

#include <gtest/gtest.h>

using testing_support::pumpMessagesUntil;

namespace
{
    /** The first visible component of type T below `root` for which `accept` answers true, or
        null. */
    template <typename T> T* findShown(juce::Component& root, const std::function<bool(T&)>& accept = {})
    {
        for (auto* child : root.getChildren())
        {
            if (!child->isVisible())
                continue;
            if (auto* found = dynamic_cast<T*>(child); found != nullptr && (!accept || accept(*found)))
                return found;
            if (auto* below = findShown<T>(*child, accept))
                return below;
        }
        return nullptr;
    }
}

// A first start with a settings file it cannot read: the first-start dialog, then the notice about
// the file, each keeping the keys (Space starts nothing); Escape closes the notice. Then Space
// starts and stops the transport from wherever the keyboard focus is in the window; a text field
// types the space instead.
TEST(StandaloneKeys, theDialogsKeepTheKeysAndThenSpaceStartsAndStopsTheTransport)
{
    testing_support::XTestInput input;
    ASSERT_EQ(input.unavailable(), "");
    const auto file = StandaloneStart::settingsFile("Larkmoor");
    ASSERT_TRUE(file.getParentDirectory().createDirectory());
    ASSERT_TRUE(file.replaceWithText("<PROPERTIES><VALUE name=\"audioSetup\">" +
                                     juce::String::repeatedString("<a>", 200000) +
                                     juce::String::repeatedString("</a>", 200000) + "</VALUE></PROPERTIES>"));
    auto settings = StandaloneStart::openSettings(file);
    ASSERT_TRUE(settings->getUnread().has_value());
    auto window = StandaloneStart::makeWindow("Larkmoor", *settings);
    int toggles = 0;
    StandaloneWindow::TransportKey transportKey(*window, [&toggles] { ++toggles; });
    window->setVisible(true);
    StandaloneStart::tellWhenUnread(*settings, *window->getAudioProcessor());
    auto& model = dynamic_cast<PentaroAudioProcessor&>(*window->getAudioProcessor()).pluginModel;
    ASSERT_TRUE(pumpMessagesUntil([&] { return window->isShowing(); }));
    ASSERT_TRUE(input.focusWindowOf(*window));

    // Each dialog keeps the keys; the first one is left for the example chords (and the patch list
    // with its search field), the notice with Escape.
    const struct
    {
        const char* name;
        std::function<juce::Component*()> dialog;
        std::function<void(InWindowModal&)> close;
    } dialogs[] = {
        {"the first-start dialog", [&] { return model.getOpenFirstStartDialog(); },
         [&](InWindowModal& modal)
         {
             auto* example = findShown<juce::TextButton>(modal, [](juce::TextButton& b)
                                                         { return b.getButtonText() == "Start with example chords"; });
             ASSERT_NE(example, nullptr);
             ASSERT_TRUE(input.click(*example, example->getLocalBounds().getCentre()));
         }},
        {"the notice about the settings file", [&] { return model.getOpenNoticeAfterOpening(); },
         [&](InWindowModal& modal)
         {
             const auto escape = input.press(modal, "Escape");
             ASSERT_TRUE(escape.handled);
             EXPECT_TRUE(escape.reachedReceiver);
         }},
    };
    for (const auto& d : dialogs)
    {
        SCOPED_TRACE(d.name);
        ASSERT_TRUE(pumpMessagesUntil(
            [&]
            {
                auto* modal = dynamic_cast<InWindowModal*>(d.dialog());
                return modal != nullptr && modal->isInModalState();
            }));
        auto& modal = *dynamic_cast<InWindowModal*>(d.dialog());
        const auto space = input.press(modal, "space");
        ASSERT_TRUE(space.handled);
        EXPECT_TRUE(space.reachedReceiver);
        EXPECT_FALSE(space.passedOn);
        EXPECT_EQ(toggles, 0) << "the dialog keeps the keys";
        ASSERT_NO_FATAL_FAILURE(d.close(modal));
        EXPECT_TRUE(pumpMessagesUntil([&] { return d.dialog() == nullptr; }));
    }

    auto& pluginWindow = *window->getAudioProcessor()->getActiveEditor();
    ASSERT_TRUE(input.press(*window, "space").handled);
    EXPECT_EQ(toggles, 1) << "Space starts the transport";
    ASSERT_TRUE(input.press(*window, "space").handled);
    EXPECT_EQ(toggles, 2) << "and stops it";

    auto* button = findShown<juce::Button>(pluginWindow);
    ASSERT_NE(button, nullptr);
    ASSERT_TRUE(input.focus(*button)); // as Tab leaves it (a click would act)
    ASSERT_TRUE(input.press(*window, "space").handled);
    EXPECT_EQ(toggles, 3) << "with a button of the plug-in window focused";

    // The example chords' review, accepted: the patch list, with the search field of its side panel.
    juce::Button* accept = nullptr;
    ASSERT_TRUE(pumpMessagesUntil(
        [&]
        {
            accept = findShown<juce::Button>(pluginWindow, [](juce::Button& b) { return b.getName() == "okButton"; });
            return accept != nullptr && accept->isShowing();
        }))
        << "the example chords are shown for review";
    ASSERT_TRUE(input.click(*accept, accept->getLocalBounds().getCentre()));
    juce::TextEditor* field = nullptr;
    ASSERT_TRUE(pumpMessagesUntil(
        [&]
        {
            field = findShown<juce::TextEditor>(pluginWindow, [](juce::TextEditor& e) { return !e.isReadOnly(); });
            return field != nullptr && field->isShowing();
        }))
        << "the patch list of the example chords shows its search field";
    ASSERT_TRUE(input.click(*field, field->getLocalBounds().getCentre()));
    ASSERT_TRUE(field->hasKeyboardFocus(false)) << "the click gave the field the keys";
    const auto typed = input.press(*field, "space");
    ASSERT_TRUE(typed.handled);
    EXPECT_EQ(toggles, 3) << "a text field types the space";
    EXPECT_TRUE(field->getText().endsWith(" "));

    window->pluginHolder->savePluginState();
    window = nullptr;
}

// Space goes to the transport only while no modal component is open: with the framework's own file
// chooser open inside the plug-in window (the keyboard focus on its list of files, which leaves
// Space unused), Space starts nothing; once Escape has closed the chooser, Space starts the
// transport.
TEST(StandaloneKeys, spaceReachesTheTransportOnlyWhileNoModalComponentIsOpen)
{
    testing_support::XTestInput input;
    ASSERT_EQ(input.unavailable(), "");
    const testing_support::FakeFirstStartDialog firstStart;
    auto settings = StandaloneStart::openSettings(StandaloneStart::settingsFile("Larkmoor"));
    auto window = StandaloneStart::makeWindow("Larkmoor", *settings);
    int toggles = 0;
    StandaloneWindow::TransportKey transportKey(*window, [&toggles] { ++toggles; });
    window->setVisible(true);
    auto& modals = *juce::ModalComponentManager::getInstance();
    ASSERT_TRUE(pumpMessagesUntil([&] { return window->isShowing() && modals.getNumModalComponents() == 0; }))
        << "the window shows without a dialog";
    ASSERT_TRUE(input.focusWindowOf(*window));

    auto& pluginWindow = *window->getAudioProcessor()->getActiveEditor();
    juce::FileChooser chooser("Open", juce::File::getSpecialLocation(juce::File::userHomeDirectory), "*", false, false,
                              &pluginWindow);
    bool closed = false;
    chooser.launchAsync(juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles,
                        [&closed](const juce::FileChooser&) { closed = true; });
    juce::FileChooserDialogBox* box = nullptr;
    ASSERT_TRUE(pumpMessagesUntil(
        [&]
        {
            box = dynamic_cast<juce::FileChooserDialogBox*>(juce::Component::getCurrentlyModalComponent());
            return box != nullptr && box->isShowing();
        }));
    ASSERT_TRUE(pluginWindow.isParentOf(box)) << "the chooser is shown inside the plug-in window";
    auto* files = findShown<juce::FileListComponent>(*box);
    ASSERT_NE(files, nullptr);
    ASSERT_TRUE(input.focus(*files));
    const auto space = input.press(*files, "space");
    ASSERT_TRUE(space.handled);
    EXPECT_TRUE(space.reachedReceiver);
    EXPECT_EQ(toggles, 0) << "Space in the chooser starts nothing";

    ASSERT_TRUE(input.press(*files, "Escape").handled);
    ASSERT_TRUE(pumpMessagesUntil([&] { return closed && modals.getNumModalComponents() == 0; }))
        << "Escape closes the chooser";
    ASSERT_TRUE(input.press(*window, "space").handled);
    EXPECT_EQ(toggles, 1) << "Space starts the transport once nothing modal is open";

    window->pluginHolder->savePluginState();
    window = nullptr;
}
