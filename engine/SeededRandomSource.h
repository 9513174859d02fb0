#pragma once

#include "engine/RandomSource.h"

/** A `RandomSource` over `juce::Random`: seeded from the clock and a process-wide counter by
    default (what every sequencer uses), or with a fixed seed for repeatable runs.
*/
class SeededRandomSource final : public RandomSource
{
public:
    /** Seeded randomly (clock and process-wide state). Any thread. */
    SeededRandomSource();

    /** Seeded with the given value; equal seeds give equal streams. Any thread. */
    explicit SeededRandomSource(juce::int64 seed);

    /** The generator's next 32-bit output. Owner's thread, real-time safe. */
    juce::uint32 nextBits() noexcept override;

    /** Seeds it randomly again (clock and process-wide state); no allocation. Any thread. */
    void reseed() noexcept { random.setSeedRandomly(); }

private:
    juce::Random random;
};
