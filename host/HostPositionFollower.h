#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

/** Turns what the host's play head reports into a position the clocks can follow.

    Hosts and plug-in formats differ in what they report. JUCE's LV2 wrapper fills the position in
    quarters only from `time:beat`, which common LV2 hosts never send (they send the bar, the
    time signature, the tempo, the frame and the speed), and it forgets the position every block,
    while some LV2 hosts send one only when the transport changes. Read as it stands, every block
    would sit at quarter 0 (the clock restarts every block) or look stopped (one note, then
    silence).

    So a position without quarters gets them: while the host's frame runs on from the last block
    (or the host gives none), the last position advanced by the samples played since; at a new
    place (the first position, a locate, a loop) from the bar and the time signature, placed in
    the bar by the frame at the current tempo where the frame lies in that bar, or from the frame
    alone. A tempo or time signature the host leaves out is the last one it gave. With
    `keepLastKnown` set, a block without any position continues the last one, advanced by the
    samples processed since (while it was playing), until the host reports again.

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
    /** The last position moved on by `samples` when it was playing. */
    juce::Optional<juce::AudioPlayHead::PositionInfo> advanced(int samples, double sampleRate) const;

    bool keepLast;
    juce::Optional<juce::AudioPlayHead::PositionInfo> last;
};
