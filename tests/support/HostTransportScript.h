#pragma once

// A host's transport, block by block, and what a plug-in format hands the processor of it: every
// field (as the VST3 wrapper does), or what JUCE's LV2 wrapper makes of the `time:Position`
// atoms common LV2 hosts send (bar, time signature, tempo, frame and speed, never `time:beat`;
// every block, or only when the transport changes), or less.

#include <juce_audio_processors/juce_audio_processors.h>

#include <cmath>
#include <functional>
#include <gtest/gtest.h>
#include <ostream>
#include <vector>

namespace HostTransportScript
{
    constexpr double sampleRate = 44100.0;
    constexpr int blockSize = 512;

    /** Something the user does to the host's transport, at the start of a block. */
    struct Change
    {
        enum Kind
        {
            start,
            stop,
            /** `value` is the new tempo. */
            tempo,
            /** `value` is the quarter to jump to (a locate, or a loop going round). */
            locate,
            /** `value` is the number of quarters in a bar. */
            beatsPerBar
        };
        int block;
        Kind kind;
        double value = 0.0;
    };

    /** What the plug-in's play head reports of the transport. */
    enum class Sends
    {
        /** The position in quarters and everything else, every block (VST3). */
        everything,
        /** The LV2 wrapper's reading of bar, signature, tempo, frame and speed, every block. */
        barsAndFrameEveryBlock,
        /** The same, only in blocks where the transport changed (start, stop, tempo, locate). */
        barsAndFrameOnChange,
        /** Bar, signature, tempo and speed, every block. */
        barsOnly,
        /** Frame, tempo and speed, every block. */
        frameOnly,
        /** No position ever. */
        nothing
    };

    inline const char* describe(Sends sends)
    {
        switch (sends)
        {
            case Sends::everything: return "everything";
            case Sends::barsAndFrameEveryBlock: return "bars and frame every block";
            case Sends::barsAndFrameOnChange: return "bars and frame on change";
            case Sends::barsOnly: return "bars only";
            case Sends::frameOnly: return "frame only";
            case Sends::nothing: return "nothing";
        }
        return "?";
    }

    /** The host's own transport: the true position, the tempo integrated block by block. */
    struct Transport
    {
        double bpm = 120.0;
        int beatsPerBar = 4;
        int beatUnit = 4;
        bool playing = false;
        double ppq = 0.0;
        juce::int64 frame = 0;
        /** Something changed at the start of this block. */
        bool changed = true;

        double quartersPerBar() const { return beatsPerBar * 4.0 / beatUnit; }

        void apply(const Change& change)
        {
            changed = true;
            switch (change.kind)
            {
                case Change::start: playing = true; break;
                case Change::stop: playing = false; break;
                case Change::tempo: bpm = change.value; break;
                case Change::locate:
                    // Locates happen at a steady tempo in these scripts: the frame follows from it.
                    ppq = change.value;
                    frame = (juce::int64) std::llround(change.value * 60.0 / bpm * sampleRate);
                    break;
                case Change::beatsPerBar: beatsPerBar = (int) change.value; break;
            }
        }

        void advance(int samples)
        {
            changed = false;
            if (!playing)
                return;
            ppq += samples * bpm / (60.0 * sampleRate);
            frame += samples;
        }

        juce::Optional<juce::AudioPlayHead::PositionInfo> report(Sends sends) const
        {
            if (sends == Sends::nothing || (sends == Sends::barsAndFrameOnChange && !changed))
                return juce::nullopt;
            juce::AudioPlayHead::PositionInfo info;
            info.setBpm(bpm);
            info.setIsPlaying(playing);
            const auto bar = (juce::int64) std::floor(ppq / quartersPerBar() + 1.0e-9);
            if (sends != Sends::frameOnly)
            {
                info.setTimeSignature(juce::AudioPlayHead::TimeSignature{beatsPerBar, beatUnit});
                info.setBarCount(bar);
            }
            if (sends != Sends::barsOnly)
            {
                info.setTimeInSamples(frame);
                info.setTimeInSeconds((double) frame / sampleRate);
            }
            if (sends == Sends::everything)
            {
                info.setPpqPosition(ppq);
                info.setPpqPositionOfLastBarStart((double) bar * quartersPerBar());
            }
            return info;
        }
    };

    class ScriptedPlayHead : public juce::AudioPlayHead
    {
    public:
        juce::Optional<PositionInfo> getPosition() const override { return current; }
        juce::Optional<PositionInfo> current;
    };

    /** A note the plug-in sent, at its sample counted from the first block. */
    struct Played
    {
        juce::int64 sample;
        int note;
        bool on;
    };

    inline std::ostream& operator<<(std::ostream& out, const Played& played)
    {
        return out << (played.on ? "on " : "off ") << played.note << " @" << played.sample;
    }

