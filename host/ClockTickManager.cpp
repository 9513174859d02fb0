/*
 * Turns the host transport into clock ticks and fans each tick out to the subscribers. Each block,
 * `updateFromHost` must run before `processBlock`: it copies the position, derives the tempo,
 * anchors the clock and re-anchors on a jump back. `processBlock` then steps through the block's
 * samples. While playing, it takes the tick from the block's host position; while stopped, it
 * takes it from the free-running sample clock. `deliverTick` collects each subscriber's messages
 * into the outgoing buffer and the synthesizer's buffer. Both calls share `currentTick`,
 * `nextTickSample`, `samplesProcessed` and `startPpq`.
 */
#include "host/ClockTickManager.h"

#include "engine/PreviewNoteSink.h"

#include <algorithm>
#include <cmath>

namespace
{
    constexpr double quartersPerTick = 1.0 / ClockTickManager::ticksPerQuarter;

    bool isNoteMessage(const juce::MidiMessage& message)
    {
        return message.isNoteOnOrOff();
    }
}

ClockTickManager::ClockTickManager(PreviewNoteSink* synthToUse, bool hostIsReaperToUse)
    : synth(synthToUse), hostIsReaper(hostIsReaperToUse)
{
    // Reserving storage here lets the audio thread fill these containers without allocating, up to
    // these sizes.
    subscribers.reserve(maxSubscribers);
    output.ensureSize(reservedOutputBytes);
    synthNotes.ensureSize(reservedOutputBytes);
    positionInfo.setBpm(defaultBpm);
    positionInfo.setTimeSignature(
        juce::AudioPlayHead::TimeSignature{defaultTimeSigNumerator, defaultTimeSigDenominator});
}

void ClockTickManager::addClockTickSubscriber(ClockTickSubscriber* subscriber)
{
    // Null and duplicate subscribers are ignored, so a subscriber can never be called twice on one
    // tick.
    if (subscriber == nullptr || std::find(subscribers.begin(), subscribers.end(), subscriber) != subscribers.end())
        return;
    jassert((int) subscribers.size() < maxSubscribers);
    subscribers.push_back(subscriber);
}

void ClockTickManager::setSampleRate(double newSampleRate)
{
    // Hosts have been seen to announce 0 before the device is open; keep a usable rate.
    sampleRate = std::isfinite(newSampleRate) && newSampleRate > 0.0 ? newSampleRate : defaultSampleRate;
    // The tick length depends on the rate, so it is recomputed with the current tempo.
    updateTempo(bpm);
}

void ClockTickManager::resetClock()
{
    startPpq = -1.0;
    currentTick = -1;
    samplesProcessed = 0;
    nextTickSample = 0.0;
}

void ClockTickManager::updateTempo(double hostBpm)
{
    bpm = std::isfinite(hostBpm) && hostBpm > 0.0 ? hostBpm : defaultBpm;
    // At 44100 Hz and 120 bpm a beat is 22050 samples, so a tick is 229.6875 samples and
    // ppqPerSample is 1/22050.
    const double samplesPerBeat = sampleRate * 60.0 / bpm;
    samplesPerTick = samplesPerBeat / ticksPerQuarter;
    ppqPerSample = 1.0 / samplesPerBeat;
}

void ClockTickManager::anchorAt(double hostPpq)
{
    // Example: a start at 2.3 quarters moves the anchor to 3 + 1/96. Positions before it give
    // negative ticks, which `deliverTick` drops while `startedMidBeat` is set.
    startPpq = hostPpq;
    if (hostPpq >= 0.0 && hostPpq != std::floor(hostPpq))
    {
        startedMidBeat = true;
        // The extra tick puts tick 0 exactly on the beat: ticks are truncated towards zero.
        if (restartCount <= 0)
            startPpq = std::floor(hostPpq) + 1.0 + quartersPerTick;
    }
    else if (hostPpq < 0.0)
    {
        startedMidBeat = true;
        if (restartCount <= 0)
            startPpq = quartersPerTick;
    }
    // Clearing the flag makes Reaper's negative ticks before the anchor reach the subscribers.
    if (hostIsReaper)
        startedMidBeat = false;
}

