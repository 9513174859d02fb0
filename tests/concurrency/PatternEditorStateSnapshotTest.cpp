// A host saves its project on a thread of its own while the user opens and closes the pattern
// editor on the message thread: every save gets a whole state, the one frozen at opening while the
// editor is open, and no snapshot is freed under the reader (ThreadSanitizer and AddressSanitizer
// builds report it).

#include "app/PluginModel.h"
#include "editing/PatternPageComponent.h"
#include "persistence/LoadSave.h"
#include "support/FakeFirstStartDialog.h"
#include "support/FakeUserDialogs.h"
#include "support/MessagePump.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

TEST(PatternEditorStateSnapshot, hostSavesDuringOpeningAndClosingGetWholeStates)
{
    constexpr int openings = 40;
    testing_support::FakeUserDialogs dialogs;
    testing_support::FakeFirstStartDialog firstStartDialog;
    PluginModel model;
    PatternPageComponent editor(&model);
    auto* pattern = model.pages[0]->getPatternModels()[0];

    std::atomic<bool> stop{false};
    std::atomic<int> saves{0};
    std::atomic<int> brokenSaves{0};
    std::thread host(
        [&]
        {
            while (!stop.load())
            {
                // What a host's save stores on its own thread: the state the message thread
                // published last.
                const auto state = model.getPublishedHostState();
                if (state == nullptr || state->getNumChildElements() < 2)
                    ++brokenSaves;
                ++saves;
            }
        });

    for (int i = 0; i < openings; ++i)
    {
        editor.holdPageForEditing();
        pattern->setFromPatternString("0|1|2|3");
        editor.showForPattern(pattern, nullptr, "0|1|2|3");
        pattern->setFromPatternString(i % 2 == 0 ? "5|-|#|-" : "0|-|-|-|7");
        testing_support::pumpPendingMessages(2);
        editor.doCancel();
        testing_support::pumpPendingMessages(2);
    }

    stop = true;
    // The message loop keeps running until the host thread is done.
    std::atomic<bool> joined{false};
    std::thread joiner(
        [&]
        {
            host.join();
            joined = true;
        });
    testing_support::pumpMessagesUntil([&] { return joined.load(); });
    joiner.join();

    EXPECT_GT(saves.load(), 0);
    EXPECT_EQ(brokenSaves.load(), 0);
    EXPECT_FALSE(model.loadSave->hasStateSnapshot());
}
