// The Standalone's own choosers of its state ("Save current state..." and "Load a saved state..."
// in its window's Options menu) go by the plug-in's one-chooser rule, as its other choosers do:
// while the desktop's chooser (the real zenity, a program of its own, moved aside as a user drags
// it) is open, the window behind it takes no click and no key. A click on "Load other chords"
// leaves the patch list as it is, Space does not start the transport, and "Export" opens no second
// chooser. Clicks and keys go through the X server (plugin/StandaloneStart, plugin/StandaloneWindow).

#include "app/FileDialogs.h"
#include "generator/GeneratorModel.h"
#include "host/PentaroAudioProcessor.h"
#include "persistence/LoadSave.h"
#include "plugin/StandaloneStart.h"
#include "plugin/StandaloneWindow.h"

#include "support/FakeFileDialogs.h"
#include "support/FakeFirstStartDialog.h"
#include "support/FindComponents.h"
#include "support/MessagePump.h"
#include "support/XTestInput.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <random>
#include <sys/stat.h>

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

    /** Chooses `item` of the window's Options menu: a click on "Options", the item highlighted as
        a screen reader's user moves to it, and Return. */
    void chooseOption(testing_support::XTestInput& input, juce::StandaloneFilterWindow& window,
                      const juce::String& item)
    {
        auto* options = testing_support::buttonIn(window, "Options");
        ASSERT_NE(options, nullptr);
        ASSERT_TRUE(input.click(*options, options->getLocalBounds().getCentre()));
        ASSERT_TRUE(pumpMessagesUntil([] { return juce::Component::getCurrentlyModalComponent() != nullptr; }))
            << "the Options menu opens";
        auto& menu = *juce::Component::getCurrentlyModalComponent();
        auto* found = menuItem(menu, item);
        ASSERT_NE(found, nullptr);
        ASSERT_TRUE(found->getAccessibilityHandler()->getActions().invoke(juce::AccessibilityActionType::focus));
        ASSERT_TRUE(input.press(menu, "Return").handled);
    }

    /** The Standalone's window on the screen with the keyboard's focus, its first-start dialog
        closed and its choosers answered by the test. */
    struct ShownWindow
    {
        testing_support::XTestInput input;
        testing_support::FakeFileDialogs files;
        const testing_support::FakeFirstStartDialog firstStart;
        std::unique_ptr<StandaloneSettings> settings =
            StandaloneStart::openSettings(StandaloneStart::settingsFile("Larkmoor"));
        std::unique_ptr<juce::StandaloneFilterWindow> window = StandaloneStart::makeWindow("Larkmoor", *settings);

        void show()
        {
            ASSERT_EQ(input.unavailable(), "");
            window->setVisible(true);
            ASSERT_TRUE(pumpMessagesUntil([this] { return window->isShowing(); }));
            ASSERT_TRUE(input.focusWindowOf(*window));
        }
    };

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
        ASSERT_NO_FATAL_FAILURE(chooseOption(input, *window, c.item));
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

