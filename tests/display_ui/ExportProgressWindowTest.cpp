// The export as the user meets it, behind the system's own progress window: its Cancel button
// pressed after a few patches or after many, with the patch list at its top or scrolled, and the
// application's quit closing it. However the export ends, the tiles on screen, the active patch
// and the host-synced player hold renders of the current settings a pass later: the export leaves
// no patch without the render it had, and the files are those of the patches it reached. The
// quit's last step, the end of the application's message loop, ends it at whatever moment of the
// window's end it comes.

#include "app/ApplicationQuit.h"
#include "app/UserDialogs.h"
#include "plugin/StandaloneQuitSignals.h"
#include "support/CaseInItsOwnProcess.h"
#include "support/ChordProgressionSetup.h"
#include "support/FakeFileDialogs.h"
#include "support/FindComponents.h"
#include "support/GeneratorInstance.h"
#include "support/MouseEvents.h"
#include "ui/GeneratorPatchListPage.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <memory>
#include <string>

using namespace testing_support;

namespace
{
    /** The system's dialogs with a hand on the progress window: when a job reports its progress
        for the `stopAtReport`-th time (the export reports a busy bar first, then the start of each
        patch), the user presses the window's Cancel button, or, with `byQuit`, the application's
        quit begins and closes what is open, as the Standalone's quit does. The job goes on once
        the window has asked it to stop. With `loopEnd`, the quit then asks the application's
        message loop to end (`endTheLoop`, its last step) at that moment of the window's end.
        Notices are noted instead of shown. Installs itself for its life; a quit begun by it ends
        with it. */
    class ProgressWindowHand : public UserDialogs
    {
    public:
        ProgressWindowHand() : system(UserDialogs::get()) { UserDialogs::setForTesting(this); }
        ~ProgressWindowHand() override
        {
            UserDialogs::setForTesting(nullptr);
            ApplicationQuit::endForTesting();
        }

        void showNotice(Icon, const juce::String&, const juce::String& message, const juce::String&,
                        juce::Component*) override
        {
            notices.add(message);
        }

        int askQuestion(Icon icon, const juce::String& title, const juce::String& message,
                        const juce::StringArray& buttons, juce::Component* associatedComponent) override
        {
            return system.askQuestion(icon, title, message, buttons, associatedComponent);
        }

        bool runWithProgress(const juce::String& title, bool canCancel, const std::function<void(ProgressTask&)>& job,
                             juce::Component* centreOn) override
        {
            reports = 0;
            lastJobFinished = system.runWithProgress(
                title, canCancel,
                [&](ProgressTask& window)
                {
                    jobThread = juce::Thread::getCurrentThread();
                    Watched watched(*this, window);
                    job(watched);
                    if (loopEnd == LoopEnd::asTheJobHasReturned)
                        endTheLoopAsTheJobReturns();
                },
                centreOn);
            jobThread = nullptr; // ended with the window
            ++jobsEnded;
            // Asked in the message after the export's, which the same round of the loop dispatches:
            // a round whose message ran the window's loop, after which the framework's loop does
            // not look for its end unless something wakes it.
            if (loopEnd == LoopEnd::afterTheWindowEnded)
                juce::MessageManager::callAsync([this] { askTheLoopToEnd(); });
            return lastJobFinished;
        }

        /** The moment of the progress window's end at which the quit asks the application's
            message loop to end. */
        enum class LoopEnd
        {
            never,
            /** As the quit closes the window, while the job still runs. */
            whileTheJobRuns,
            /** Once the job has returned, before the window's timer ends the window: the quit
                closes the window then. */
            asTheJobHasReturned,
            /** Once the window has ended and its wait has returned. */
            afterTheWindowEnded
        };

        int stopAtReport = 0;
        bool byQuit = false;
        LoopEnd loopEnd = LoopEnd::never;
        /** The quit's last step. Message thread. */
        std::function<void()> endTheLoop;
        /** What held as the loop was asked to end (message thread). */
        bool jobRanAtTheEnd = false;
        bool windowShowedAtTheEnd = false;
        /** The window's Cancel button was there and was pressed. */
        std::atomic<bool> cancelPressed{false};
        /** The window asked the job to stop after the hand acted. */
        std::atomic<bool> jobAskedToStop{false};
        int jobsEnded = 0;
        /** The last job's wait counted it as run to its end. */
        bool lastJobFinished = false;
        juce::StringArray notices;

