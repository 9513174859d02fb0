#pragma once

#include "app/PluginModel.h"
#include "core/PageModel.h"
#include "core/PatternModel.h"
#include "engine/MidiFileRecorder.h"
#include "engine/PreviewNoteSink.h"

#include <gtest/gtest.h>
#include <juce_audio_basics/juce_audio_basics.h>

#include <algorithm>
#include <cmath>
#include <ostream>
#include <vector>

/** A MIDI event at an absolute sample position. */
struct TimedEvent
{
    juce::int64 sample;
    juce::MidiMessage message;
};

/** A fake host: feeds scripted MIDI block by block into `PluginModel::processBlock`, with a fake
    play head in `hostPosition` (filled and followed by `calculateTickAdder`, as the audio
    processor does before every block), and collects the output at absolute sample positions.
*/
class BlockPlayer
{
public:
    explicit BlockPlayer(PluginModel& pluginModel, double rate = 44100.0, double beatsPerMinute = 120.0)
        : model(pluginModel), sampleRate(rate), bpm(beatsPerMinute)
    {
        model.sampleRate = sampleRate;
        model.hostPosition.bpm = bpm;
        model.hostPosition.timeSigNumerator = 4;
        model.hostPosition.timeSigDenominator = 4;
        model.calculateTickAdder(false);
    }

    void add(juce::int64 sample, const juce::MidiMessage& message) { script.push_back({sample, message}); }
    void noteOn(juce::int64 sample, int note, int velocity = 100, int channel = 1)
    {
        add(sample, juce::MidiMessage::noteOn(channel, note, (juce::uint8) velocity));
    }
    void noteOff(juce::int64 sample, int note, int channel = 1)
    {
        add(sample, juce::MidiMessage::noteOff(channel, note));
    }
    void chord(juce::int64 on, juce::int64 off, std::initializer_list<int> notes, int velocity = 100)
    {
        for (int note : notes)
            noteOn(on, note, velocity);
        for (int note : notes)
            noteOff(off, note);
    }

    /** The host plays from the given position (in quarters) on, starting with the next block. */
    void startHost(double quarters)
    {
        playing = true;
        hostStartQuarters = quarters;
        hostStartSample = samplesPlayed;
    }
    void stopHost() { playing = false; }

    /** Plays numSamples more samples in blocks of the given sizes (used in turn). */
    void play(juce::int64 numSamples, const std::vector<int>& blockSizes)
    {
        size_t next = 0;
        const juce::int64 end = samplesPlayed + numSamples;
        while (samplesPlayed < end)
        {
            const int size = (int) std::min<juce::int64>(blockSizes[next++ % blockSizes.size()], end - samplesPlayed);
            playBlock(size);
        }
    }
    void play(juce::int64 numSamples, int blockSize = 512) { play(numSamples, std::vector<int>{blockSize}); }

    /** One block: host position, timing, input events of the block, processBlock. */
    void playBlock(int size)
    {
        model.hostPosition.isPlaying = playing;
        model.hostPosition.ppqPosition =
            playing ? hostStartQuarters + (double) (samplesPlayed - hostStartSample) / samplesPerQuarter() : 0.0;
        model.calculateTickAdder(true);

        juce::MidiBuffer input;
        for (const auto& event : script)
            if (event.sample >= samplesPlayed && event.sample < samplesPlayed + size)
                input.addEvent(event.message, (int) (event.sample - samplesPlayed));

        const auto& result = model.processBlock(size, input, nullptr);
        EXPECT_TRUE(input.isEmpty());
        for (const auto metadata : result)
            output.push_back({samplesPlayed + metadata.samplePosition, metadata.getMessage()});
        samplesPlayed += size;
    }

    double samplesPerQuarter() const { return sampleRate * 60.0 / bpm; }
    double samplesPerTick() const { return samplesPerQuarter() / 96.0; }

    /** The first sample of a tick while the host plays from quarter 0. */
    juce::int64 sampleOfTick(juce::int64 tick) const { return (juce::int64) std::ceil(tick * samplesPerTick()); }
    /** The tick that an output sample belongs to while the host plays from quarter 0. */
    juce::int64 tickOfSample(juce::int64 sample) const
    {
        return (juce::int64) std::floor((sample + 0.5) / samplesPerTick());
    }

