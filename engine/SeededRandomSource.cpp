/*
 * Each 32-bit output is one juce::Random::nextInt() call, reinterpreted as unsigned.
 */
#include "engine/SeededRandomSource.h"

SeededRandomSource::SeededRandomSource() = default; // juce::Random() seeds itself randomly

SeededRandomSource::SeededRandomSource(juce::int64 seed) : random(seed) {}

juce::uint32 SeededRandomSource::nextBits() noexcept
{
    return (juce::uint32) random.nextInt();
}