void ClockTickManager::updateFromHost(const juce::Optional<juce::AudioPlayHead::PositionInfo>& position)
{
    if (!position.hasValue())
    {
        // Without host information the clock falls back to a stopped default, so `processBlock`
        // runs the free-running clock.
        positionInfo = {};
        positionInfo.setBpm(defaultBpm);
        positionInfo.setTimeSignature(
            juce::AudioPlayHead::TimeSignature{defaultTimeSigNumerator, defaultTimeSigDenominator});
        updateTempo(defaultBpm);
        return;
    }

    positionInfo = *position;
    updateTempo(positionInfo.getBpm().orFallback(defaultBpm));

    if (!positionInfo.getIsPlaying())
        return;

    double hostPpq = positionInfo.getPpqPosition().orFallback(0.0);
    if (!std::isfinite(hostPpq))
        hostPpq = 0.0;

    // A negative `startPpq` means the clock is not anchored yet, as after `resetClock`.
    if (startPpq < 0.0)
        anchorAt(hostPpq);

    // Real division: the last tick's position in quarters, not whole quarters.
    if ((double) (int) currentTick / ticksPerQuarter - jumpBackThresholdQuarters > hostPpq - startPpq)
    {
        restartCount = wasPlaying ? restartCount + 1 : 0;
        samplesProcessed = 0;
        currentTick = -1;
        nextTickSample = 0.0;
        anchorAt(hostPpq);
        return;
    }

    if (currentTick < 0)
        return;

    const auto hostTick = (juce::int64)((hostPpq - startPpq) / quartersPerTick);
    // A `nextTickSample` of 0 means the free clock has not ticked yet, so one tick fewer is
    // expected. If the host is ahead, the free clock ticks at this block's first sample; if it is
    // behind, the free clock waits one tick period longer.
    const juce::int64 drift = hostTick - (nextTickSample == 0.0 ? 1 : 0) - currentTick;
    if (drift > 0)
        nextTickSample = (double) samplesProcessed;
    else if (drift < 0)
        nextTickSample += samplesPerTick;
}

const juce::MidiBuffer& ClockTickManager::processBlock(int numSamples, juce::MidiBuffer& incoming,
                                                       juce::AudioBuffer<float>& audio)
{
    // A negative count is treated as an empty block.
    numSamples = std::max(0, numSamples);
    output.clear();
    synthNotes.clear();

    for (const auto metadata : incoming)
    {
        const auto message = metadata.getMessage();
        // Incoming notes are dropped and everything else passes through at its sample; `incoming`
        // is emptied after the block.
        if (!isNoteMessage(message))
            output.addEvent(message, metadata.samplePosition);
    }

    const bool playing = positionInfo.getIsPlaying();
    // The counters that describe one run of the transport restart when the host starts playing.
    if (playing && !wasPlaying)
    {
        restartCount = 0;
        previousTick = -1;
        currentTick = -1;
        tickCounter = 0;
        wasPlaying = true;
    }

    double hostPpq = positionInfo.getPpqPosition().orFallback(0.0);
    if (!std::isfinite(hostPpq))
        hostPpq = 0.0;
    const double delta = hostPpq - startPpq;

    for (int i = 0; i < numSamples; ++i)
    {
        const juce::int64 sample = samplesProcessed + i;
        bool newTick = false;

        if (playing)
        {
            // The tick at sample i is the block's start offset plus i samples of quarters.
            // Example: delta 1.0 at i = 0 gives tick 96.
            const auto tick = (juce::int64)((i * ppqPerSample + delta) / quartersPerTick);
            // Hosts round the position they report (Ardour to 1/1920 quarter), so a block may
            // start a little before the tick the previous one reached: one tick back is that
            // rounding, not a jump, and the current tick stays.
            const bool roundedBack = currentTick >= 0 && tick == currentTick - 1;
            if (tick != currentTick && !roundedBack)
            {
                currentTick = tick;
                newTick = true;
            }
        }

        // The free-running clock keeps its pace while the host plays, but only makes ticks
        // while it stands still.
        if ((juce::uint64) sample >= (juce::uint64) nextTickSample)
        {
            if (!playing)
            {
                ++currentTick;
                newTick = true;
            }
            nextTickSample += samplesPerTick;
        }

        if (newTick)
            deliverTick(i, playing);
    }

    samplesProcessed += numSamples;
    incoming.clear();

    // The synthesizer renders over the whole buffer, starting at sample 0.
    if (synth != nullptr)
        synth->renderNextBlock(audio, synthNotes, 0, audio.getNumSamples());

    // These flags are cleared only after the last stopped block, so the next start is detected as
    // new.
    if (!playing && wasPlaying)
    {
        wasPlaying = false;
        restartCount = 0;
        startedMidBeat = false;
    }

    return output;
}

void ClockTickManager::deliverTick(int samplePosition, bool playing)
{
    // Ticks before a mid-beat anchor are neither delivered nor counted.
    if (startedMidBeat && currentTick < 0)
        return;

    // A tick lower than the last delivered one signals a loop or jump. Subscribers hear that
    // before the new tick.
    if (previousTick > currentTick)
        for (auto* subscriber : subscribers)
            subscriber->loopRestartHasHappened();

    for (auto* subscriber : subscribers)
    {
        // One message list is reused for each subscriber, so each subscriber starts from an empty
        // list.
        tickMessages.clear();
        subscriber->newTickHasHappened(currentTick, tickCounter, playing, &output, (double) samplePosition,
                                       unusedSubscriberArgument, tickMessages);
        for (const auto& message : tickMessages)
        {
            output.addEvent(message, samplePosition);
            if (synth != nullptr)
                synthNotes.addEvent(message, samplePosition);
        }
    }

    previousTick = currentTick;
    // `tickCounter` counts only delivered ticks, so subscribers see 0 on the first tick after a
    // start.
    ++tickCounter;
}
