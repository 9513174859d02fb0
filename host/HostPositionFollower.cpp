#include "host/HostPositionFollower.h"

#include <cmath>
#include <cstdlib>

namespace
{
    using PositionInfo = juce::AudioPlayHead::PositionInfo;

    /** The tempo the derivations use when the host never gave one. */
    constexpr double fallbackBpm = 120.0;
    /** Frames that differ by this much from the expected one still count as running on. */
    constexpr juce::int64 frameTolerance = 1;
    /** Slack when a position is compared with the bounds of a bar, in quarters. */
    constexpr double barSlackQuarters = 1.0e-6;

    double usableBpm(const PositionInfo& info)
    {
        const double bpm = info.getBpm().orFallback(fallbackBpm);
        return std::isfinite(bpm) && bpm > 0.0 ? bpm : fallbackBpm;
    }

    /** The length of one bar in quarters, or 0 without a usable time signature. */
    double barLengthInQuarters(const PositionInfo& info)
    {
        const auto signature = info.getTimeSignature();
        if (!signature.hasValue() || signature->numerator <= 0 || signature->denominator <= 0)
            return 0.0;
        return signature->numerator * 4.0 / signature->denominator;
    }

    /** The start of the bar the host names, in quarters, when it names one. */
    juce::Optional<double> hostBarStart(const PositionInfo& info)
    {
        const auto bar = info.getBarCount();
        const double length = barLengthInQuarters(info);
        if (!bar.hasValue() || length <= 0.0)
            return juce::nullopt;
        return (double) *bar * length;
    }

    bool liesInBar(double ppq, double barStart, double barLength)
    {
        return ppq >= barStart - barSlackQuarters && ppq < barStart + barLength - barSlackQuarters;
    }

    /** Quarters for a position that has none. `expected` is the last position moved on to now. */
    double deriveQuarters(const PositionInfo& info, const juce::Optional<PositionInfo>& expected, double sampleRate)
    {
        const auto frame = info.getTimeInSamples();
        const auto barStart = hostBarStart(info);
        const double barLength = barLengthInQuarters(info);

        if (expected.hasValue() && expected->getPpqPosition().hasValue())
        {
            const double expectedPpq = *expected->getPpqPosition();
            const auto expectedFrame = expected->getTimeInSamples();
            // The frame tells whether the transport ran on (tempo changes included, which the
            // last position has followed block by block); without one only a bar that no longer
            // holds the expected position says the host moved.
            const bool runsOn = frame.hasValue()
                                    ? expectedFrame.hasValue() && std::llabs(*frame - *expectedFrame) <= frameTolerance
                                    : !barStart.hasValue() || liesInBar(expectedPpq, *barStart, barLength);
            if (runsOn)
                return expectedPpq;
        }

        juce::Optional<double> fromFrame;
        if (frame.hasValue() && std::isfinite(sampleRate) && sampleRate > 0.0)
            fromFrame = (double) *frame / sampleRate * usableBpm(info) / 60.0;

        if (barStart.hasValue())
            return fromFrame.hasValue() && liesInBar(*fromFrame, *barStart, barLength) ? *fromFrame : *barStart;
        if (fromFrame.hasValue())
            return *fromFrame;
        if (expected.hasValue() && expected->getPpqPosition().hasValue())
            return *expected->getPpqPosition();
        return 0.0;
    }
}

juce::Optional<juce::AudioPlayHead::PositionInfo> HostPositionFollower::advanced(int samples, double sampleRate) const
{
    auto result = last;
    if (!result.hasValue() || !result->getIsPlaying() || samples <= 0 || !std::isfinite(sampleRate) ||
        sampleRate <= 0.0)
        return result;

    auto& info = *result;
    if (auto ppq = info.getPpqPosition(); ppq.hasValue())
        info.setPpqPosition(*ppq + samples * usableBpm(info) / (60.0 * sampleRate));
    if (auto frame = info.getTimeInSamples(); frame.hasValue())
        info.setTimeInSamples(*frame + samples);
    if (auto seconds = info.getTimeInSeconds(); seconds.hasValue())
        info.setTimeInSeconds(*seconds + samples / sampleRate);
    if (const double barLength = barLengthInQuarters(info); barLength > 0.0 && info.getPpqPosition().hasValue())
    {
        const double barStart = std::floor(*info.getPpqPosition() / barLength) * barLength;
        info.setPpqPositionOfLastBarStart(barStart);
        info.setBarCount((juce::int64) std::llround(barStart / barLength));
    }
    return result;
}

juce::Optional<juce::AudioPlayHead::PositionInfo>
HostPositionFollower::next(const juce::Optional<juce::AudioPlayHead::PositionInfo>& reported, int samplesSinceLastBlock,
                           double sampleRate)
{
    const auto expected = advanced(samplesSinceLastBlock, sampleRate);

    if (!reported.hasValue())
    {
        last = expected;
        if (!keepLast)
            return juce::nullopt;
        return last;
    }

    auto info = *reported;
    if (!info.getPpqPosition().hasValue())
    {
        if (expected.hasValue())
        {
            if (!info.getBpm().hasValue())
                info.setBpm(expected->getBpm());
            if (!info.getTimeSignature().hasValue())
                info.setTimeSignature(expected->getTimeSignature());
        }
        const double ppq = deriveQuarters(info, expected, sampleRate);
        info.setPpqPosition(ppq);
        if (!info.getPpqPositionOfLastBarStart().hasValue())
        {
            if (const auto barStart = hostBarStart(info);
                barStart.hasValue() && liesInBar(ppq, *barStart, barLengthInQuarters(info)))
                info.setPpqPositionOfLastBarStart(*barStart);
            else if (const double barLength = barLengthInQuarters(info); barLength > 0.0)
                info.setPpqPositionOfLastBarStart(std::floor(ppq / barLength) * barLength);
        }
    }
    last = info;
    return info;
}