    private:
        /** The window as the job sees it, watched. */
        class Watched final : public ProgressTask
        {
        public:
            Watched(ProgressWindowHand& handToUse, ProgressTask& windowToWatch) : hand(handToUse), window(windowToWatch)
            {
            }

            void setProgress(double progress) override
            {
                window.setProgress(progress);
                if (++hand.reports == hand.stopAtReport)
                    hand.stopFromTheJob(window);
            }
            void setStatusMessage(const juce::String& message) override { window.setStatusMessage(message); }
            bool shouldExit() const override { return window.shouldExit(); }

        private:
            ProgressWindowHand& hand;
            ProgressTask& window;
        };

        /** How long the job waits for the message thread: more than a slow machine needs. */
        static constexpr double longestWaitMs = 30000.0;

        /** Waits, sleeping, until `done` answers true or `longestWaitMs` have passed. */
        static void waitUntil(const std::function<bool()>& done)
        {
            const auto start = juce::Time::getMillisecondCounterHiRes();
            while (!done() && juce::Time::getMillisecondCounterHiRes() - start < longestWaitMs)
                juce::Thread::sleep(1);
        }

        /** The job's thread: the hand acts on the message thread, and the job waits until the
            hand has acted and the window has asked it to stop. */
        void stopFromTheJob(ProgressTask& window)
        {
            juce::MessageManager::callAsync([this] { act(); });
            waitUntil([&] { return acted.load() && window.shouldExit(); });
            jobAskedToStop = window.shouldExit();
        }

        /** Message thread, inside the progress window's modal loop. */
        void act()
        {
            if (byQuit)
            {
                ApplicationQuit::begin();
                if (loopEnd != LoopEnd::asTheJobHasReturned)
                    juce::ModalComponentManager::getInstance()->cancelAllModalComponents();
                if (loopEnd == LoopEnd::whileTheJobRuns)
                    askTheLoopToEnd();
            }
            else if (auto* window = juce::Component::getCurrentlyModalComponent())
            {
                if (auto* cancel = buttonIn(*window, "Cancel"))
                {
                    cancel->triggerClick();
                    cancelPressed = true;
                }
            }
            acted = true;
        }

        /** The job's thread, as the job returns: the request reaches the message thread while
            the job still runs and holds it until the job's thread has ended, so that the window's
            timer, which ends the window once the job's thread has ended, cannot come between. */
        void endTheLoopAsTheJobReturns()
        {
            auto held = std::make_shared<std::atomic<bool>>(false);
            juce::MessageManager::callAsync(
                [this, held]
                {
                    *held = true;
                    waitUntil([this] { return !jobThread.load()->isThreadRunning(); });
                    juce::ModalComponentManager::getInstance()->cancelAllModalComponents();
                    askTheLoopToEnd();
                });
            waitUntil([&held] { return held->load(); });
        }

        /** Message thread. */
        void askTheLoopToEnd()
        {
            auto* thread = jobThread.load();
            jobRanAtTheEnd = thread != nullptr && thread->isThreadRunning();
            windowShowedAtTheEnd = aProgressWindowShows();
            endTheLoop();
        }

        /** A window of the framework's alert windows, which the progress window is, is on screen. */
        static bool aProgressWindowShows()
        {
            auto& desktop = juce::Desktop::getInstance();
            for (int i = 0; i < desktop.getNumComponents(); ++i)
                if (auto* window = dynamic_cast<juce::AlertWindow*>(desktop.getComponent(i)))
                    if (window->isVisible())
                        return true;
            return false;
        }

        UserDialogs& system;
        std::atomic<int> reports{0};
        std::atomic<bool> acted{false};
        std::atomic<juce::Thread*> jobThread{nullptr};
    };
}

