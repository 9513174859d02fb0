// Two instances of the plug-in in one process, as a host with it on two tracks: each instance owns
// its one open chooser. With the desktop's chooser (zenity, a program of its own), the page
// header's "Load" in one window while the other window's chooser is open opens that window's own:
// both are open at once, and each answer loads into the page of the window it was asked from,
// while within one window a second click opens nothing. The framework's own chooser holds the
// input of every window of the process, and shows one at a time: a click in the other window then
// tells the user why nothing opens. The windows are top-level windows of their own, as in a host;
// the clicks go through the X server.

#include "app/FileDialogs.h"
#include "app/PluginModel.h"
#include "editing/PageBorderComponent.h"
#include "persistence/LoadSave.h"
#include "support/FakeFirstStartDialog.h"
#include "support/FakeUserDialogs.h"
#include "support/FindComponents.h"
#include "support/MessagePump.h"
#include "support/StubAudioProcessor.h"
#include "support/XTestInput.h"
#include "ui/PentaroAudioProcessorEditor.h"

#include <gtest/gtest.h>

#include <csignal>
#include <memory>

using testing_support::pumpMessagesUntil;
using testing_support::pumpPendingMessages;

namespace
{
    /** The window at the width its page view is laid out for, low enough for two above each other. */
    constexpr int windowWidth = 1100, windowHeight = 500;
    constexpr int sequencerScreen = 0, presetsScreen = 1;
    const juce::String loadChooserTitle = "Choose a file to open...";
    /** Where the desktop's choosers are moved to, as a user drags them aside: below the screen,
        clear of both windows' buttons. */
    const juce::Point<int> choosersAside{0, 1000};

    /** The desktop's chooser as the framework starts it: the real zenity shows, and each start is
        noted ("<start> <chooser>": the process ids of this stand-in and of the zenity it shows).
        The user's choice for a start is the one the test hands over (`answer`): the stand-in then
        closes the real chooser and prints the choice as zenity prints it. A chooser closed
        otherwise answers as cancelled. */
    class AnsweredZenity
    {
    public:
        AnsweredZenity()
        {
            const juce::File zenity("/usr/bin/zenity");
            if (!zenity.existsAsFile())
                return;
            folder = juce::File::getSpecialLocation(juce::File::userHomeDirectory).getChildFile("desktop");
            folder.createDirectory();
            const auto quoted = "'" + folder.getFullPathName() + "'";
            juce::String text;
            text << "#!/bin/sh\n"
                 << "'" << zenity.getFullPathName() << "' \"$@\" >/dev/null 2>&1 &\n"
                 << "chooser=$!\n"
                 << "echo \"$$ $chooser\" >>" << quoted << "/started\n"
                 << "until [ -e " << quoted << "/answer-$$ ]; do\n"
                 << "  kill -0 $chooser 2>/dev/null || exit 1\n"
                 << "  sleep 0.05\n"
                 << "done\n"
                 << "kill $chooser\n"
                 << "cat " << quoted << "/answer-$$\n";
            const auto script = folder.getChildFile("zenity");
            // A shell reads no carriage return after its interpreter's name.
            if (!script.replaceWithText(text, false, false, "\n") || !script.setExecutePermission(true))
                return;
            // The framework looks for the desktop's chooser once per process, in the PATH.
            const auto path = juce::SystemStats::getEnvironmentVariable("PATH", {});
            if (!path.startsWith(folder.getFullPathName() + ":"))
                setenv("PATH", (folder.getFullPathName() + ":" + path).toRawUTF8(), 1);
            installed = true;
        }

        /** Every real chooser still open goes. */
        ~AnsweredZenity()
        {
            for (const auto& start : started())
                ::kill(start.chooser, SIGTERM);
        }

        bool isInstalled() const { return installed; }

        struct Start
        {
            int standIn;
            int chooser;
        };

        std::vector<Start> started() const
        {
            std::vector<Start> starts;
            juce::StringArray lines;
            lines.addLines(folder.getChildFile("started").loadFileAsString());
            for (const auto& line : lines)
                if (const auto ids = juce::StringArray::fromTokens(line, false); ids.size() == 2)
                    starts.push_back({ids[0].getIntValue(), ids[1].getIntValue()});
            return starts;
        }

        static bool isRunning(int process) { return ::kill(process, 0) == 0; }

        /** The user chooses `file` in the chooser of `start`. */
        bool answer(const Start& start, const juce::File& file) const
        {
            return folder.getChildFile("answer-" + juce::String(start.standIn))
                .replaceWithText(file.getFullPathName(), false, false, "\n");
        }

