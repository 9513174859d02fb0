// The shipped patch library (the generator script compiled from resources/library/): building it
// as the generator model does while the plug-in opens, and rendering all of it over an 8-chord
// progression, cold (every page script runs) and warm (after a swing change, the pages that need
// no chords are reused). Reports patches per second.

#include "LibraryBuild.h"
#include "app/BinaryResources.h"
#include "app/PluginModel.h"
#include "generator/GeneratorModel.h"
#include "generator/PatchModel.h"
#include "tests/support/ChordProgressionSetup.h"

#include <benchmark/benchmark.h>

namespace
{
    juce::String shippedScript()
    {
        int size = 0;
        const char* data = BinaryData::getNamedResource("extraDataLarkmoor_txt", size);
        return data != nullptr ? juce::String(data, (size_t) size) : juce::String();
    }
}

static void BM_BuildShippedLibrary(benchmark::State& state)
{
    PluginModel model;
    auto& generator = *GeneratorModel::of(model);
    measureLibraryBuild(state, generator, shippedScript());
}
BENCHMARK(BM_BuildShippedLibrary)->Unit(benchmark::kMillisecond);

static void BM_RenderShippedLibraryOverEightChords(benchmark::State& state)
{
    const bool warm = state.range(0) != 0;
    PluginModel model;
    auto& generator = *GeneratorModel::of(model);
    const auto script = shippedScript();
    testing_support::setTransformedProgression(generator.chordProgressionModel, testing_support::eightChordsInAMinor());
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
