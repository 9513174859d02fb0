#pragma once

#include <juce_core/juce_core.h>

/** Where a sequencer takes its random numbers from: the group choice, the step options and the
    paired random bytes all draw successive 32-bit outputs from one source. Every draw maps an
    output exactly as `juce::Random` maps its own, so a source built on `juce::Random` behaves
    like the generators the engine would otherwise create per use. Tests plug in a source with
    known outputs to make every decision exact.

    Implementations run on the sequencer's thread (audio or render thread): no allocation, no
    lock.
*/
class RandomSource
{
public:
    virtual ~RandomSource() = default;

    /** The next 32 random bits. */
    virtual juce::uint32 nextBits() noexcept = 0;

    /** 0 .. maxExclusive-1 from one output, as `juce::Random::nextInt(int)` computes it;
        0 when maxExclusive is not positive (the output is still consumed).
    */
    int nextInt(int maxExclusive) noexcept;

    /** lo .. hiExclusive-1 from one output, as `juce::Random::nextInt(juce::Range<int>)`;
        lo itself when hiExclusive is not above lo (the output is still consumed).
    */
    int nextInt(int lo, int hiExclusive) noexcept;

    /** The top eight bits of one output (bits 40 to 47 of `juce::Random`'s 48-bit state after
        one step).
    */
    juce::uint8 nextByte() noexcept;
};
