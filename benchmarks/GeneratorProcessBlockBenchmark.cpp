// Cost of one host block in the generator flavour: PentaroAudioProcessor::processBlock while the
// host plays a dense active patch (eight-note chords on every sixteenth, looping over one bar),
// with the preview synthesizer's sine voices or its SoundFont sound. Items = blocks; the counter
// "budget_us" is the block's real-time duration at 48 kHz, to compare with the time per block.

#include "generator/GeneratorModel.h"
#include "host/PentaroAudioProcessor.h"
#include "host/SynthAudioSource.h"

#include <benchmark/benchmark.h>

namespace
{
    constexpr double sampleRate = 48000.0;
    constexpr double bpm = 128.0;

    struct PlayingHost : juce::AudioPlayHead
    {
        juce::Optional<PositionInfo> getPosition() const override
        {
            PositionInfo info;
            info.setBpm(bpm);
            info.setIsPlaying(true);
            info.setPpqPosition((double) samples * bpm / (60.0 * sampleRate));
            info.setTimeInSamples(samples);
            return info;
        }
        juce::int64 samples = 0;
    };

    juce::MidiFile densePatch()
    {
        juce::MidiMessageSequence track;
        for (int step = 0; step < 16; ++step)
            for (int voice = 0; voice < 8; ++voice)
            {
                const int note = 40 + voice * 5 + step % 3;
                track.addEvent(juce::MidiMessage::noteOn(1, note, (juce::uint8) 90), step * 24.0);
                track.addEvent(juce::MidiMessage::noteOff(1, note), step * 24.0 + 20.0);
            }
        track.sort();
        juce::MidiFile file;
        file.setTicksPerQuarterNote(96);
        file.addTrack(track);
        return file;
    }

    void generatorProcessBlock(benchmark::State& state)
    {
        const int blockSize = (int) state.range(0);
        const bool soundFont = state.range(1) != 0;

        PlayingHost host;
        PentaroAudioProcessor processor;
        processor.setPlayHead(&host);
        processor.prepareToPlay(sampleRate, blockSize);
        GeneratorModel::of(processor.pluginModel)->setMidiFileForDawPlay(densePatch(), 384, juce::String());
        auto& synth = *processor.pluginModel.previewSynth;
        if (soundFont)
            synth.setUsingSoundFontSound();
        else
            synth.setUsingSineWaveSound();
        const auto* realSynth = dynamic_cast<SynthAudioSource*>(&synth);
        state.SetLabel(realSynth != nullptr && realSynth->getMode() == SynthAudioSource::modeSoundFont ? "SoundFont"
                                                                                                       : "sine voices");

        juce::AudioBuffer<float> audio(2, blockSize);
        juce::MidiBuffer midi;
        midi.ensureSize(32768);
        for (auto _ : state)
        {
            midi.clear();
            processor.processBlock(audio, midi);
            benchmark::DoNotOptimize(audio.getReadPointer(0));
            host.samples += blockSize;
        }
        state.SetItemsProcessed(state.iterations());
        // The real-time budget of one block, to hold against the time per block.
        state.counters["budget_us"] = blockSize / sampleRate * 1.0e6;
        processor.setPlayHead(nullptr);
    }
}

BENCHMARK(generatorProcessBlock)->ArgsProduct({{64, 512}, {0, 1}})->ArgNames({"block", "soundFont"});