    private:
        juce::File folder;
        bool installed = false;
    };

    /** A plug-in instance with its window open as a top-level window of its own at `topLeft`. */
    struct Instance
    {
        testing_support::StubAudioProcessor processor;
        std::unique_ptr<PluginModel> model;
        std::unique_ptr<PentaroAudioProcessorEditor> editor;

        /** Opens the window at its own size, its `corner` (0: top left, 1: bottom right) at that
            corner of `screen`. */
        void open(juce::Rectangle<int> screenArea, int corner, int screen)
        {
            model = std::make_unique<PluginModel>();
            model->intVariables.set("uiWidth", windowWidth);
            model->intVariables.set("uiHeight", windowHeight);
            editor = std::make_unique<PentaroAudioProcessorEditor>(processor, *model);
            editor->setTopLeftPosition(corner == 0
                                           ? screenArea.getTopLeft()
                                           : screenArea.getBottomRight() - editor->getLocalBounds().getBottomRight());
            editor->addToDesktop(0);
            editor->setVisible(true);
            model->setMainScreenPage(screen);
        }

        ~Instance()
        {
            editor = nullptr;
            model = nullptr;
        }

        PatternModel& firstPattern() const { return *model->getPatternModelForId(model->pages[0]->patternIDs[0]); }

        /** A page file of the first page, its first pattern set from `patternString`; the page itself
            stays as it is. */
        juce::File pageFile(const juce::String& name, const juce::String& patternString) const
        {
            const auto before = firstPattern().getPatternString();
            firstPattern().setFromPatternString(patternString);
            const auto file = juce::File::getSpecialLocation(juce::File::userHomeDirectory).getChildFile(name);
            file.replaceWithText(model->loadSave->getXmlForPageModel(model->pages[0], 0, false)->toString());
            firstPattern().setFromPatternString(before);
            return file;
        }

        juce::TextButton* shownButton(const juce::String& text) const
        {
            return testing_support::buttonIn(*editor, text, true);
        }

        /** The page header's "Load" (a pattern row has one of its own). */
        juce::TextButton* pageLoad() const
        {
            auto* header = testing_support::componentIn<PageBorderComponent>(*editor);
            return header != nullptr && header->loadButton.isShowing() ? &header->loadButton : nullptr;
        }
    };

    /** Counts the clicks a button takes while it lives. */
    struct ClickCount : juce::Button::Listener
    {
        explicit ClickCount(juce::Button& b) : button(b) { button.addListener(this); }
        ~ClickCount() override { button.removeListener(this); }
        void buttonClicked(juce::Button*) override { ++clicks; }

        juce::Button& button;
        int clicks = 0;
    };

    ::testing::AssertionResult clickOn(testing_support::XTestInput& input, juce::Component* component)
    {
        if (component == nullptr)
            return ::testing::AssertionFailure() << "no such button on the screen";
        return input.click(*component, component->getLocalBounds().getCentre());
    }

    struct TwoInstancesChoosers : ::testing::Test
    {
        testing_support::XTestInput input;
        testing_support::FakeUserDialogs dialogs;
        testing_support::FakeFirstStartDialog firstStart;
        AnsweredZenity zenity;
        Instance first, second;

        void SetUp() override
        {
            ASSERT_EQ(input.unavailable(), "");
            ASSERT_TRUE(zenity.isInstalled()) << "zenity is not installed: scripts/setup.sh installs it";
        }

        void openBoth(int screen)
        {
            const auto area = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay()->totalArea;
            first.open(area, 0, screen);
            second.open(area, 1, screen);
            ASSERT_TRUE(pumpMessagesUntil([&] { return first.editor->isShowing() && second.editor->isShowing(); }));
            // One above the other, neither covers the other: the framework brings a window to the front
            // when a click finds its modal chooser.
            ASSERT_FALSE(first.editor->getScreenBounds().intersects(second.editor->getScreenBounds()));
            pumpPendingMessages();
        }

        void TearDown() override
        {
            juce::ModalComponentManager::getInstance()->cancelAllModalComponents();
            pumpPendingMessages();
        }
    };
}

