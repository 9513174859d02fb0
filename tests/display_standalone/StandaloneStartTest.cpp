// The Standalone application's start as it runs it (plugin/StandaloneStart): its settings file,
// the framework's window and player around the real plug-in, and the notice about a settings
// file it could not read, on a (virtual) display.

#include "plugin/StandaloneStart.h"
#include "app/InWindowModal.h"
#include "persistence/LoadSave.h"

#include "support/FindComponents.h"
#include "support/MessagePump.h"

#include <gtest/gtest.h>

using testing_support::buttonIn;
using testing_support::pumpMessagesUntil;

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

    /** The application's start up to its window on the screen, and its end. */
    struct Start
    {
        Start()
        {
            settings = StandaloneStart::openSettings(settingsFile());
            window = StandaloneStart::makeWindow(applicationName, *settings);
            window->setVisible(true);
            notice = StandaloneStart::tellWhenUnread(*settings, pluginWindow());
        }

        /** Ends as the application ends: the window goes (keeping the device set-up and its
            place in the settings), then the settings are written. */
        void end()
        {
            notice = nullptr;
            window->pluginHolder->savePluginState();
            window = nullptr;
            EXPECT_TRUE(settings->saveIfNeeded());
        }

        juce::Component* pluginWindow() { return window->getAudioProcessor()->getActiveEditor(); }

        std::unique_ptr<StandaloneSettings> settings;
        std::unique_ptr<juce::StandaloneFilterWindow> window;
        std::unique_ptr<juce::Component> notice;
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
        EXPECT_EQ(start.notice, nullptr);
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

TEST(StandaloneStart, aSettingsFileItCannotReadIsToldOnceInsideThePlugInWindow)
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

        // Shown inside the plug-in window, with no window or event loop of its own: the start
        // has returned with the notice open.
        auto* notice = dynamic_cast<InWindowModal*>(start.notice.get());
        ASSERT_NE(notice, nullptr);
        EXPECT_EQ(notice->getParentComponent(), start.pluginWindow());
        EXPECT_TRUE(notice->isVisible());
        EXPECT_EQ(juce::Desktop::getInstance().getNumComponents(), windowsBefore + 1) << "only the Standalone's window";
        const auto texts = textsIn(*notice);
        EXPECT_TRUE(texts.contains(StandaloneStart::unreadTitle())) << texts;
        EXPECT_TRUE(texts.contains(LoadSave::notCompatibleMessage)) << texts;
        EXPECT_TRUE(texts.contains(keptAs.getFullPathName())) << texts;
        ASSERT_TRUE(pumpMessagesUntil([&] { return notice->isInModalState(); }, 60000));

        ASSERT_NE(buttonIn(*notice, "OK"), nullptr);
        buttonIn(*notice, "OK")->triggerClick();
        ASSERT_TRUE(pumpMessagesUntil([&] { return !notice->isVisible(); }, 60000));
        start.end();
    }

    // The next start reads what the first one wrote, and says nothing.
    Start again;
    EXPECT_FALSE(again.settings->getUnread().has_value());
    EXPECT_EQ(again.notice, nullptr);
    again.end();
}
