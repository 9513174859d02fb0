#pragma once

#include <juce_events/juce_events.h>

namespace MessageThread
{
    /** True on the message thread, and on any thread while no message manager exists (a tool or
        a test without one has only the thread it runs on). Any thread. */
    inline bool isCurrentOrAbsent() noexcept
    {
        auto* messageManager = juce::MessageManager::getInstanceWithoutCreating();
        return messageManager == nullptr || messageManager->isThisTheMessageThread();
    }
}
