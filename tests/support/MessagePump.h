#pragma once

#include <juce_events/juce_events.h>

#include <functional>

namespace testing_support
{
    /** Runs the message loop until `done` answers true or `timeoutMs` have passed. Returns the
        last answer of `done`. The default leaves room for a slow machine (sanitizers, two busy
        cores): a wait that succeeds ends as soon as `done` answers true. Message thread (the
        test's main thread). */
    inline bool pumpMessagesUntil(const std::function<bool()>& done, int timeoutMs = 10000)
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

    /** Delivers every message posted so far (and those they post in turn, for a short while). */
    inline void pumpPendingMessages(int forMs = 30)
    {
        juce::MessageManager::getInstance()->runDispatchLoopUntil(forMs);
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
}
