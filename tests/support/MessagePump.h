#pragma once

#include <juce_events/juce_events.h>

#include <atomic>
#include <functional>
#include <memory>

namespace testing_support
{
    /** Runs the message loop until `done` answers true or `timeoutMs` have passed. Returns the
        last answer of `done`. The default leaves room for a slow machine (sanitizers, two busy
        cores, a load of 30): a wait that succeeds ends as soon as `done` answers true. Message
        thread (the test's main thread). */
    inline bool pumpMessagesUntil(const std::function<bool()>& done, int timeoutMs = 60000)
    {
        const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;
        while (!done())
        {
            if (juce::Time::getMillisecondCounter() >= end)
                return done();
            juce::MessageManager::getInstance()->runDispatchLoopUntil(5);
        }
        return true;
    }

    /** Delivers every message posted so far, and those they post in turn (a few rounds of that,
        however long they take on a slow machine), then runs the message loop for what is left of
        `forMs`. Message thread (the test's main thread). */
    inline void pumpPendingMessages(int forMs = 30)
    {
        // A fixed time alone is not enough: under sanitizers on busy cores one message may take
        // all of it, and the queue behind it would wait. The queue is first in, first out: a
        // marker posted now arrives after everything posted before it.
        constexpr int rounds = 3;
        constexpr juce::uint32 longestWaitMs = 60000;
        auto* messageManager = juce::MessageManager::getInstance();
        const auto start = juce::Time::getMillisecondCounter();
        for (int round = 0; round < rounds; ++round)
        {
            auto arrived = std::make_shared<std::atomic<bool>>(false);
            juce::MessageManager::callAsync([arrived] { arrived->store(true); });
            while (!arrived->load() && juce::Time::getMillisecondCounter() - start < longestWaitMs)
                messageManager->runDispatchLoopUntil(0); // one message, or a millisecond's sleep
        }
        const auto elapsed = (int) (juce::Time::getMillisecondCounter() - start);
        if (elapsed < forMs)
            messageManager->runDispatchLoopUntil(forMs - elapsed);
    }

    /** Collects the messages of a `juce::ActionBroadcaster` as they are delivered. */
    class MessageRecorder : public juce::ActionListener
    {
    public:
        explicit MessageRecorder(juce::ActionBroadcaster& source) : broadcaster(source)
        {
            broadcaster.addActionListener(this);
        }
        ~MessageRecorder() override { broadcaster.removeActionListener(this); }

        void actionListenerCallback(const juce::String& message) override { messages.add(message); }

        int count(const juce::String& message) const
        {
            int n = 0;
            for (auto& m : messages)
                n += (m == message) ? 1 : 0;
            return n;
        }

        juce::StringArray messages;

    private:
        juce::ActionBroadcaster& broadcaster;
    };

    /** Delivers every message posted so far and those they post in turn, however many, until two
        rounds of the message loop in a row bring `recorder` nothing new: each round runs up to a
        marker posted at its start, and a message passed on by one listener reaches the next in the
        round after it arrived. Returns how many messages `recorder` got meanwhile. Message thread
        (the test's main thread). */
    inline int pumpUntilQuiet(const MessageRecorder& recorder)
    {
        constexpr int quietRoundsWanted = 2;
        auto* messageManager = juce::MessageManager::getInstance();
        const int before = recorder.messages.size();
        for (int quietRounds = 0; quietRounds < quietRoundsWanted;)
        {
            const int seen = recorder.messages.size();
            auto arrived = std::make_shared<std::atomic<bool>>(false);
            juce::MessageManager::callAsync([arrived] { arrived->store(true); });
            while (!arrived->load())
                messageManager->runDispatchLoopUntil(0); // one message, or a millisecond's sleep
            quietRounds = recorder.messages.size() == seen ? quietRounds + 1 : 0;
        }
        return recorder.messages.size() - before;
    }
}
