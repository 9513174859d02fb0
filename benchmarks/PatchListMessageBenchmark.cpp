// Message-thread cost of one generator message with the shipped library listed: the patch list
// (one tile per patch) and the side panel re-read the models, as they do on every message of the
// generator model. A frame at 60 Hz is about 16.7 ms.

#include "app/PluginModel.h"
#include "generator/GeneratorModel.h"
#include "generator/PatchModel.h"
#include "ui/GeneratorMainComponent.h"

#include <benchmark/benchmark.h>

namespace
{
    constexpr double frameMs = 1000.0 / 60.0;

    /** Delivers `message` to both listeners of the generator model on the patch page. */
    void deliver(GeneratorMainComponent& list, const juce::String& message)
    {
        list.actionListenerCallback(message);
        list.sidePanel.actionListenerCallback(message);
    }
}

/** A message that changes nothing the list shows (a new swing): the list and panels re-read. */
static void BM_PatchListPlainMessage(benchmark::State& state)
{
    PluginModel model;
    auto& generator = *GeneratorModel::of(model);
    GeneratorMainComponent list(&model);
    list.setSize(900,
                 GeneratorMainComponent::firstRowTop + GeneratorMainComponent::rowPitch * generator.patchModels.size());
    for (auto _ : state)
        deliver(list, GeneratorModel::swingChangeMessage);
    state.counters["tiles"] = list.tiles.size();
    state.counters["frameMs"] = frameMs;
}
BENCHMARK(BM_PatchListPlainMessage)->Unit(benchmark::kMillisecond);

/** A filter message after every other patch came in or went out of the filter: tiles are shown
    and hidden, the list is laid out again and the showing patches are marked. */
static void BM_PatchListFilterMessage(benchmark::State& state)
{
    PluginModel model;
    auto& generator = *GeneratorModel::of(model);
    GeneratorMainComponent list(&model);
    list.setSize(900,
                 GeneratorMainComponent::firstRowTop + GeneratorMainComponent::rowPitch * generator.patchModels.size());
    bool half = false;
    for (auto _ : state)
    {
        state.PauseTiming();
        half = !half;
        // Unchecked: the index is in range, and the checked operator's null result makes GCC 12
        // at -O3 warn about a store through a null pointer.
        for (int i = 0; i < generator.patchModels.size(); ++i)
            generator.patchModels.getUnchecked(i)->isCurrentlyAvailable = !half || i % 2 == 0;
        state.ResumeTiming();
        deliver(list, GeneratorModel::filterPatchesMessage);
    }
    state.counters["tiles"] = list.tiles.size();
    state.counters["frameMs"] = frameMs;
}
BENCHMARK(BM_PatchListFilterMessage)->Unit(benchmark::kMillisecond);
