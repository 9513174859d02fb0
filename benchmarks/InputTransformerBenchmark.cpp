#include "core/InputTransformer.h"

#include <benchmark/benchmark.h>

namespace
{
    /** Transforms a four-chord progression over and over into a result with storage, as the
        page engine does while it plays. */
    void transformProgression(benchmark::State& state, const char* chain)
    {
        const juce::Array<int> progression[] = {{60, 64, 67}, {65, 69, 72}, {67, 71, 74}, {57, 60, 64}};
        ScaleModel scale;
        scale.setScaleNumber(0);
        InputTransformer transformer;
        transformer.setValuesFromString(chain);
        juce::Array<int> result;
        result.ensureStorageAllocated(InputTransformer::maxChordNotes);
        size_t chord = 0;
        for (auto _ : state)
        {
            transformer.transformChord(progression[chord++ % std::size(progression)], &scale, result);
            benchmark::DoNotOptimize(result.getRawDataPointer());
        }
    }
}

/** Cacheable chain: every chord after the first round comes from the process-wide cache. */
static void transformCachedChain(benchmark::State& state)
{
    transformProgression(state, "19,2_");
}
BENCHMARK(transformCachedChain);

/** Chain with memory actions: every chord is computed. */
static void transformChainWithMemory(benchmark::State& state)
{
    transformProgression(state, "20,15_");
}
BENCHMARK(transformChainWithMemory);
