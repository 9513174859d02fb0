// The export as the user meets it, behind the system's own progress window: its Cancel button
// pressed after a few patches or after many, with the patch list at its top or scrolled, and the
// application's quit closing it. However the export ends, the tiles on screen, the active patch
// and the host-synced player hold renders of the current settings a pass later: the export leaves
// no patch without the render it had, and the files are those of the patches it reached.

#include "app/ApplicationQuit.h"
#include "app/UserDialogs.h"
#include "support/ChordProgressionSetup.h"
#include "support/FakeFileDialogs.h"
#include "support/FindComponents.h"
#include "support/GeneratorInstance.h"
#include "support/MouseEvents.h"
#include "ui/GeneratorPatchListPage.h"

#include <gtest/gtest.h>

#include <atomic>

using namespace testing_support;

namespace
{
    /** The system's dialogs with a hand on the progress window: when a job reports its progress
        for the `stopAtReport`-th time (the export reports a busy bar first, then the start of each
        patch), the user presses the window's Cancel button, or, with `byQuit`, the application's
        quit begins and closes what is open, as the Standalone's quit does. The job goes on once
        the window has asked it to stop. Notices are noted instead of shown. Installs itself for
        its life; a quit begun by it ends with it. */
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
            const bool finished = system.runWithProgress(
                title, canCancel,
                [&](ProgressTask& window)
                {
                    Watched watched(*this, window);
                    job(watched);
                },
                centreOn);
            ++jobsEnded;
            return finished;
        }

        int stopAtReport = 0;
        bool byQuit = false;
        /** The window's Cancel button was there and was pressed. */
        std::atomic<bool> cancelPressed{false};
        /** The window asked the job to stop after the hand acted. */
        std::atomic<bool> jobAskedToStop{false};
        int jobsEnded = 0;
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

        /** The job's thread: the hand acts on the message thread, and the job waits until the
            window has asked it to stop (no longer than a slow machine needs). */
        void stopFromTheJob(ProgressTask& window)
        {
            juce::MessageManager::callAsync([this] { act(); });
            constexpr double longestWaitMs = 30000.0;
            const auto start = juce::Time::getMillisecondCounterHiRes();
            while (!window.shouldExit() && juce::Time::getMillisecondCounterHiRes() - start < longestWaitMs)
                juce::Thread::sleep(1);
            jobAskedToStop = window.shouldExit();
        }

        /** Message thread, inside the progress window's modal loop. */
        void act()
        {
            if (byQuit)
            {
                ApplicationQuit::begin();
                juce::ModalComponentManager::getInstance()->cancelAllModalComponents();
                return;
            }
            if (auto* window = juce::Component::getCurrentlyModalComponent())
                if (auto* cancel = buttonIn(*window, "Cancel"))
                {
                    cancel->triggerClick();
                    cancelPressed = true;
                }
        }

        UserDialogs& system;
        std::atomic<int> reports{0};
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