// The state files are the framework's: the plug-in's state in its binary form, which loads back.
// A write that fails leaves the file as it was and says "Error whilst saving"; a file that is no
// regular file (a named pipe) is not read and says "Error whilst loading".
TEST(StandaloneStateChoosers, aSavedStateIsTheFrameworksFormAndLoadsBack)
{
    ShownWindow shown;
    ASSERT_NO_FATAL_FAILURE(shown.show());
    auto& [input, files, firstStart, settings, window] = shown;
    auto& processor = *window->getAudioProcessor();
    auto& generator = *GeneratorModel::of(dynamic_cast<PentaroAudioProcessor&>(processor).pluginModel);
    const auto stateNow = [&processor]
    {
        juce::MemoryBlock state;
        processor.getStateInformation(state);
        return state;
    };
    const auto home = juce::File::getSpecialLocation(juce::File::userHomeDirectory);
    const auto file = home.getChildFile("song.state");

    const auto first = stateNow();
    generator.setSwing(0.7);
    ASSERT_TRUE(pumpMessagesUntil([&] { return stateNow() != first; }));
    const auto saved = stateNow();
    ASSERT_NO_FATAL_FAILURE(chooseOption(input, *window, "Save current state..."));
    ASSERT_EQ(files.requests.size(), 1u);
    EXPECT_EQ(files.requests[0].title, "Save current state");
    EXPECT_EQ(files.requests[0].mode, FileDialogs::Mode::save);
    EXPECT_TRUE(files.requests[0].warnAboutOverwriting);
    EXPECT_EQ(files.requests[0].window, window.get()) << "the desktop's chooser covers the whole window";
    ASSERT_TRUE(files.chooseFile(file));
    juce::MemoryBlock written;
    ASSERT_TRUE(file.loadFileAsData(written));
    EXPECT_EQ(written, saved);
    EXPECT_EQ(settings->getValue("lastStateFile"), file.getFullPathName());

    generator.setSwing(0.2);
    ASSERT_TRUE(pumpMessagesUntil([&] { return stateNow() != saved; }));
    ASSERT_NO_FATAL_FAILURE(chooseOption(input, *window, "Load a saved state..."));
    ASSERT_EQ(files.requests.size(), 2u);
    EXPECT_EQ(files.requests[1].title, "Load a saved state");
    EXPECT_EQ(files.requests[1].mode, FileDialogs::Mode::open);
    EXPECT_EQ(files.requests[1].startingPoint, file) << "it starts at the last state file";
    ASSERT_TRUE(files.chooseFile(file));
    EXPECT_TRUE(pumpMessagesUntil([&] { return stateNow() == saved; })) << "the saved state is back";

    const auto blocker = home.getChildFile("blocker");
    ASSERT_TRUE(blocker.replaceWithText("a file where a folder is needed"));
    const auto pipe = home.getChildFile("pipe.state");
    ASSERT_EQ(mkfifo(pipe.getFullPathName().toRawUTF8(), 0600), 0);
    const struct
    {
        const char* option;
        juce::File chosen;
        const char* alert;
    } failures[] = {
        {"Save current state...", blocker.getChildFile("song.state"), "Error whilst saving"},
        {"Load a saved state...", pipe, "Error whilst loading"},
    };
    for (const auto& f : failures)
    {
        SCOPED_TRACE(f.option);
        ASSERT_NO_FATAL_FAILURE(chooseOption(input, *window, f.option));
        ASSERT_TRUE(files.chooseFile(f.chosen));
        ASSERT_TRUE(pumpMessagesUntil([] { return juce::Component::getCurrentlyModalComponent() != nullptr; }));
        juce::Component::SafePointer<juce::Component> alert(juce::Component::getCurrentlyModalComponent());
        EXPECT_EQ(alert->getName(), f.alert);
        // Gone, not only dismissed: a window left behind would count in the next test's desktop.
        alert->exitModalState(0);
        ASSERT_TRUE(pumpMessagesUntil([&] { return alert == nullptr; }));
        EXPECT_EQ(stateNow(), saved);
    }
    EXPECT_EQ(blocker.loadFileAsString(), "a file where a folder is needed");

    window->pluginHolder->savePluginState();
    window = nullptr;
}

namespace
{
    /** A chunk of the framework's binary XML form (its header, the text and its closing zero)
        around any text. */
    juce::MemoryBlock binaryXmlChunk(const juce::String& text)
    {
        juce::MemoryBlock chunk;
        juce::MemoryOutputStream out(chunk, false);
        out.writeInt(0x21324356);
        out.writeInt((int) text.getNumBytesAsUTF8() + 1);
        out.write(text.toRawUTF8(), text.getNumBytesAsUTF8() + 1);
        return chunk;
    }
}