    /** Output note events as readable text: "on 60 @12" (tick), with channel and velocity. */
    std::vector<std::string> noteLog(bool withChannel = false) const
    {
        std::vector<std::string> log;
        for (const auto& event : output)
        {
            const auto& m = event.message;
            if (!m.isNoteOnOrOff())
                continue;
            std::string line = (m.isNoteOn() ? "on " : "off ") + std::to_string(m.getNoteNumber()) + " @" +
                               std::to_string(tickOfSample(event.sample));
            if (withChannel)
                line += " ch" + std::to_string(m.getChannel()) + " v" + std::to_string(m.getVelocity());
            log.push_back(line);
        }
        return log;
    }

    PluginModel& model;
    const double sampleRate;
    const double bpm;
    std::vector<TimedEvent> script;
    std::vector<TimedEvent> output;
    juce::int64 samplesPlayed = 0;
    bool playing = false;
    double hostStartQuarters = 0.0;
    juce::int64 hostStartSample = 0;
};

/** A preview synth stand-in that keeps what it is sent. */
class PreviewRecorder final : public PreviewNoteSink
{
public:
    void addMessageToQueue(const juce::MidiMessage& message) override { messages.push_back(message); }
    void getNextAudioBlock(juce::AudioBuffer<float>&, int, int numSamples) override { renderedSamples += numSamples; }

    std::vector<juce::MidiMessage> messages;
    int renderedSamples = 0;
};

/** One note of a recording: start and end in ticks. */
struct RecordedNote
{
    int note;
    int start;
    int end;
    int velocity;
    int channel;

    bool operator==(const RecordedNote& o) const
    {
        return note == o.note && start == o.start && end == o.end && velocity == o.velocity && channel == o.channel;
    }
};

inline std::ostream& operator<<(std::ostream& out, const RecordedNote& n)
{
    return out << "note " << n.note << " " << n.start << "-" << n.end << " v" << n.velocity << " ch" << n.channel;
}

/** The notes of every track of a MIDI file, ordered by start, then note. */
inline std::vector<RecordedNote> notesOf(const juce::MidiFile& file)
{
    std::vector<RecordedNote> notes;
    for (int t = 0; t < file.getNumTracks(); ++t)
    {
        juce::MidiMessageSequence track(*file.getTrack(t));
        track.updateMatchedPairs();
        for (auto* holder : track)
            if (holder->message.isNoteOn())
                notes.push_back(
                    {holder->message.getNoteNumber(), (int) holder->message.getTimeStamp(),
                     holder->noteOffObject != nullptr ? (int) holder->noteOffObject->message.getTimeStamp() : -1,
                     holder->message.getVelocity(), holder->message.getChannel()});
    }
    std::stable_sort(notes.begin(), notes.end(),
                     [](const RecordedNote& a, const RecordedNote& b)
                     { return a.start != b.start ? a.start < b.start : a.note < b.note; });
    return notes;
}

/** Renders like the generator does: chords given in ticks become note events at their tick's
    sample, the model renders the whole length offline in one block, then the playback ends.
*/
struct OfflineRender
{
    struct Chord
    {
        int startTick;
        int endTick;
        std::vector<int> notes;
    };

    static juce::MidiBuffer chordBuffer(const PluginModel& model, const std::vector<Chord>& chords, int velocity = 100)
    {
        juce::MidiBuffer buffer;
        for (const auto& chord : chords)
        {
            for (int note : chord.notes)
                buffer.addEvent(juce::MidiMessage::noteOn(1, note, (juce::uint8) velocity),
                                (int) std::floor(chord.startTick * model.samplesPerTick));
            for (int note : chord.notes)
                buffer.addEvent(juce::MidiMessage::noteOff(1, note),
                                (int) std::floor(chord.endTick * model.samplesPerTick));
        }
        return buffer;
    }

    /** Renders lengthTicks ticks of the buffer; returns the output buffer. */
    static juce::MidiBuffer render(PluginModel& model, juce::MidiBuffer& input, int lengthTicks, bool withPatch = true)
    {
        model.offlineRender = true;
        model.resetTickClock();
        const auto output = model.processBlock((int) std::floor(lengthTicks * model.samplesPerTick), input, nullptr,
                                               withPatch ? &model : nullptr);
        model.hostStopsPlaying();
        model.offlineRender = false;
        return output;
    }

    /** The finished recording as MIDI file bytes. */
    static juce::MemoryBlock fileBytes(const PluginModel& model)
    {
        juce::MemoryOutputStream stream;
        model.midiFileRecorder->midiFile.writeTo(stream, 1);
        return stream.getMemoryBlock();
    }

    /** Renders chords over lengthTicks and returns the recording's bytes. */
    static juce::MemoryBlock renderToFile(PluginModel& model, const std::vector<Chord>& chords, int lengthTicks)
    {
        auto input = chordBuffer(model, chords);
        render(model, input, lengthTicks);
        return fileBytes(model);
    }
};
