#include "plugin/StandalonePlayHead.h"

#include <cmath>

StandalonePlayHead::StandalonePlayHead(std::function<double()> tempoSource) : tempo(std::move(tempoSource)) {}

void StandalonePlayHead::setSampleRate(double newSampleRate) noexcept
{
    if (std::isfinite(newSampleRate) && newSampleRate > 0.0)
        sampleRate = newSampleRate;
}

double StandalonePlayHead::currentBpm() const
{
    const double bpm = tempo ? tempo() : 0.0;
    if (!std::isfinite(bpm) || bpm <= 0.0)
        return defaultBpm;
    return juce::jlimit(minBpm, maxBpm, bpm);
}

juce::Optional<juce::AudioPlayHead::PositionInfo> StandalonePlayHead::getPosition() const
{
    PositionInfo info;
    const double bpm = currentBpm();
    const double ppq = rewindRequested.load() ? 0.0 : position.load();
    info.setBpm(bpm);
    info.setTimeSignature(TimeSignature{4, 4});
    info.setIsPlaying(playing.load());
    info.setPpqPosition(ppq);
    info.setPpqPositionOfLastBarStart(std::floor(ppq / 4.0) * 4.0);
    info.setTimeInSamples(samples.load());
    info.setTimeInSeconds((double) samples.load() / sampleRate.load());
    info.setIsLooping(looping.load());
    info.setLoopPoints(LoopPoints{0.0, loopLengthQuarters});
    return info;
}

void StandalonePlayHead::advance(int numSamples) noexcept
{
    if (rewindRequested.exchange(false))
    {
        position = 0.0;
        samples = 0;
    }
    if (!playing.load() || numSamples <= 0)
        return;

    double next = position.load() + numSamples * currentBpm() / (60.0 * sampleRate.load());
    if (looping.load() && next >= loopLengthQuarters)
        next = std::fmod(next, loopLengthQuarters);
    position = next;
    samples += numSamples;
}