TEST(ExportProgressWindow, howeverTheExportEndsTheTilesTheActivePatchAndThePlayerHoldCurrentRenders)
{
    const struct
    {
        const char* what;
        int scrolledToRow;
        /** The patches the export renders before Cancel is pressed or the quit begins (0: all). */
        int stoppedAfter;
        bool byQuit;
        /** The user clicks the active patch's tile once the export has ended. */
        bool clickTheActiveTileAfter;
    } cases[] = {
        {"finished", 0, 0, false, false},
        {"Cancel after 3 patches, the list at its top", 0, 3, false, false},
        {"Cancel after 3 patches, the list at its top, then a click on the active tile", 0, 3, false, true},
        {"Cancel after 100 patches, the list scrolled to them", 98, 100, false, false},
        {"the application's quit after 3 patches", 0, 3, true, false},
    };

    const auto folder = juce::File::getSpecialLocation(juce::File::tempDirectory).getChildFile("exported");
    PentaroAudioProcessor reopened;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        folder.deleteRecursively();
        ASSERT_TRUE(folder.createDirectory());
        ProgressWindowHand hand;
        hand.byQuit = c.byQuit;
        hand.stopAtReport = c.stoppedAfter > 0 ? c.stoppedAfter + 2 : 0;
        FakeFileDialogs fileDialogs;
        GeneratorInstance instance;
        instance.generator.loadChordProgressionFromDataString(twoChordsText, true);
        instance.settle();
        ASSERT_EQ(instance.generator.currentPageIndex, GeneratorModel::pagePatches);
        const int available = instance.generator.getAvailablePatchModels().size();
        ASSERT_GT(available, c.stoppedAfter + 10);

        // The lowest tile on screen is chosen: the export, in library order, reaches it last.
        instance.view.setViewPosition(0, c.scrolledToRow * GeneratorPatchListPage::rowPitch);
        instance.settle();
        const auto tiles = tilesOnScreen(instance.view);
        ASSERT_GE(tiles.size(), 4u);
        auto* activeTile = tiles.back();
        activeTile->mouseDown(mouseEventAt(*activeTile, 20, 20));
        instance.settle();
        ASSERT_EQ(instance.generator.activePatchModel.load(), activeTile->patchModel);
        ASSERT_TRUE(activeTile->patchModel->isDataGenerated.load());

        buttonIn(instance.view, "Export")->triggerClick();
        ASSERT_TRUE(pumpMessagesUntil([&] { return fileDialogs.isOpen(); }));
        ASSERT_TRUE(fileDialogs.chooseFile(folder));
        ASSERT_TRUE(pumpMessagesUntil([&] { return hand.jobsEnded == 1; }));
        if (c.stoppedAfter > 0)
        {
            EXPECT_TRUE(hand.cancelPressed.load() || c.byQuit) << "the window's Cancel button";
            EXPECT_TRUE(hand.jobAskedToStop.load());
        }
        EXPECT_EQ(folder.getNumberOfChildFiles(juce::File::findFiles), c.stoppedAfter > 0 ? c.stoppedAfter : available);
        EXPECT_TRUE(hand.notices.isEmpty()) << hand.notices.joinIntoString("\n");

        if (c.clickTheActiveTileAfter)
            activeTile->mouseDown(mouseEventAt(*activeTile, 20, 20));
        instance.settle();
        EXPECT_EQ(instance.generator.activePatchModel.load(), activeTile->patchModel);
        expectOneState(instance, reopened);
    }
    folder.deleteRecursively();
}

namespace
{
    /** How long the application's message loop may take to end once the quit has asked it to,
        the progress window's wait included, on two busy cores: a few milliseconds are normal. A
        wait for the window's timer, or a loop left asleep after a round that ran the window's
        loop, never ends (no message is dispatched any more). */
    constexpr int loopEndBoundMs = 2000;

    /** The patches the export renders before the quit begins. */
    constexpr int patchesBeforeTheQuit = 3;

