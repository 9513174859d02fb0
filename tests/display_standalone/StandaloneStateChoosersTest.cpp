// The Standalone's own choosers of its state ("Save current state..." and "Load a saved state..."
// in its window's Options menu) go by the plug-in's one-chooser rule, as its other choosers do:
// while the desktop's chooser (the real zenity, a program of its own, moved aside as a user drags
// it) is open, the window behind it takes no click and no key. A click on "Load other chords"
// leaves the patch list as it is, Space does not start the transport, and "Export" opens no second
// chooser. Clicks and keys go through the X server (plugin/StandaloneStart, plugin/StandaloneWindow).

#include "host/PentaroAudioProcessor.h"
#include "plugin/StandaloneStart.h"
#include "plugin/StandaloneWindow.h"

#include "support/FakeFirstStartDialog.h"
#include "support/FindComponents.h"
#include "support/MessagePump.h"
#include "support/XTestInput.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>

using testing_support::pumpMessagesUntil;

namespace
{
    /** A text button on the screen below `root` that says `text`, or null. */
    juce::TextButton* shownButtonIn(juce::Component& root, const juce::String& text)
    {
        return testing_support::buttonIn(root, text, true);
    }

    /** The desktop's chooser as the framework starts it, each start noted in `log` (its process
        id, a line each): the real zenity, unless one is open already; a second one then ends at
        once, as cancelled, so that a flow that waits for it does not hold the test: only the log
        tells that it started. */
    void installNotedZenity(const juce::File& folder, const juce::File& log, const juce::File& zenity)
    {
        ASSERT_TRUE(folder.createDirectory());
        const auto script = folder.getChildFile("zenity");
        const auto quotedLog = "'" + log.getFullPathName() + "'";
        juce::String text;
        text << "#!/bin/sh\n"
             << "for open in $(cat " << quotedLog << " 2>/dev/null); do\n"
             << "  state=$(awk '{print $3}' /proc/$open/stat 2>/dev/null)\n"
             << "  if [ -n \"$state\" ] && [ \"$state\" != Z ]; then\n"
             << "    echo $$ >>" << quotedLog << "\n"
             << "    exit 1\n"
             << "  fi\n"
             << "done\n"
             << "echo $$ >>" << quotedLog << "\n"
             << "exec '" << zenity.getFullPathName() << "' \"$@\"\n";
        // A shell reads no carriage return after its interpreter's name.
        ASSERT_TRUE(script.replaceWithText(text, false, false, "\n"));
        ASSERT_TRUE(script.setExecutePermission(true));
        const auto path = folder.getFullPathName() + ":" + juce::SystemStats::getEnvironmentVariable("PATH", {});
        ASSERT_EQ(setenv("PATH", path.toRawUTF8(), 1), 0);
    }

    /** The item of an open menu (its window `menu`) that reads `text`, found as a screen reader
        finds it; null when none does. */
    juce::Component* menuItem(juce::Component& menu, const juce::String& text)
    {
        for (auto* child : menu.getChildren())
        {
            if (auto* handler = child->getAccessibilityHandler(); handler != nullptr && handler->getTitle() == text)
                return child;
            if (auto* found = menuItem(*child, text))
                return found;
        }
        return nullptr;
    }

    juce::StringArray choosersStarted(const juce::File& log)
    {
        juce::StringArray lines;
        lines.addLines(log.loadFileAsString());
        lines.removeEmptyStrings();
        return lines;
    }
}

