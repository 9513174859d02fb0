// The signals of a logout or shutdown reach the Standalone application as a request to quit on its
// message thread, and get their handling back when it no longer takes them.

#include "plugin/StandaloneQuitSignals.h"

#include "tests/support/CaseInItsOwnProcess.h"
#include "tests/support/MessagePump.h"

#include <gtest/gtest.h>

#include <string>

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

namespace
{
    /** How long the framework's top-level loop may take to end after it was asked to, on two busy
        cores: a few milliseconds are normal. Left unwoken it never ends (the loop sleeps until the
        next event, and no message can come any more). */
    constexpr int loopEndBoundMs = 2000;

    /** In a process of its own (the framework's loop, once ended, dispatches nothing more): one
        message runs a nested loop, as a progress window's wait does, and the quit is asked for in
        the same round of the top-level loop. Ends the process with 0 when the top-level loop ended
        within the bound, else with 1. */
    [[noreturn]] void askToEndInTheRoundOfANestedLoop()
    {
        StandaloneQuitSignals taken([] {});
        testing_support::endTheCaseAfter(loopEndBoundMs, "the loop still ran " + std::to_string(loopEndBoundMs) +
                                                             " ms after it was asked to end");
        auto* messages = juce::MessageManager::getInstance();
        double askedAt = 0.0;
        juce::MessageManager::callAsync(
            [&]
            {
                // The nested loop's last look finds nothing, as a progress window's after its end.
                messages->runDispatchLoopUntil(20);
                // Asked in the message after it, which the same round dispatches (the quit's next
                // step on its timer, after the export's progress window).
                juce::MessageManager::callAsync(
                    [&]
                    {
                        askedAt = juce::Time::getMillisecondCounterHiRes();
                        taken.endMessageLoop();
                    });
            });
        messages->runDispatchLoop();
        testing_support::endTheCase(true, "the loop ended " +
                                              juce::String(juce::Time::getMillisecondCounterHiRes() - askedAt, 1) +
                                              " ms after it was asked to");
    }
}

TEST(StandaloneQuitSignals, theMessageLoopEndsWhenAskedInTheRoundOfAMessageThatRanANestedLoop)
{
    testing_support::runInAProcessOfItsOwn([] { askToEndInTheRoundOfANestedLoop(); }, "the loop ended",
                                           "asked in the round of a nested loop", loopEndBoundMs);
}
