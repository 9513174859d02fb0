// The shipped patch library (the generator script compiled from resources/library/): building it
// as the generator model does while the plug-in opens, and rendering all of it over an 8-chord
// progression, cold (every page script runs) and warm (after a swing change, the pages that need
// no chords are reused). Reports patches per second.

#include "app/BinaryResources.h"
#include "app/PluginModel.h"
#include "generator/GeneratorModel.h"
#include "generator/PatchModel.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace
{
    constexpr int ticksPerBar = 384;

    juce::String shippedScript()
    {
        int size = 0;
        const char* data = BinaryData::getNamedResource("extraDataLarkmoor_txt", size);
        return data != nullptr ? juce::String(data, (size_t) size) : juce::String();
    }

    /** Eight one-bar chords in A minor, bass and triad, as the generator plays a progression. */
    void setEightChords(GeneratorModel& generator)
    {
        const std::vector<std::vector<int>> chords{{45, 57, 60, 64}, {41, 57, 60, 65}, {48, 55, 60, 64},
                                                   {43, 55, 59, 62}, {45, 57, 60, 64}, {38, 57, 62, 65},
                                                   {40, 56, 59, 64}, {45, 57, 60, 64}};
        juce::MidiMessageSequence sequence;
        for (size_t c = 0; c < chords.size(); ++c)
            for (int note : chords[c])
            {
                sequence.addEvent(juce::MidiMessage::noteOn(1, note, (juce::uint8) 100), (double) c * ticksPerBar);
                sequence.addEvent(juce::MidiMessage::noteOff(1, note, (juce::uint8) 0), (double) (c + 1) * ticksPerBar);
            }
        sequence.sort();
        sequence.updateMatchedPairs();
        auto& progression = generator.chordProgressionModel;
        progression.midiFileSequence = sequence;
        progression.midiFile.clear();
        progression.midiFile.setTicksPerQuarterNote(96);
        progression.midiFile.addTrack(sequence);
    }
}

static void BM_BuildShippedLibrary(benchmark::State& state)
{
    PluginModel model;
    auto& generator = *GeneratorModel::of(model);
    const auto script = shippedScript();
    for (auto _ : state)
    {
        generator.loadPatchesFromScript(script);
        generator.prepareTags();
        benchmark::DoNotOptimize(generator.patchModels.size());
    }
    state.counters["scriptKilobytes"] = (double) script.getNumBytesAsUTF8() / 1024.0;
    state.counters["patches"] = generator.patchModels.size();
}
BENCHMARK(BM_BuildShippedLibrary)->Unit(benchmark::kMillisecond);

static void BM_RenderShippedLibraryOverEightChords(benchmark::State& state)
{
    const bool warm = state.range(0) != 0;
    PluginModel model;
    auto& generator = *GeneratorModel::of(model);
    const auto script = shippedScript();
    setEightChords(generator);
    generator.generatePatchesOutput(false, true, true, {});
    int swingStep = 0;
    for (auto _ : state)
    {
        state.PauseTiming();
        if (warm)
            generator.setSwing(0.5 + 0.01 * (++swingStep % 2));
        else
        {
            // A new library is not rendered until a chord progression marks its patches stale.
            generator.loadPatchesFromScript(script);
            for (auto* patch : generator.patchModels)
                patch->setIsDataGenerated(false, true);
        }
        state.ResumeTiming();
        generator.generatePatchesOutput(false, true, true, {});
        benchmark::DoNotOptimize(generator.patchModels.getFirst()->getMidiFile().getNumTracks());
    }
    state.counters["patchesPerSecond"] = benchmark::Counter(
        (double) generator.patchModels.size() * (double) state.iterations(), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_RenderShippedLibraryOverEightChords)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