TEST(StandaloneStateChoosers, ownTheWindowWhileTheDesktopsChooserIsOpen)
{
    testing_support::XTestInput input;
    ASSERT_EQ(input.unavailable(), "");
    const auto zenity = juce::File("/usr/bin/zenity");
    ASSERT_TRUE(zenity.existsAsFile()) << "zenity is not installed: scripts/setup.sh installs it";
    const auto home = juce::File::getSpecialLocation(juce::File::userHomeDirectory);
    const auto log = home.getChildFile("choosers-started");
    ASSERT_NO_FATAL_FAILURE(installNotedZenity(home.getChildFile("desktop"), log, zenity));

    // A first start, which loads the example chords; their review accepted, the patch list shows.
    testing_support::FakeFirstStartDialog firstStart;
    firstStart.userAction = testing_support::FakeFirstStartDialog::pressExample;
    auto settings = StandaloneStart::openSettings(StandaloneStart::settingsFile("Larkmoor"));
    auto window = StandaloneStart::makeWindow("Larkmoor", *settings);
    int toggles = 0;
    StandaloneWindow::TransportKey transportKey(*window, [&toggles] { ++toggles; });
    window->setTopLeftPosition(0, 0);
    window->setVisible(true);
    ASSERT_TRUE(pumpMessagesUntil([&] { return window->isShowing(); }));
    ASSERT_TRUE(input.focusWindowOf(*window));
    auto& pluginWindow = *window->getAudioProcessor()->getActiveEditor();
    juce::Button* accept = nullptr;
    ASSERT_TRUE(pumpMessagesUntil(
        [&]
        {
            accept = shownButtonIn(pluginWindow, "OK");
            return accept != nullptr;
        }))
        << "the example chords are shown for review";
    ASSERT_TRUE(input.click(*accept, accept->getLocalBounds().getCentre()));
    ASSERT_TRUE(pumpMessagesUntil([&] { return shownButtonIn(pluginWindow, "Load other chords") != nullptr; }))
        << "the patch list shows";

    const struct
    {
        const char* item;
        const char* title;
    } choosers[] = {
        {"Save current state...", "Save current state"},
        {"Load a saved state...", "Load a saved state"},
    };
    int started = 0;
    for (const auto& c : choosers)
    {
        SCOPED_TRACE(c.item);
        auto* options = testing_support::buttonIn(*window, "Options");
        ASSERT_NE(options, nullptr);
        ASSERT_TRUE(input.click(*options, options->getLocalBounds().getCentre()));
        ASSERT_TRUE(pumpMessagesUntil([] { return juce::Component::getCurrentlyModalComponent() != nullptr; }))
            << "the Options menu opens";
        // The item highlighted as a screen reader's user moves to it, then chosen with Return.
        auto& menu = *juce::Component::getCurrentlyModalComponent();
        auto* item = menuItem(menu, c.item);
        ASSERT_NE(item, nullptr);
        ASSERT_TRUE(item->getAccessibilityHandler()->getActions().invoke(juce::AccessibilityActionType::focus));
        ASSERT_TRUE(input.press(menu, "Return").handled);
        ++started;
        ASSERT_TRUE(pumpMessagesUntil([&] { return choosersStarted(log).size() == started; }))
            << "the desktop's chooser starts";
        const auto chooser = choosersStarted(log)[started - 1].getIntValue();
        ASSERT_TRUE(input.moveWindowTitled(c.title, {1100, 0}));

        // Behind the open chooser.
        auto* exportButton = shownButtonIn(pluginWindow, "Export");
        auto* loadOther = shownButtonIn(pluginWindow, "Load other chords");
        ASSERT_TRUE(exportButton != nullptr && loadOther != nullptr);
        ASSERT_TRUE(input.click(*exportButton, exportButton->getLocalBounds().getCentre()));
        ASSERT_TRUE(input.press(*window, "space").handled);
        ASSERT_TRUE(input.click(*loadOther, loadOther->getLocalBounds().getCentre()));
        testing_support::pumpPendingMessages();
        EXPECT_NE(shownButtonIn(pluginWindow, "Load other chords"), nullptr) << "the patch list stays";
        EXPECT_EQ(toggles, 0) << "Space starts no transport";
        EXPECT_EQ(choosersStarted(log).size(), started) << "\"Export\" opens no second chooser";
        started = choosersStarted(log).size();

        // The user cancels the chooser: the window is the user's again.
        ASSERT_EQ(::kill(chooser, SIGTERM), 0);
        ASSERT_TRUE(pumpMessagesUntil([] { return juce::Component::getCurrentlyModalComponent() == nullptr; }));
    }
    ASSERT_TRUE(input.press(*window, "space").handled);
    EXPECT_EQ(toggles, 1) << "with no chooser open Space starts the transport";

    window->pluginHolder->savePluginState();
    window = nullptr;
}
