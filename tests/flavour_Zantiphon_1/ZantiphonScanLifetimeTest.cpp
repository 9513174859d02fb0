// A host's scan creates an instance on a thread of its own and destroys it at once, while the
// plug-in's message thread goes on delivering what the instance posted while it was being built.

#include "host/PentaroAudioProcessor.h"
#include "subprojects/SubProjectFactory.h"
#include "subprojects/SubProjectZantiphon.h"

#include "support/MessagePump.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using testing_support::pumpMessagesUntil;
using testing_support::pumpPendingMessages;

TEST(ZantiphonScanLifetime, InstancesBuiltAndDestroyedOnAHostThreadWhileMessagesArriveLeaveNothingBehind)
{
    PluginModel::subProjectFactory = SubProjectFactory::create;
    constexpr int instances = 4;
    std::atomic<int> done{0};
    std::atomic<bool> everyOneHadItsSubProject{true};
    std::thread scanner(
        [&]
        {
            for (int i = 0; i < instances; ++i)
            {
                auto processor = std::make_unique<PentaroAudioProcessor>();
                if (dynamic_cast<SubProjectZantiphon*>(processor->pluginModel.subProject.get()) == nullptr)
                    everyOneHadItsSubProject = false;
                processor.reset();
                ++done;
            }
        });
    // The message loop runs all the while, as the plug-in's own message thread does.
    EXPECT_TRUE(pumpMessagesUntil([&] { return done.load() == instances; }, 120000));
    scanner.join();
    pumpPendingMessages(300);
    EXPECT_TRUE(everyOneHadItsSubProject.load());

    // A later instance still works as usual after the loop ran.
    PentaroAudioProcessor survivor;
    pumpPendingMessages();
    auto* zantiphon = dynamic_cast<SubProjectZantiphon*>(survivor.pluginModel.subProject.get());
    ASSERT_NE(zantiphon, nullptr);
    EXPECT_EQ(zantiphon->chords.pattern.getValue(0), "04s beat");
    PluginModel::subProjectFactory = nullptr;
}