// A file that holds no state of this flavour says "Error whilst loading", as a file that cannot be
// read does, and changes nothing: neither the state the models hold nor the state published for
// the host. A state of the flavour still loads, without a word.
TEST(StandaloneStateChoosers, aFileThatHoldsNoStateIsToldAndChangesNothing)
{
    ShownWindow shown;
    ASSERT_NO_FATAL_FAILURE(shown.show());
    auto& [input, files, firstStart, settings, window] = shown;
    auto& processor = dynamic_cast<PentaroAudioProcessor&>(*window->getAudioProcessor());
    auto& generator = *GeneratorModel::of(processor.pluginModel);
    const auto stateNow = [&processor]
    {
        juce::MemoryBlock state;
        processor.getStateInformation(state);
        return state;
    };

    // A change of the settings renders the patches; the first one rendered becomes the active
    // patch, whose name the state holds: until then the state changes by itself.
    generator.setSwing(0.7);
    ASSERT_TRUE(pumpMessagesUntil([&] { return generator.activePatchModel.load() != nullptr; }));
    const auto valid = stateNow();
    generator.setSwing(0.2);
    ASSERT_NE(stateNow(), valid);
    const auto validXml = juce::AudioProcessor::getXmlFromBinary(valid.getData(), (int) valid.getSize());
    ASSERT_NE(validXml, nullptr);
    const auto validText = validXml->toString();

    juce::MemoryBlock randomBytes(4096);
    std::mt19937 random(5);
    for (size_t i = 0; i < randomBytes.getSize(); ++i)
        randomBytes[i] = (char) random();
    auto otherRoot = *validXml;
    otherRoot.setTagName("Song");
    juce::MemoryBlock otherRootChunk;
    juce::AudioProcessor::copyXmlToBinary(otherRoot, otherRootChunk);
    juce::MemoryBlock pageEngineState;
    juce::AudioProcessor::copyXmlToBinary(*juce::parseXML(juce::String("<") + LoadSave::projectNameText +
                                                          "><general currentPageNumber=\"3\"/></" +
                                                          LoadSave::projectNameText + ">"),
                                          pageEngineState);

    const struct
    {
        const char* name;
        juce::MemoryBlock bytes;
        bool holdsAState;
    } cases[] = {
        {"random bytes", randomBytes, false},
        {"an empty file", {}, false},
        {"the framework's header over a state cut in half",
         binaryXmlChunk(validText.substring(0, validText.length() / 2)), false},
        {"the framework's header over another root", otherRootChunk, false},
        {"the page engine's state", pageEngineState, false},
        {"a state of this flavour", valid, true},
    };
    const auto home = juce::File::getSpecialLocation(juce::File::userHomeDirectory);
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // A file of its own each (the framework's replaceWithData removes a file for no bytes).
        const auto file = home.getNonexistentChildFile("chosen", ".state");
        ASSERT_TRUE(file.create());
        ASSERT_TRUE(file.appendData(c.bytes.getData(), c.bytes.getSize()));
        ASSERT_EQ(file.getSize(), (juce::int64) c.bytes.getSize());
        const auto before = stateNow();
        const auto publishedBefore = processor.pluginModel.getPublishedHostState();

        ASSERT_NO_FATAL_FAILURE(chooseOption(input, *window, "Load a saved state..."));
        ASSERT_TRUE(files.chooseFile(file));
        testing_support::pumpPendingMessages();
        auto* alert = dynamic_cast<juce::AlertWindow*>(juce::Component::getCurrentlyModalComponent());
        if (c.holdsAState)
        {
            EXPECT_EQ(alert, nullptr) << "nothing to tell";
            EXPECT_EQ(stateNow(), valid) << "the state loads";
            EXPECT_DOUBLE_EQ(generator.swing, 0.7);
            continue;
        }
        EXPECT_EQ(processor.pluginModel.getPublishedHostState(), publishedBefore) << "the host's state stays";
        EXPECT_EQ(stateNow(), before) << "the state stays";
        EXPECT_DOUBLE_EQ(generator.swing, 0.2);
        EXPECT_NE(alert, nullptr) << "the user is told";
        if (alert == nullptr)
            continue;
        // Its title and text, as a screen reader reads them.
        EXPECT_EQ(alert->getDescription(), "Error whilst loading. Couldn't read from the specified file!");
        juce::Component::SafePointer<juce::Component> dismissed(alert);
        alert->exitModalState(0);
        ASSERT_TRUE(pumpMessagesUntil([&] { return dismissed == nullptr; }));
    }

    window->pluginHolder->savePluginState();
    window = nullptr;
}
