#include "host/HostPositionFollower.h"

#include <cmath>

juce::Optional<juce::AudioPlayHead::PositionInfo>
HostPositionFollower::next(const juce::Optional<juce::AudioPlayHead::PositionInfo>& reported, int samplesSinceLastBlock,
                           double sampleRate)
{
    if (!keepLast)
        return reported;

    if (reported.hasValue())
    {
        last = reported;
        return reported;
    }

    if (!last.hasValue())
        return juce::nullopt;

    auto& info = *last;
    if (info.getIsPlaying() && samplesSinceLastBlock > 0 && sampleRate > 0.0)
    {
        const double bpm = info.getBpm().orFallback(0.0);
        if (auto ppq = info.getPpqPosition(); ppq.hasValue() && std::isfinite(bpm) && bpm > 0.0)
            info.setPpqPosition(*ppq + samplesSinceLastBlock * bpm / (60.0 * sampleRate));
        if (auto samples = info.getTimeInSamples(); samples.hasValue())
            info.setTimeInSamples(*samples + samplesSinceLastBlock);
        if (auto seconds = info.getTimeInSeconds(); seconds.hasValue())
            info.setTimeInSeconds(*seconds + samplesSinceLastBlock / sampleRate);
    }
    return last;
}
