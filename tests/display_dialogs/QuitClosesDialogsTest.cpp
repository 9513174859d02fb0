// The application's quit closes whatever dialog is open, as the Standalone does it: it begins the
// quit, then closes every modal component. A question it closes is no answer (a user who dismisses
// it answers with its last button), a chooser it closes leads nowhere, and once it has begun no
// dialog opens at all.

#include "app/ApplicationQuit.h"
#include "app/FileDialogs.h"
#include "app/InWindowModal.h"
#include "app/UserDialogs.h"

#include "support/CaseInItsOwnProcess.h"
#include "support/FindComponents.h"
#include "support/MessagePump.h"

#include <gtest/gtest.h>

#include <atomic>
#include <iostream>
#include <optional>
#include <string>
#include <thread>

using testing_support::pumpMessagesUntil;

namespace
{
    /** Acts when a modal dialog shows: either as the Standalone's quit (begins the quit and
        closes every dialog) or as a user who dismisses it (Escape in a question; any other dialog
        is closed without a choice). Notes what showed. */
    class WhenADialogShows : private juce::Timer
    {
    public:
        enum class Act
        {
            quit,
            dismiss
        };

        explicit WhenADialogShows(Act actToTake) : act(actToTake) { startTimer(10); }
        ~WhenADialogShows() override { ApplicationQuit::endForTesting(); }

        juce::StringArray shown;

    private:
        void timerCallback() override
        {
            auto* modal = juce::Component::getCurrentlyModalComponent();
            if (modal == nullptr || modal == handled)
                return;
            handled = modal;
            auto* inWindow = dynamic_cast<InWindowModal*>(modal);
            auto* title =
                inWindow != nullptr ? testing_support::componentIn<juce::Label>(inWindow->getContent()) : nullptr;
            shown.add(title != nullptr ? title->getText() : modal->getName());
            if (act == Act::quit)
            {
                ApplicationQuit::begin();
                juce::ModalComponentManager::getInstance()->cancelAllModalComponents();
            }
            else if (dynamic_cast<juce::AlertWindow*>(modal) != nullptr || inWindow != nullptr)
            {
                modal->keyPressed(juce::KeyPress(juce::KeyPress::escapeKey));
            }
            else
            {
                modal->exitModalState(0);
            }
        }

        Act act;
        juce::Component* handled = nullptr;
    };

    struct WindowOnScreen : juce::Component
    {
        WindowOnScreen()
        {
            setSize(700, 500);
            addToDesktop(0);
            setVisible(true);
        }
    };

    FileDialogs::Request overwriteRequest()
    {
        FileDialogs::Request request;
        request.title = "Overwrite file";
        request.startingPoint = juce::File::getSpecialLocation(juce::File::tempDirectory).getChildFile("a.pge");
        request.filePatterns = "*.pge";
        request.mode = FileDialogs::Mode::save;
        request.useNativeDialog = false;
        return request;
    }
}

TEST(QuitClosesDialogs, aQuestionTheQuitClosesIsNoAnswerWhileAUserWhoDismissesItGivesTheLastButton)
{
    const struct
    {
        const char* what;
        juce::StringArray buttons;
        WhenADialogShows::Act act;
        int answer;
    } cases[] = {
        {"two buttons, dismissed", {"Yes", "No"}, WhenADialogShows::Act::dismiss, 1},
        {"two buttons, the quit", {"Yes", "No"}, WhenADialogShows::Act::quit, UserDialogs::closedByQuit},
        {"three buttons, dismissed", {"Always", "Never", "Ask"}, WhenADialogShows::Act::dismiss, 2},
        {"three buttons, the quit", {"Always", "Never", "Ask"}, WhenADialogShows::Act::quit, UserDialogs::closedByQuit},
    };
    WindowOnScreen window;
    for (const bool waiting : {true, false})
        for (const auto& c : cases)
        {
            SCOPED_TRACE(juce::String(waiting ? "waited for, " : "answered later, ") + c.what);
            WhenADialogShows acting(c.act);
            std::optional<int> answer;
            if (waiting)
                answer = UserDialogs::get().askQuestion(UserDialogs::Icon::none, "Overwriting files", "What now?",
                                                        c.buttons, &window);
            else
            {
                const auto question =
                    UserDialogs::get().askQuestionAsync(UserDialogs::Icon::none, "Overwriting files", "What now?",
                                                        c.buttons, &window, [&answer](int index) { answer = index; });
                EXPECT_TRUE(pumpMessagesUntil([&answer] { return answer.has_value(); }));
            }
            EXPECT_EQ(answer, std::optional<int>(c.answer));
            EXPECT_EQ(acting.shown, juce::StringArray("Overwriting files"));
        }
}

