#include "core/Clock.h"

#include <juce_core/juce_core.h>

#include <atomic>

namespace
{
    std::atomic<Clock::Source> clockSource{nullptr};
}

double Clock::nowMs()
{
    if (auto source = clockSource.load(std::memory_order_acquire))
        return source();
    return juce::Time::getMillisecondCounterHiRes();
}

void Clock::setSourceForTesting(Source source)
{
    clockSource.store(source, std::memory_order_release);
}
