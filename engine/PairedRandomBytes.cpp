/*
 * Hands out random bytes so that a step's pre-step draw and its on-time draw, keyed by pattern,
 * step and seed, get the same byte. Pre-step draws are kept as pending entries in a bounded list
 * until the matching on-time draw consumes them.
 */
#include "engine/PairedRandomBytes.h"

int PairedRandomBytes::find(int patternId, int stepIndex, int seed) const noexcept
{
    for (int i = 0; i < pending.size(); ++i)
        if (pending[i].patternId == patternId && pending[i].stepIndex == stepIndex && pending[i].seed == seed)
            return i;
    return -1;
}

juce::uint8 PairedRandomBytes::drawAtPreStep(int patternId, int stepIndex, int seed, RandomSource& random) noexcept
{
    // A fresh byte is drawn on every call, even when it replaces a pending one.
    const auto byte = random.nextByte();
    const int existing = find(patternId, stepIndex, seed);
    if (existing >= 0)
        pending.remove(existing);
    else if (pending.isFull())
        pending.remove(0);
    pending.add({patternId, stepIndex, seed, byte});
    return byte;
}

juce::uint8 PairedRandomBytes::drawAtOnTime(int patternId, int stepIndex, int seed, RandomSource& random) noexcept
{
    const int existing = find(patternId, stepIndex, seed);
    // With no matching pre-step draw, a fresh byte is drawn instead.
    if (existing < 0)
        return random.nextByte();
    const auto byte = pending[existing].byte;
    pending.remove(existing);
    return byte;
}
