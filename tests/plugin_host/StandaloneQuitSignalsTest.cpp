// The signals of a logout or shutdown reach the Standalone application as a request to quit on its
// message thread, and get their handling back when it no longer takes them.

#include "plugin/StandaloneQuitSignals.h"

#include "tests/support/MessagePump.h"

#include <gtest/gtest.h>

TEST(StandaloneQuitSignals, eachSignalIsARequestToQuitOnTheMessageThreadAndGetsItsHandlingBackAfterwards)
{
    for (const int signal : StandaloneQuitSignals::signals)
    {
        SCOPED_TRACE(strsignal(signal));
        struct sigaction before = {};
        ASSERT_EQ(sigaction(signal, nullptr, &before), 0);
        // Taken twice in turn: the second object takes the signals again after the first gave them back.
        for (int round = 0; round < 2; ++round)
        {
            int requests = 0;
            bool onMessageThread = true;
            {
                StandaloneQuitSignals taken(
                    [&]
                    {
                        ++requests;
                        onMessageThread = onMessageThread && juce::MessageManager::existsAndIsCurrentThread();
                    });
                ASSERT_TRUE(taken.isTakingSignals());
                ASSERT_EQ(raise(signal), 0) << "the process goes on";
                EXPECT_EQ(requests, 0) << "asked from the message loop, never from inside the handler";
                EXPECT_TRUE(testing_support::pumpMessagesUntil([&] { return requests > 0; }));
                EXPECT_TRUE(onMessageThread);

                // A second signal asks again.
                ASSERT_EQ(raise(signal), 0);
                EXPECT_TRUE(testing_support::pumpMessagesUntil([&] { return requests > 1; }));
            }
            struct sigaction after = {};
            ASSERT_EQ(sigaction(signal, nullptr, &after), 0);
            EXPECT_EQ(after.sa_handler, before.sa_handler) << "the handling from before is back";
        }
    }
}
