// Several dialogs over one plug-in window, as a plug-in format's wrapper has them in a host, and as
// the Standalone has them: the host's way of driving the messages (everything pending, until
// nothing is) returns, the keys reach the front-most dialog, and the dialogs are answered in turn,
// the last shown first.

#include "app/InWindowModal.h"
#include "app/UserDialogs.h"

#include "support/MessagePump.h"
#include "support/XTestInput.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <thread>
#include <vector>

namespace juce
{
    // The framework's dispatch of one message, which a plug-in format's host-driven loop calls
    // until nothing is pending.
    bool dispatchNextMessageOnSystemQueue(bool returnIfNoPendingMessages);
}

namespace
{
    /** Dispatches what is pending, as a host's idle call into a plug-in format's wrapper does,
        until nothing is. The framework's queue hands out messages until it is empty, so a dialog
        that posts the next message as it handles one keeps the call from returning at all, as the
        host's thread would: a watch on a thread of its own ends the process then. A host's call
        here returns within milliseconds. */
    ::testing::AssertionResult hostIdle()
    {
        constexpr int boundMs = 20000;
        std::mutex mutex;
        std::condition_variable returned;
        bool done = false;
        std::thread watch(
            [&]
            {
                std::unique_lock<std::mutex> lock(mutex);
                if (!returned.wait_for(lock, std::chrono::milliseconds(boundMs), [&] { return done; }))
                {
                    std::fprintf(stderr, "The host's idle call never returned: still dispatching after %d ms\n",
                                 boundMs);
                    std::abort();
                }
            });
        const auto start = juce::Time::getMillisecondCounterHiRes();
        int calls = 0;
        while (juce::dispatchNextMessageOnSystemQueue(true))
            ++calls;
        const auto ms = juce::Time::getMillisecondCounterHiRes() - start;
        {
            const std::lock_guard<std::mutex> lock(mutex);
            done = true;
        }
        returned.notify_one();
        watch.join();
        return ::testing::AssertionSuccess() << calls << " dispatches in " << ms << " ms";
    }

    /** The wrapper type the plug-in is loaded as, for the life of this object. */
    struct LoadedAs
    {
        explicit LoadedAs(juce::AudioProcessor::WrapperType type)
        {
            juce::PluginHostType::jucePlugInClientCurrentWrapperType = type;
        }
        ~LoadedAs()
        {
            juce::PluginHostType::jucePlugInClientCurrentWrapperType = juce::AudioProcessor::wrapperType_Undefined;
        }
    };
}

TEST(DialogsOverOneWindow, leaveTheHostsLoopFreeGiveTheKeysToTheFrontMostAndAreAnsweredInTurn)
{
    testing_support::XTestInput input;
    ASSERT_EQ(input.unavailable(), "");
    const struct
    {
        const char* name;
        juce::AudioProcessor::WrapperType type;
    } formats[] = {
        {"VST 2", juce::AudioProcessor::wrapperType_VST},
        {"VST3", juce::AudioProcessor::wrapperType_VST3},
        {"LV2", juce::AudioProcessor::wrapperType_LV2},
        {"the Standalone", juce::AudioProcessor::wrapperType_Standalone},
    };
    const char* const titles[] = {"Welcome!", "Folder listed in part", "Attention"};

    for (const auto& format : formats)
        for (const int count : {2, 3})
        {
            SCOPED_TRACE(juce::String(format.name) + ", " + juce::String(count) + " dialogs");
            const LoadedAs loadedAs(format.type);
            juce::Component window;
            window.setSize(900, 510);
            ASSERT_TRUE(input.showAsFocusedWindow(window));

            std::vector<int> answeredInOrder;
            std::vector<std::unique_ptr<juce::Component>> dialogs;
            for (int i = 0; i < count; ++i)
                dialogs.push_back(UserDialogs::get().askQuestionInWindow(
                    UserDialogs::Icon::none, titles[i], "Answer me.", juce::StringArray("OK"), &window,
                    [&answeredInOrder, i](int) { answeredInOrder.push_back(i); }));
            EXPECT_TRUE(hostIdle());

            for (int front = count - 1; front >= 0; --front)
            {
                SCOPED_TRACE(titles[front]);
                auto* expected = dynamic_cast<InWindowModal*>(dialogs[(size_t) front].get());
                ASSERT_NE(expected, nullptr);
                EXPECT_EQ(InWindowModal::frontMostOver(window), expected) << "the front-most is another";
                const auto escape = input.press(*expected, "Escape");
                ASSERT_TRUE(escape.handled);
                EXPECT_TRUE(escape.reachedReceiver) << "the key went elsewhere than to the front-most dialog";
                EXPECT_TRUE(hostIdle());
                ASSERT_TRUE(testing_support::pumpMessagesUntil(
                    [&] { return (int) answeredInOrder.size() == count - front; }, 10000));
                EXPECT_EQ(answeredInOrder.back(), front) << "another dialog than the front-most answered";
            }
            dialogs.clear();
            EXPECT_TRUE(hostIdle());
            window.removeFromDesktop();
        }
}
