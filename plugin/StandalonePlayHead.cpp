#include "plugin/StandalonePlayHead.h"

#include <cmath>

StandalonePlayHead::StandalonePlayHead(std::function<double()> tempoSource, std::function<double()> loopSource)
    : tempo(std::move(tempoSource)), loopLength(std::move(loopSource))
{
}

void StandalonePlayHead::play() noexcept
{
    // The rewind first: a block that sees the transport playing sees it at the top.
    if (!playing.load())
        rewindRequested = true;
    playing = true;
}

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

double StandalonePlayHead::wantedLoopQuarters() const
{
    const double heard = loopLength ? loopLength() : 0.0;
    if (std::isfinite(heard) && heard > 0.0)
        return juce::jmin(heard, maxLoopBars * getMeter().barQuarters());
    return getMeter().loopQuarters();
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
    // The block that starts now plays the loop the player has now. A new length, and a rewind,
    // while playing make this block stand still at the top: the player takes its file, or goes to
    // its top, without playing, and starts over with the transport at the next block.
    bool startOver = false;
    const double loop = wantedLoopQuarters();
    if (loop != loopQuarters.load())
    {
        loopQuarters = loop;
        startOver = true;
    }
    if (rewindRequested.exchange(false))
    {
        position = 0.0;
        samples = 0;
        startOver = true;
    }
    if (startOver && playing.load())
    {
        position = 0.0;
        startingOver = true;
    }

    PositionInfo info;
    const double ppq = position.load();
    const auto meter = getMeter();
    info.setBpm(currentBpm());
    info.setTimeSignature(TimeSignature{meter.numerator, meter.denominator});
    info.setIsPlaying(playing.load() && !startingOver.load());
    info.setPpqPosition(ppq);
    info.setPpqPositionOfLastBarStart(std::floor(ppq / meter.barQuarters()) * meter.barQuarters());
    info.setTimeInSamples(samples.load());
    info.setTimeInSeconds((double) samples.load() / sampleRate.load());
    info.setIsLooping(looping.load());
    info.setLoopPoints(LoopPoints{0.0, loop});
    return info;
}

void StandalonePlayHead::advance(int numSamples) noexcept
{
    // The block just played stood still at the top; the next one plays from there.
    if (startingOver.exchange(false))
        return;
    if (!playing.load() || numSamples <= 0)
        return;

    double next = position.load() + numSamples * currentBpm() / (60.0 * sampleRate.load());
    const double loop = loopQuarters.load();
    if (looping.load() && next >= loop)
        next = std::fmod(next, loop);
    position = next;
    samples += numSamples;
}
