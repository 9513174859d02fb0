#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

/** Keeps the host's transport between host updates for hosts that report a position only in
    some blocks. JUCE's LV2 wrapper forgets the position every block and some LV2 hosts send one
    only when the transport changes; read as "no position", every block in between would look
    stopped and the clock would play one note and fall silent. With `keepLastKnown` set, a block
    without a position continues the last reported one, advanced by the samples processed since
    (while it was playing), until the host reports again.

    Audio thread only.
*/
class HostPositionFollower
{
public:
    /** `keepLastKnown`: continue the last position in blocks without one (the LV2 wrapper);
        otherwise a block without a position has none. */
    explicit HostPositionFollower(bool keepLastKnown) : keepLast(keepLastKnown) {}

    /** The position to use for the block that starts now. `reported` is what the host's play
        head gave for this block; `samplesSinceLastBlock` the length of the previous block. */
    juce::Optional<juce::AudioPlayHead::PositionInfo>
    next(const juce::Optional<juce::AudioPlayHead::PositionInfo>& reported, int samplesSinceLastBlock,
         double sampleRate);

    /** Forgets the last position (the host restarts processing). */
    void reset() noexcept { last = juce::nullopt; }

private:
    bool keepLast;
    juce::Optional<juce::AudioPlayHead::PositionInfo> last;
};
