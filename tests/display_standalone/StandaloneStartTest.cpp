// The Standalone application's start as it runs it (plugin/StandaloneStart): its settings file,
// the framework's window and player around the real plug-in, and the notice about a settings
// file it could not read, on a (virtual) display.

#include "plugin/StandaloneStart.h"
#include "app/InWindowModal.h"
#include "host/PentaroAudioProcessor.h"
#include "persistence/LoadSave.h"

#include "support/FindComponents.h"
#include "support/MessagePump.h"

#include <gtest/gtest.h>

#include <vector>

using testing_support::buttonIn;
using testing_support::pumpMessagesUntil;
using testing_support::pumpPendingMessages;

namespace
{
    const char* const applicationName = "Larkmoor";

    /** A device set-up the framework's player stored: a device this machine does not have and
        a MIDI keyboard that is not plugged in now. */
    const char* const deviceSetup = "<DEVICESETUP deviceType=\"ALSA\" audioOutputDeviceName=\"Studio output\" "
                                    "audioInputDeviceName=\"\" audioDeviceRate=\"48000.0\">"
                                    "<MIDIINPUT name=\"Keys\" identifier=\"24-0\"/></DEVICESETUP>";

    juce::File settingsFile()
    {
        return StandaloneStart::settingsFile(applicationName);
    }

    void writeSettings(const juce::String& text)
    {
        ASSERT_TRUE(settingsFile().getParentDirectory().createDirectory());
        ASSERT_TRUE(settingsFile().replaceWithText(text, false, false, nullptr));
    }

    /** Every text shown below `root`. */
    juce::String textsIn(juce::Component& root)
    {
        juce::String texts;
        for (auto* child : root.getChildren())
        {
            if (auto* editor = dynamic_cast<juce::TextEditor*>(child))
                texts << editor->getText() << "\n";
            if (auto* label = dynamic_cast<juce::Label*>(child))
                texts << label->getText() << "\n";
            texts << textsIn(*child);
        }
        return texts;
    }

    /** The panels shown inside `pluginWindow` (progress panels, the first-start dialog,
        notices), from the back to the front. */
    std::vector<InWindowModal*> panelsShownIn(juce::Component& pluginWindow)
    {
        std::vector<InWindowModal*> panels;
        for (auto* child : pluginWindow.getChildren())
            if (auto* panel = dynamic_cast<InWindowModal*>(child); panel != nullptr && panel->isVisible())
                panels.push_back(panel);
        return panels;
    }

    /** The application's start up to its window on the screen, and its end. */
    struct Start
    {
        Start()
        {
            settings = StandaloneStart::openSettings(settingsFile());
            window = StandaloneStart::makeWindow(applicationName, *settings);
            window->setVisible(true);
            StandaloneStart::tellWhenUnread(*settings, *window->getAudioProcessor());
        }

        /** Ends as the application ends: the window goes (keeping the device set-up and its
            place in the settings), then the settings are written. */
        void end()
        {
            window->pluginHolder->savePluginState();
            window = nullptr;
            EXPECT_TRUE(settings->saveIfNeeded());
        }

        juce::Component* pluginWindow() { return window->getAudioProcessor()->getActiveEditor(); }
        PluginModel& model() { return dynamic_cast<PentaroAudioProcessor&>(*window->getAudioProcessor()).pluginModel; }
        /** The notice about the settings file while it is open. */
        InWindowModal* notice() { return dynamic_cast<InWindowModal*>(model().getOpenNoticeAfterOpening()); }

        std::unique_ptr<StandaloneSettings> settings;
        std::unique_ptr<juce::StandaloneFilterWindow> window;
    };
}

TEST(StandaloneStart, theWindowOpensEveryMidiInputAndEveryOnePluggedInLater)
{
    Start start;
    auto* holder = start.window->getPluginHolder();
    ASSERT_NE(holder, nullptr);
    EXPECT_TRUE(holder->autoOpenMidiDevices) << "a keyboard plays the Standalone without a visit to its settings";

    // The holder looks for new inputs twice a second; a machine without any has none to open.
    const auto inputs = juce::MidiInput::getAvailableDevices();
    EXPECT_TRUE(pumpMessagesUntil(
        [&]
        {
            for (const auto& input : inputs)
                if (!holder->deviceManager.isMidiInputDeviceEnabled(input.identifier))
                    return false;
            return true;
        },
        60000))
        << inputs.size() << " inputs";
    start.end();
}

TEST(StandaloneStart, theDeviceSetUpThePlugInsStateAndThePlaceAreKeptFromOneStartToTheNext)
{
    writeSettings(juce::String("<PROPERTIES><VALUE name=\"audioSetup\">") + deviceSetup +
                  "</VALUE><VALUE name=\"windowX\" val=\"120\"/><VALUE name=\"windowY\" val=\"90\"/></PROPERTIES>");
    {
        Start start;
        EXPECT_FALSE(start.settings->getUnread().has_value());
        EXPECT_EQ(start.notice(), nullptr);
        start.end();
    }

    StandaloneSettings written(settingsFile(), (size_t) settingsFile().getSize());
    ASSERT_FALSE(written.getUnread().has_value());
    const auto setup = written.getXmlValue("audioSetup");
    ASSERT_NE(setup, nullptr);
    EXPECT_EQ(setup->getStringAttribute("audioOutputDeviceName"), "Studio output");
    EXPECT_EQ(setup->getStringAttribute("audioDeviceRate"), "48000.0");
    ASSERT_NE(setup->getChildByName("MIDIINPUT"), nullptr);
    EXPECT_EQ(setup->getChildByName("MIDIINPUT")->getStringAttribute("identifier"), "24-0");
    EXPECT_TRUE(written.containsKey("windowX") && written.containsKey("windowY"));
    juce::MemoryBlock state;
    ASSERT_TRUE(state.fromBase64Encoding(written.getValue("filterState")));
    EXPECT_GT(state.getSize(), 8u) << "the plug-in's state";
}

