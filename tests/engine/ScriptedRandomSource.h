#pragma once

#include "engine/RandomSource.h"

#include <deque>

/** A random source whose outputs the test gives in advance, so that every random decision of
    the engine is known. When the script runs out it returns `fallback`. Counts every draw.
*/
class ScriptedRandomSource final : public RandomSource
{
public:
    juce::uint32 nextBits() noexcept override
    {
        ++draws;
        if (script.empty())
            return fallback;
        const auto value = script.front();
        script.pop_front();
        return value;
    }

    /** Queues raw 32-bit outputs. */
    ScriptedRandomSource& then(juce::uint32 bits)
    {
        script.push_back(bits);
        return *this;
    }

    /** Queues the output for which `nextInt(maxExclusive)` gives value. */
    ScriptedRandomSource& thenInt(int value, int maxExclusive) { return then(bitsForInt(value, maxExclusive)); }

    /** Queues the output whose paired byte gives the step draw p (1..100). */
    ScriptedRandomSource& thenStepDraw(int p) { return then((juce::uint32)(p - 1) << 24); }

    /** The smallest output that `nextInt(maxExclusive)` maps to value. */
    static juce::uint32 bitsForInt(int value, int maxExclusive)
    {
        const auto numerator = ((juce::uint64) value << 32) + (juce::uint64) maxExclusive - 1;
        return (juce::uint32)(numerator / (juce::uint64) maxExclusive);
    }

    std::deque<juce::uint32> script;
    juce::uint32 fallback = 0;
    int draws = 0;
};
