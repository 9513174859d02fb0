#pragma once

#include "engine/PreviewNoteSink.h"
#include "host/ClockTickManager.h"
#include "host/ClockTickSubscriber.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <cmath>
#include <random>
#include <vector>

/** One tick as a subscriber saw it, at its absolute sample position. */
struct SeenTick
{
    juce::int64 tick;
    juce::int64 counter;
    bool playing;
    juce::int64 sample;
    bool afterRestart;
};

/** A subscriber that records every call. The absolute sample is the block start (set by the
    transport) plus the position in the block. */
class RecordingSubscriber : public ClockTickSubscriber
{
public:
    RecordingSubscriber() { ticks.reserve(1 << 16); }

    void newTickHasHappened(juce::int64 tick, juce::int64 counter, bool playing, juce::MidiBuffer*, double position,
                            int, TickMessages&) override
    {
        ticks.push_back({tick, counter, playing, blockStart + (juce::int64) position, restartSeen});
        restartSeen = false;
    }
    void loopRestartHasHappened() override
    {
        ++restarts;
        restartSeen = true;
    }

    std::vector<SeenTick> ticks;
    int restarts = 0;
    bool restartSeen = false;
    juce::int64 blockStart = 0;
};

/** The preview synthesizer as the clock sees it: records the notes it is given with their
    sample positions and the length of every render. */
class RecordingSynth : public PreviewNoteSink
{
public:
    void addMessageToQueue(const juce::MidiMessage& message) override { queued.push_back(message); }
    void getNextAudioBlock(juce::AudioBuffer<float>&, int, int numSamples) override { renders.push_back(numSamples); }
    void renderNextBlock(juce::AudioBuffer<float>& buffer, const juce::MidiBuffer& blockNotes, int startSample,
                         int numSamples) override
    {
        for (const auto metadata : blockNotes)
            notes.push_back({metadata.getMessage(), metadata.samplePosition});
        getNextAudioBlock(buffer, startSample, numSamples);
    }

    struct Note
    {
        juce::MidiMessage message;
        int position;
    };
    std::vector<juce::MidiMessage> queued;
    std::vector<Note> notes;
    std::vector<int> renders;
};

/** A fake host transport driving a clock-tick manager block by block: it plays from a position
    at a tempo, can stop, jump and loop, and collects the outgoing MIDI at absolute samples. */
class FakeTransport
{
public:
    FakeTransport(ClockTickManager& clockToDrive, double rate, double beatsPerMinute = 120.0)
        : clock(clockToDrive), sampleRate(rate), bpm(beatsPerMinute)
    {
        clock.setSampleRate(sampleRate);
        clock.resetClock();
        audio.setSize(2, 4096);
    }

    void start(double quarters)
    {
        playing = true;
        position = quarters;
    }
    void stop() { playing = false; }
    void jumpTo(double quarters) { position = quarters; }

    /** Plays numSamples samples in blocks of the given sizes, used in turn. */
    void play(juce::int64 numSamples, const std::vector<int>& blockSizes)
    {
        size_t next = 0;
        const juce::int64 end = samplesPlayed + numSamples;
        while (samplesPlayed < end)
            playBlock((int) std::min<juce::int64>(blockSizes[next++ % blockSizes.size()], end - samplesPlayed));
    }
    void play(juce::int64 numSamples, int blockSize = 512) { play(numSamples, std::vector<int>{blockSize}); }

    void playBlock(int numSamples)
    {
        juce::AudioPlayHead::PositionInfo info;
        info.setBpm(bpm);
        info.setTimeSignature(juce::AudioPlayHead::TimeSignature{4, 4});
        info.setIsPlaying(playing);
        info.setPpqPosition(reportedPpqPerQuarter > 0
                                ? std::floor(position * reportedPpqPerQuarter) / reportedPpqPerQuarter
                                : position);
        info.setTimeInSamples(samplesPlayed);
        clock.updateFromHost(info);

        for (auto* subscriber : subscribers)
            subscriber->blockStart = samplesPlayed;
        if (audio.getNumSamples() < numSamples)
            audio.setSize(2, numSamples);
        const auto& out = clock.processBlock(numSamples, input, audio);
        for (const auto metadata : out)
            output.push_back({samplesPlayed + metadata.samplePosition, metadata.getMessage()});
        input.clear();

        samplesPlayed += numSamples;
        if (playing)
            position += numSamples * bpm / (60.0 * sampleRate);
    }

    struct TimedMessage
    {
        juce::int64 sample;
        juce::MidiMessage message;
    };

    ClockTickManager& clock;
    double sampleRate;
    double bpm;
    bool playing = false;
    double position = 0.0;
    /** Steps per quarter of the position the host reports, truncated (0: exact). Ardour reports
        its VST3 and VST 2 position in its own beat ticks, 1920 per quarter. */
    double reportedPpqPerQuarter = 0.0;
    juce::int64 samplesPlayed = 0;
    juce::MidiBuffer input;
    juce::AudioBuffer<float> audio;
    std::vector<TimedMessage> output;
    std::vector<RecordingSubscriber*> subscribers;
};

/** Block sizes 1 to 700 in a fixed pseudo-random order. */
inline std::vector<int> randomBlockSizes(unsigned seed = 7)
{
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> size(1, 700);
    std::vector<int> sizes(97);
    for (auto& s : sizes)
        s = size(random);
    return sizes;
}