TEST(QuitClosesDialogs, aChooserTheQuitClosesLeadsNowhere)
{
    WindowOnScreen window;
    for (const bool inTheWindow : {true, false})
    {
        SCOPED_TRACE(inTheWindow ? "the framework's chooser inside the window" : "the framework's chooser on its own");
        auto request = overwriteRequest();
        request.associatedComponent = inTheWindow ? &window : nullptr;
        WhenADialogShows quitting(WhenADialogShows::Act::quit);
        bool calledBack = false;
        auto dialog = FileDialogs::get().launchAsync(request, [&calledBack](const juce::URL&) { calledBack = true; });
        ASSERT_NE(dialog, nullptr);
        ASSERT_TRUE(pumpMessagesUntil([&] { return quitting.shown.size() == 1; }));
        ASSERT_TRUE(pumpMessagesUntil([] { return juce::Component::getCurrentlyModalComponent() == nullptr; }));
        testing_support::pumpPendingMessages();
        EXPECT_FALSE(calledBack);
    }
}

TEST(QuitClosesDialogs, onceTheQuitHasBegunNoDialogOpens)
{
    WindowOnScreen window;
    // Stands in for the user should anything show: it is dismissed, and the test goes on.
    WhenADialogShows user(WhenADialogShows::Act::dismiss);
    ApplicationQuit::begin();
    auto& dialogs = UserDialogs::get();

    EXPECT_EQ(dialogs.askQuestion(UserDialogs::Icon::none, "Saving files", "Save?", {"Yes", "No"}, &window),
              UserDialogs::closedByQuit);
    EXPECT_EQ(dialogs.askQuestion(UserDialogs::Icon::none, "Four", "Which?", {"1", "2", "3", "4"}, &window),
              UserDialogs::closedByQuit);
    std::optional<int> laterAnswer;
    EXPECT_EQ(dialogs.askQuestionAsync(UserDialogs::Icon::none, "Overwriting files", "What now?", {"Yes", "No"},
                                       &window, [&laterAnswer](int answer) { laterAnswer = answer; }),
              nullptr);
    EXPECT_EQ(laterAnswer, std::optional<int>(UserDialogs::closedByQuit)) << "answered at once";

    dialogs.showNotice(UserDialogs::Icon::none, "Success!", "Written.");
    EXPECT_EQ(juce::Component::getCurrentlyModalComponent(), nullptr) << "no notice shows";

    bool jobRan = false;
    EXPECT_FALSE(dialogs.runWithProgress(
        "Importing", true, [&jobRan](ProgressTask&) { jobRan = true; }, &window));
    EXPECT_FALSE(jobRan);

    std::optional<int> inWindowAnswer;
    const auto inWindow =
        dialogs.askQuestionInWindow(UserDialogs::Icon::none, "Welcome", "Hello", {"Watch it", "Later"}, &window,
                                    [&inWindowAnswer](int answer) { inWindowAnswer = answer; });
    EXPECT_EQ(inWindow, nullptr);
    EXPECT_EQ(inWindowAnswer, std::optional<int>(1)) << "dismissed at once";

    bool calledBack = false;
    const auto dialog =
        FileDialogs::get().launchAsync(overwriteRequest(), [&calledBack](const juce::URL&) { calledBack = true; });
    EXPECT_EQ(dialog, nullptr) << "no chooser opens";
    testing_support::pumpPendingMessages();
    EXPECT_FALSE(calledBack);
    EXPECT_EQ(juce::Component::getCurrentlyModalComponent(), nullptr);

    EXPECT_TRUE(user.shown.isEmpty()) << user.shown.joinIntoString(", ");
}

TEST(QuitClosesDialogs, aJobBehindAPanelInTheWindowIsAskedToStopOnceTheQuitBegins)
{
    // The jobs the plug-in runs by itself as its window opens (the factory content, the first
    // listing of the presets) show a panel that only their end closes, and the window waits for
    // them as it goes at the quit's end.
    WindowOnScreen window;
    std::atomic<bool> running{false}, askedToStop{false};
    bool finished = false;
    auto job = UserDialogs::get().startWithProgress(
        "Updating preset database...",
        [&running, &askedToStop](ProgressTask& task)
        {
            running = true;
            // A job nobody asks to stop ends by itself, later than any quit may take.
            const auto end = juce::Time::getMillisecondCounter() + 10000;
            while (juce::Time::getMillisecondCounter() < end)
            {
                if (task.shouldExit())
                {
                    askedToStop = true;
                    return;
                }
                juce::Thread::sleep(5);
            }
        },
        &window, [&finished] { finished = true; });
    ASSERT_NE(job, nullptr);
    ASSERT_TRUE(pumpMessagesUntil([&running] { return running.load(); }));

    // The Standalone's quit: it begins, then closes whatever is modal.
    struct QuitForThisTest
    {
        QuitForThisTest() { ApplicationQuit::begin(); }
        ~QuitForThisTest() { ApplicationQuit::endForTesting(); }
    } quit;
    juce::ModalComponentManager::getInstance()->cancelAllModalComponents();

    EXPECT_TRUE(pumpMessagesUntil([&finished] { return finished; }));
    EXPECT_TRUE(askedToStop.load()) << "the job ran to its own end";
}