TEST_F(TwoInstancesChoosers, eachInstanceOpensItsOwnDesktopChooserAndTakesItsOwnAnswer)
{
    ASSERT_NO_FATAL_FAILURE(openBoth(sequencerScreen));
    const juce::String unchanged = first.firstPattern().getPatternString();
    const auto firstsFile = first.pageFile("first.pge", "4|-|4|-|5|-|5|-");
    const auto secondsFile = second.pageFile("second.pge", "7|7|-|-|9|9|-|-");
    ASSERT_TRUE(firstsFile.existsAsFile() && secondsFile.existsAsFile());
    ASSERT_NE(unchanged, "4|-|4|-|5|-|5|-");
    ASSERT_EQ(second.firstPattern().getPatternString(), unchanged);

    ASSERT_TRUE(clickOn(input, first.pageLoad()));
    ASSERT_TRUE(input.moveWindowsTitled(loadChooserTitle, 1, choosersAside)) << "the first window's chooser shows";

    // The other window's "Load", while the first one's chooser is open.
    ASSERT_TRUE(clickOn(input, second.pageLoad()));
    const bool secondOpened = pumpMessagesUntil([&] { return zenity.started().size() == 2; });
    ASSERT_TRUE(secondOpened) << "\"Load\" in the second window opened nothing while the first window's chooser "
                                 "was open";
    ASSERT_TRUE(input.moveWindowsTitled(loadChooserTitle, 2, choosersAside)) << "both choosers show at once";
    const auto starts = zenity.started();
    EXPECT_TRUE(AnsweredZenity::isRunning(starts[0].chooser) && AnsweredZenity::isRunning(starts[1].chooser));

    // Within a window the rule is as it was: while its own chooser is open, a second click reaches
    // nothing there.
    ClickCount loadClicks(*first.pageLoad());
    ASSERT_TRUE(clickOn(input, first.pageLoad()));
    EXPECT_EQ(loadClicks.clicks, 0) << "the first window took a click behind its open chooser";

    // The second window's chooser answered first: each answer loads into its own window's page.
    ASSERT_TRUE(zenity.answer(starts[1], secondsFile));
    EXPECT_TRUE(pumpMessagesUntil([&] { return second.firstPattern().getPatternString() == "7|7|-|-|9|9|-|-"; }))
        << second.firstPattern().getPatternString();
    EXPECT_EQ(first.firstPattern().getPatternString(), unchanged);
    ASSERT_TRUE(zenity.answer(starts[0], firstsFile));
    EXPECT_TRUE(pumpMessagesUntil([&] { return first.firstPattern().getPatternString() == "4|-|4|-|5|-|5|-"; }))
        << first.firstPattern().getPatternString();
    EXPECT_EQ(second.firstPattern().getPatternString(), "7|7|-|-|9|9|-|-");
}

TEST_F(TwoInstancesChoosers, aClickBehindTheFrameworksChooserOfAnotherWindowTellsWhy)
{
    ASSERT_NO_FATAL_FAILURE(openBoth(presetsScreen));
    // The package chooser is the framework's own, shown inside the first window.
    ASSERT_TRUE(clickOn(
        input, &first.editor->getFullScreenComponent().mainScreen.presetsComponent.tagBrowser.addPackageButton));
    ASSERT_TRUE(pumpMessagesUntil(
        [] { return dynamic_cast<juce::FileChooserDialogBox*>(juce::Component::getCurrentlyModalComponent()); }))
        << "the first window's chooser shows";
    auto* frameworksChooser = juce::Component::getCurrentlyModalComponent();

    // A click in its own window is the framework's to answer (its chooser comes to the front).
    ASSERT_TRUE(clickOn(input, first.shownButton("Sequencer")));
    pumpPendingMessages();
    EXPECT_TRUE(dialogs.notices.empty());

    ASSERT_TRUE(clickOn(input, second.shownButton("Sequencer")));
    ASSERT_TRUE(pumpMessagesUntil([&] { return !dialogs.notices.empty(); }))
        << "a click in the second window, held back by the first window's chooser, told nothing";
    ASSERT_EQ(dialogs.notices.size(), 1u);
    const auto& notice = dialogs.notices.front();
    EXPECT_EQ(notice.icon, UserDialogs::Icon::none);
    EXPECT_EQ(notice.title, "Attention");
    EXPECT_EQ(notice.message, FileDialogs::chooserOpenElsewhereMessage());
    EXPECT_EQ(notice.buttons.joinIntoString("|"), "OK");
    EXPECT_EQ(notice.associatedComponent, second.editor.get()) << "shown over the window clicked in";
    EXPECT_EQ(juce::Component::getCurrentlyModalComponent(), frameworksChooser) << "the first chooser stays open";
    EXPECT_TRUE(zenity.started().empty());
}
