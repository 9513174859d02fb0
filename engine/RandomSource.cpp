#include "engine/RandomSource.h"

int RandomSource::nextInt(int maxExclusive) noexcept
{
    const auto bits = nextBits();
    if (maxExclusive <= 0)
        return 0;
    return (int) (((juce::uint64) bits * (juce::uint64) maxExclusive) >> 32);
}

int RandomSource::nextInt(int lo, int hiExclusive) noexcept
{
    return lo + nextInt(hiExclusive > lo ? hiExclusive - lo : 0);
}

juce::uint8 RandomSource::nextByte() noexcept
{
    return (juce::uint8)(nextBits() >> 24);
}
