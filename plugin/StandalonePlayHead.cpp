#include "plugin/StandalonePlayHead.h"

#include <cmath>

StandalonePlayHead::StandalonePlayHead(std::function<double()> tempoSource) : tempo(std::move(tempoSource)) {}

void StandalonePlayHead::setSampleRate(double newSampleRate) noexcept
{
    if (std::isfinite(newSampleRate) && newSampleRate > 0.0)
        sampleRate = newSampleRate;
}

StandalonePlayHead::Meter StandalonePlayHead::meterOfProgression(double endInQuarters, int numerator, int denominator)
{
    const bool usableSignature = numerator > 0 && numerator <= 64 &&
                                 (denominator == 1 || denominator == 2 || denominator == 4 || denominator == 8 ||
                                  denominator == 16 || denominator == 32);
    if (!usableSignature || !std::isfinite(endInQuarters) || endInQuarters <= 0.0)
        return {};
    Meter meter{numerator, denominator, 1};
    // A tiny overshoot (rounding of the last note's end) does not start another bar.
    const double bars = std::ceil(endInQuarters / meter.barQuarters() - 1.0e-6);
    meter.bars = (int) juce::jlimit(1.0, (double) maxLoopBars, bars);
    return meter;
}

void StandalonePlayHead::setMeter(Meter meter) noexcept
{
    if (meter.numerator <= 0 || meter.denominator <= 0 || meter.bars <= 0)
        meter = {};
    packedMeter = pack(meter);
}

StandalonePlayHead::Meter StandalonePlayHead::getMeter() const noexcept
{
    const auto packed = packedMeter.load();
    return {(int) (juce::uint16)(packed >> 48), (int) (juce::uint16)(packed >> 32), (int) (juce::uint32) packed};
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
    const auto meter = getMeter();
    info.setBpm(bpm);
    info.setTimeSignature(TimeSignature{meter.numerator, meter.denominator});
    info.setIsPlaying(playing.load());
    info.setPpqPosition(ppq);
    info.setPpqPositionOfLastBarStart(std::floor(ppq / meter.barQuarters()) * meter.barQuarters());
    info.setTimeInSamples(samples.load());
    info.setTimeInSeconds((double) samples.load() / sampleRate.load());
    info.setIsLooping(looping.load());
    info.setLoopPoints(LoopPoints{0.0, meter.loopQuarters()});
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
    const double loopLength = getMeter().loopQuarters();
    if (looping.load() && next >= loopLength)
        next = std::fmod(next, loopLength);
    position = next;
    samples += numSamples;
}