TEST(QuitClosesDialogs, theQuitsEndLeavesAnUnseenJobThatHasNotEndedButNeverOneBehindAPanel)
{
    // The Standalone's quit, once its settings are written, ends the process without the jobs
    // whose work it discards (the unseen scans of the presets; a build that counts leaks waits a
    // moment for them). A job behind a panel writes the user's folders: it is never left, the end
    // waits for it.
    WindowOnScreen window;
    juce::WaitableEvent endUnseen, endBehindPanel;
    std::atomic<int> running{0};
    // Each job runs until it is let end.
    const auto runUntil = [&running](juce::WaitableEvent& end)
    {
        return [&running, &end](ProgressTask&)
        {
            ++running;
            end.wait(60000);
        };
    };
    auto unseen = UserDialogs::get().startInBackground(runUntil(endUnseen), {});
    auto behindPanel = UserDialogs::get().startWithProgress("Installing...", runUntil(endBehindPanel), &window, {});
    ASSERT_NE(unseen, nullptr);
    ASSERT_NE(behindPanel, nullptr);
    ASSERT_TRUE(pumpMessagesUntil([&running] { return running.load() == 2; }));

    EXPECT_FALSE(ApplicationQuit::discardedJobsEndWithin(0)) << "the unseen job runs";
    endUnseen.signal();
    const auto waitStart = juce::Time::getMillisecondCounterHiRes();
    EXPECT_TRUE(ApplicationQuit::discardedJobsEndWithin(60000));
    // Its end, not the time-out, ends the wait (normally within a millisecond).
    const auto waitedMs = juce::Time::getMillisecondCounterHiRes() - waitStart;
    std::cout << "the wait for the unseen job ended " << waitedMs << " ms after the job was let end\n";
    EXPECT_LT(waitedMs, 5000.0);
    EXPECT_TRUE(ApplicationQuit::discardedJobsEndWithin(0)) << "the job behind the panel runs, and is not waited for";

    // The end of the quit waits for the job behind the panel, however long it takes.
    std::atomic<bool> keptEnded{false};
    std::thread quitsEnd(
        [&keptEnded]
        {
            ApplicationQuit::keptJobsEnd();
            keptEnded = true;
        });
    testing_support::pumpPendingMessages(100);
    EXPECT_FALSE(keptEnded.load()) << "the wait ended while the job behind the panel ran";
    endBehindPanel.signal();
    quitsEnd.join();
    EXPECT_TRUE(keptEnded.load());
    unseen.reset();
    behindPanel.reset();
}

namespace
{
    /** How long a progress window's wait may take to return once the application's message loop
        has been asked to end, on two busy cores: a few milliseconds are normal; one that waits for
        the window's own end never returns (no message is dispatched any more). */
    constexpr int progressEndBoundMs = 2000;

    /** In a process of its own (the framework's loop, once asked to end, dispatches nothing
        more): a job behind the progress window, which returns at once when `jobReturnsAtOnce`
        and otherwise runs until asked to stop; 30 ms after the window showed, the Standalone's
        quit begins and closes the window, and a further request (a second signal, the window's
        close) asks the message loop to end before the window's own end has come. Ends the
        process with 0 when the wait returned within the bound, the job stopped and the quit
        counted as a cancel; else with 1. */
    [[noreturn]] void endTheLoopAsAProgressWindowEnds(bool jobReturnsAtOnce)
    {
        WindowOnScreen window;
        std::atomic<bool> stopped{false};
        double askedAt = 0.0;
        struct EndingQuit final : juce::Timer
        {
            double& askedAt;
            explicit EndingQuit(double& asked) : askedAt(asked) { startTimer(30); }
            void timerCallback() override
            {
                stopTimer();
                ApplicationQuit::begin();
                juce::ModalComponentManager::getInstance()->cancelAllModalComponents();
                askedAt = juce::Time::getMillisecondCounterHiRes();
                juce::JUCEApplicationBase::quit();
                testing_support::endTheCaseAfter(progressEndBoundMs, "the wait still ran " +
                                                                         std::to_string(progressEndBoundMs) +
                                                                         " ms after the loop was asked to end");
            }
        } quit(askedAt);
        const bool finished = UserDialogs::get().runWithProgress(
            "Generating new content...", true,
            [&stopped, jobReturnsAtOnce](ProgressTask& task)
            {
                while (!jobReturnsAtOnce && !task.shouldExit())
                    juce::Thread::sleep(2);
                stopped = !jobReturnsAtOnce;
            },
            &window);
        testing_support::endTheCase(!finished && stopped == !jobReturnsAtOnce,
                                    "the wait returned " +
                                        juce::String(juce::Time::getMillisecondCounterHiRes() - askedAt, 1) +
                                        " ms after the loop was asked to end");
    }
}

TEST(QuitClosesDialogs, aProgressWindowsWaitReturnsOnceTheMessageLoopIsAskedToEndBeforeTheWindowsEnd)
{
    for (const bool jobReturnsAtOnce : {false, true})
    {
        const char* what = jobReturnsAtOnce ? "the job had returned" : "the job ran";
        SCOPED_TRACE(what);
        testing_support::runInAProcessOfItsOwn([&] { endTheLoopAsAProgressWindowEnds(jobReturnsAtOnce); },
                                               "the wait returned", what, progressEndBoundMs);
    }
}