    /** In a process of its own (the framework's loop, once asked to end, dispatches nothing more):
        the export from the patch list, run by the application's own message loop, behind the
        progress window; once it has rendered `patchesBeforeTheQuit` patches the Standalone's
        quit begins and closes the window, and asks the loop to end (through the quit signals, as
        its last step does) at the moment `when`. Ends the process with 0 when the loop ended
        within the bound, the moment held as the loop was asked to end (`jobRuns`,
        `windowShows`) and the export stopped as a stopped export does: its wait counted it as
        not finished and the files are those of the patches it reached, with no notice; else
        with 1. */
    [[noreturn]] void exportUntilTheQuitEndsTheLoop(ProgressWindowHand::LoopEnd when, bool jobRuns, bool windowShows)
    {
        StandaloneQuitSignals quitSignals([] {});
        const auto folder = juce::File::getSpecialLocation(juce::File::tempDirectory).getChildFile("exported");
        folder.deleteRecursively();
        folder.createDirectory();
        ProgressWindowHand hand;
        hand.byQuit = true;
        hand.stopAtReport = patchesBeforeTheQuit + 2;
        hand.loopEnd = when;
        double askedAt = 0.0;
        hand.endTheLoop = [&]
        {
            askedAt = juce::Time::getMillisecondCounterHiRes();
            endTheCaseAfter(loopEndBoundMs, "the message loop still ran " + std::to_string(loopEndBoundMs) +
                                                " ms after it was asked to end");
            quitSignals.endMessageLoop();
        };
        FakeFileDialogs fileDialogs;
        GeneratorInstance instance;
        instance.generator.loadChordProgressionFromDataString(twoChordsText, true);
        instance.settle();
        const int available = instance.generator.getAvailablePatchModels().size();

        buttonIn(instance.view, "Export")->triggerClick();
        if (!pumpMessagesUntil([&] { return fileDialogs.isOpen(); }) || !fileDialogs.chooseFile(folder))
            endTheCase(false, "the export's folder chooser did not open");
        // The export begins from a message of its own: the application's loop dispatches it.
        juce::MessageManager::getInstance()->runDispatchLoop();
        const double endedAt = juce::Time::getMillisecondCounterHiRes();

        juce::StringArray faults;
        if (testing::Test::HasFailure() || available <= patchesBeforeTheQuit)
            faults.add("the patch list was not set up");
        if (hand.jobRanAtTheEnd != jobRuns || hand.windowShowedAtTheEnd != windowShows)
            faults.add(juce::String("the loop was asked to end as the job ") +
                       (hand.jobRanAtTheEnd ? "ran" : "had returned") + " and the window " +
                       (hand.windowShowedAtTheEnd ? "showed" : "had ended"));
        if (hand.jobsEnded != 1 || hand.lastJobFinished || !hand.jobAskedToStop.load())
            faults.add("the export was not stopped by the quit");
        const int files = folder.getNumberOfChildFiles(juce::File::findFiles);
        if (files != patchesBeforeTheQuit)
            faults.add(juce::String(files) + " files, for " + juce::String(patchesBeforeTheQuit) + " patches reached");
        if (!hand.notices.isEmpty())
            faults.add("notices: " + hand.notices.joinIntoString("; "));
        endTheCase(faults.isEmpty(), "the message loop ended " + juce::String(endedAt - askedAt, 1) +
                                         " ms after it was asked to end" +
                                         (faults.isEmpty() ? "" : "; " + faults.joinIntoString("; ")));
    }
}

TEST(ExportProgressWindow, theQuitEndsTheMessageLoopAtEachMomentOfTheWindowsEndAndTheExportStops)
{
    using LoopEnd = ProgressWindowHand::LoopEnd;
    const struct
    {
        const char* what;
        LoopEnd when;
        /** What holds as the loop is asked to end. */
        bool jobRuns;
        bool windowShows;
    } moments[] = {
        {"while the job runs", LoopEnd::whileTheJobRuns, true, true},
        {"as the job has returned, before the window's timer ends the window", LoopEnd::asTheJobHasReturned, false,
         true},
        {"after the window has ended", LoopEnd::afterTheWindowEnded, false, false},
    };
    for (const auto& moment : moments)
    {
        SCOPED_TRACE(moment.what);
        runInAProcessOfItsOwn([&] { exportUntilTheQuitEndsTheLoop(moment.when, moment.jobRuns, moment.windowShows); },
                              "the message loop ended", moment.what, loopEndBoundMs);
    }
}
