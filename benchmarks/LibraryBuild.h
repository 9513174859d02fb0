#pragma once

#include "generator/GeneratorModel.h"

#include <benchmark/benchmark.h>

/** Times building the generator's patch library from `script` as the generator model does while
    the plug-in opens (the script reader, then the tag tables); reports the script's size and the
    number of patches. */
inline void measureLibraryBuild(benchmark::State& state, GeneratorModel& generator, const juce::String& script)
{
    for (auto _ : state)
    {
        generator.loadPatchesFromScript(script);
        generator.prepareTags();
        benchmark::DoNotOptimize(generator.patchModels.size());
    }
    state.counters["scriptKilobytes"] = (double) script.getNumBytesAsUTF8() / 1024.0;
    state.counters["patches"] = generator.patchModels.size();
}