    /** The same notes, each within a sample of the other's time. */
    inline bool sameNotes(const std::vector<Played>& a, const std::vector<Played>& b)
    {
        if (a.size() != b.size())
            return false;
        for (size_t i = 0; i < a.size(); ++i)
            if (a[i].note != b[i].note || a[i].on != b[i].on || std::llabs(a[i].sample - b[i].sample) > 1)
                return false;
        return true;
    }

    /** Makes a processor as the plug-in format of `sends` does (the wrapper type is read when
        the processor is built). */
    template <typename Processor> std::unique_ptr<Processor> makeProcessorFor(Sends sends)
    {
        juce::AudioProcessor::setTypeOfNextNewPlugin(sends == Sends::everything
                                                         ? juce::AudioProcessor::wrapperType_VST3
                                                         : juce::AudioProcessor::wrapperType_LV2);
        auto processor = std::make_unique<Processor>();
        juce::AudioProcessor::setTypeOfNextNewPlugin(juce::AudioProcessor::wrapperType_Undefined);
        EXPECT_EQ(processor->wrapperType, sends == Sends::everything ? juce::AudioProcessor::wrapperType_VST3
                                                                     : juce::AudioProcessor::wrapperType_LV2);
        return processor;
    }

    /** Plays `blocks` blocks through the processor's play head as the script moves the
        transport; `input` adds the host's MIDI to a block. Returns the notes sent. */
    inline std::vector<Played> play(juce::AudioProcessor& processor, const std::vector<Change>& script, int blocks,
                                    Sends sends, const std::function<void(int, juce::MidiBuffer&)>& input = {})
    {
        ScriptedPlayHead head;
        processor.setPlayHead(&head);
        processor.prepareToPlay(sampleRate, blockSize);
        Transport transport;
        juce::AudioBuffer<float> audio(2, blockSize);
        juce::MidiBuffer midi;
        std::vector<Played> played;
        for (int block = 0; block < blocks; ++block)
        {
            for (const auto& change : script)
                if (change.block == block)
                    transport.apply(change);
            head.current = transport.report(sends);
            audio.clear();
            midi.clear();
            if (input)
                input(block, midi);
            processor.processBlock(audio, midi);
            for (const auto metadata : midi)
            {
                const auto message = metadata.getMessage();
                if (message.isNoteOnOrOff())
                    played.push_back({(juce::int64) block * blockSize + metadata.samplePosition,
                                      message.getNoteNumber(), message.isNoteOn()});
            }
            transport.advance(blockSize);
        }
        processor.releaseResources();
        processor.setPlayHead(nullptr);
        return played;
    }

    struct Scenario
    {
        const char* name;
        std::vector<Change> script;
    };

    /** Transports at 120 bpm in 4/4 unless they say otherwise; about 4 s each. */
    inline std::vector<Scenario> scenarios()
    {
        return {
            {"plays from the start", {{0, Change::start}}},
            {"tempo changes while playing",
             {{0, Change::start}, {60, Change::tempo, 90.0}, {170, Change::tempo, 150.0}}},
            // Hosts go round a loop inside a block; here just after the loop's end.
            {"a loop over the first bar goes round",
             {{0, Change::start}, {173, Change::locate, 0.0}, {346, Change::locate, 0.0}}},
            {"stops, moves to bar 3 and starts again",
             {{0, Change::start}, {90, Change::stop}, {120, Change::locate, 8.0}, {140, Change::start}}},
            {"starts in the middle of a bar", {{0, Change::locate, 5.5}, {10, Change::start}}},
            {"a loop over the first bar of 3/4 goes round",
             {{0, Change::beatsPerBar, 3.0},
              {0, Change::start},
              {130, Change::locate, 0.0},
              {260, Change::locate, 0.0}}},
        };
    }

    inline Scenario scenario(const juce::String& name)
    {
        for (auto& s : scenarios())
            if (name == s.name)
                return s;
        ADD_FAILURE() << "no scenario " << name;
        return {};
    }

    constexpr int scenarioBlocks = 360;

    /** A row of the tables: the notes sent for `sends` must be those sent for `reference` in the
        same scenario, `reference` played as the VST3 wrapper hands it over. */
    struct Row
    {
        const char* scenario;
        Sends sends;
        Sends reference = Sends::everything;
    };

    /** Rows over every scenario. Bars alone cannot place a start inside a bar (the loops here go
        round on bar lines). */
    inline std::vector<Row> rowsForEveryScenario()
    {
        std::vector<Row> rows;
        for (const auto& s : scenarios())
            for (auto sends :
                 {Sends::barsAndFrameEveryBlock, Sends::barsAndFrameOnChange, Sends::frameOnly, Sends::barsOnly})
                if (sends != Sends::barsOnly || juce::String(s.name) != "starts in the middle of a bar")
                    rows.push_back({s.name, sends});
        rows.push_back({"plays from the start", Sends::nothing, Sends::nothing});
        return rows;
    }
}
