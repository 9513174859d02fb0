#include "engine/RandomSource.h"

#include <limits>

int RandomSource::nextInt(int maxExclusive) noexcept
{
    const auto bits = nextBits();
    if (maxExclusive <= 0)
        return 0;
    return (int) (((juce::uint64) bits * (juce::uint64) maxExclusive) >> 32);
}

int RandomSource::nextInt(int lo, int hiExclusive) noexcept
{
    // The width of the range may exceed the int range (lo near the lowest int, hiExclusive near
    // the highest); the draw is then made over the widest range an int can give.
    const auto width = hiExclusive > lo ? (juce::int64) hiExclusive - (juce::int64) lo : (juce::int64) 0;
    const auto drawn = (juce::int64) nextInt((int) juce::jmin(width, (juce::int64) std::numeric_limits<int>::max()));
    return (int) ((juce::int64) lo + drawn);
}

juce::uint8 RandomSource::nextByte() noexcept
{
    return (juce::uint8)(nextBits() >> 24);
}
