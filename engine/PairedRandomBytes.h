#pragma once

#include "engine/FixedList.h"
#include "engine/RandomSource.h"

/** The random bytes that make a step's pre-step visit and its on-time visit one tick later agree
    on their draws. A byte is keyed by pattern id, step index and seed: the pre-step visit draws it
    and keeps it, the on-time visit takes it and drops it. So two patterns of one group never share
    a byte, and the table stays small: it only holds the bytes of steps whose on-time visit is
    still to come. Owned by one sequencer; its thread only; no allocation.
*/
class PairedRandomBytes
{
public:
    /** Bytes waiting for their on-time visit; when full, the oldest gives way (its on-time visit
        then draws afresh).
    */
    static constexpr int capacity = 64;

    /** At a pre-step visit: a fresh byte, kept for the on-time visit (replacing a stale one). */
    juce::uint8 drawAtPreStep(int patternId, int stepIndex, int seed, RandomSource& random) noexcept;

    /** At an on-time visit: the byte kept by the pre-step visit, which is forgotten; a fresh
        byte, not kept, when there is none.
    */
    juce::uint8 drawAtOnTime(int patternId, int stepIndex, int seed, RandomSource& random) noexcept;

    /** Forgets every kept byte (the step counts restart). */
    void clear() noexcept { pending.clear(); }

    /** Number of kept bytes. */
    int size() const noexcept { return pending.size(); }

private:
    struct Pending
    {
        int patternId;
        int stepIndex;
        int seed;
        juce::uint8 byte;
    };

    int find(int patternId, int stepIndex, int seed) const noexcept;

    FixedList<Pending, capacity> pending;
};