// A first start shows a progress panel while it installs the factory content, then the first-start
// dialog: the notice comes after them, in front, taking the clicks, never under them.
TEST(StandaloneStart, aSettingsFileItCannotReadIsToldOnceInsideThePlugInWindowInFrontOfWhatAFirstStartShows)
{
    // Nested far deeper than the framework's parser survives.
    writeSettings("<PROPERTIES><VALUE name=\"audioSetup\">" + juce::String::repeatedString("<a>", 200000) +
                  juce::String::repeatedString("</a>", 200000) + "</VALUE></PROPERTIES>");
    const int windowsBefore = juce::Desktop::getInstance().getNumComponents();
    {
        Start start;
        ASSERT_TRUE(start.settings->getUnread().has_value());
        const auto keptAs = start.settings->getUnread()->keptAs;
        EXPECT_TRUE(keptAs.existsAsFile());
        EXPECT_FALSE(settingsFile().exists());
        auto* pluginWindow = start.pluginWindow();
        ASSERT_NE(pluginWindow, nullptr);

        // Whenever the notice shows, it is the front panel: nothing lies over it.
        juce::StringArray noticeCovered;
        const auto noticeIsInFrontWhenShown = [&]
        {
            const auto panels = panelsShownIn(*pluginWindow);
            for (size_t i = 0; i + 1 < panels.size(); ++i)
                if (panels[i] == start.notice())
                    noticeCovered.addIfNotAlreadyThere(
                        juce::String((int) (panels.size() - 1 - i)) +
                        " panel(s) over the notice, the first-start dialog " +
                        (start.model().getOpenFirstStartDialog() != nullptr ? "among them" : "not open"));
        };
        auto* model = &start.model();
        ASSERT_TRUE(pumpMessagesUntil(
            [&]
            {
                noticeIsInFrontWhenShown();
                auto* dialog = dynamic_cast<InWindowModal*>(model->getOpenFirstStartDialog());
                return dialog != nullptr && dialog->isInModalState();
            }))
            << "a first start shows the first-start dialog";
        auto* dialog = dynamic_cast<InWindowModal*>(model->getOpenFirstStartDialog());
        EXPECT_EQ(panelsShownIn(*pluginWindow).back(), dialog);
        ASSERT_NE(buttonIn(*dialog, "OK"), nullptr);
        buttonIn(*dialog, "OK")->triggerClick();

        // Shown inside the plug-in window, with no window or event loop of its own.
        ASSERT_TRUE(pumpMessagesUntil(
            [&]
            {
                noticeIsInFrontWhenShown();
                return start.notice() != nullptr && start.notice()->isInModalState();
            }));
        auto* notice = start.notice();
        EXPECT_TRUE(noticeCovered.isEmpty()) << noticeCovered.joinIntoString("; ");
        EXPECT_EQ(notice->getParentComponent(), pluginWindow);
        EXPECT_TRUE(notice->isVisible());
        EXPECT_EQ(panelsShownIn(*pluginWindow).back(), notice) << "in front of every other panel";
        EXPECT_EQ(juce::Component::getCurrentlyModalComponent(), notice) << "taking the clicks";
        EXPECT_EQ(juce::Desktop::getInstance().getNumComponents(), windowsBefore + 1) << "only the Standalone's window";
        const auto texts = textsIn(*notice);
        EXPECT_TRUE(texts.contains(StandaloneStart::unreadTitle())) << texts;
        EXPECT_TRUE(texts.contains(LoadSave::notCompatibleMessage)) << texts;
        EXPECT_TRUE(texts.contains(keptAs.getFullPathName())) << texts;

        ASSERT_NE(buttonIn(*notice, "OK"), nullptr);
        buttonIn(*notice, "OK")->triggerClick();
        ASSERT_TRUE(pumpMessagesUntil([&] { return start.notice() == nullptr; }, 60000));
        start.end();
    }

    // The next start reads what the first one wrote, and says nothing.
    Start again;
    EXPECT_FALSE(again.settings->getUnread().has_value());
    pumpPendingMessages();
    EXPECT_EQ(again.notice(), nullptr);
    again.end();
}

// A later start that cannot read its settings shows nothing else: the notice comes at once.
TEST(StandaloneStart, aSettingsFileItCannotReadOnALaterStartIsToldAtOnce)
{
    {
        Start first;
        first.end();
    }
    writeSettings("<PROPERTIES><VALUE name=\"audioSetup\">" + juce::String::repeatedString("<a>", 200000) +
                  juce::String::repeatedString("</a>", 200000) + "</VALUE></PROPERTIES>");
    Start start;
    ASSERT_TRUE(start.settings->getUnread().has_value());
    auto* notice = start.notice();
    ASSERT_NE(notice, nullptr) << "nothing of the window's opening is due: shown at once";
    ASSERT_TRUE(pumpMessagesUntil([&] { return notice->isInModalState(); }));
    EXPECT_EQ(start.model().getOpenFirstStartDialog(), nullptr);
    EXPECT_EQ(panelsShownIn(*start.pluginWindow()).back(), notice);
    EXPECT_EQ(juce::Component::getCurrentlyModalComponent(), notice);
    start.end();
}
