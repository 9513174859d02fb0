// Restoring a generator state chunk whose "selectedTags" holds many tags, through the host's
// setStateInformation on the message thread (the restore reaches the models at once there).
// Tags "t0".."t<n>" that the library does not know; 128,000 of them make a chunk of 1.17 MB, a
// quarter of what the flavour's state may hold (goal: under 100 ms).

#include "app/PluginModel.h"
#include "generator/GeneratorModel.h"
#include "host/PentaroAudioProcessor.h"

#include <benchmark/benchmark.h>

static void BM_RestoreStateWithManyTags(benchmark::State& state)
{
    PentaroAudioProcessor processor;
    juce::MemoryBlock saved;
    processor.getStateInformation(saved);
    auto xml = juce::AudioProcessor::getXmlFromBinary(saved.getData(), (int) saved.getSize());
    auto* general = xml != nullptr ? xml->getChildByName(GeneratorModel::xmlGeneralTag) : nullptr;
    if (general == nullptr)
    {
        state.SkipWithError("no generator state");
        return;
    }
    juce::StringArray tags;
    for (int i = 0; i < (int) state.range(0); ++i)
        tags.add("t" + juce::String(i));
    general->setAttribute("selectedTags", tags.joinIntoString("|"));
    juce::MemoryBlock chunk;
    juce::AudioProcessor::copyXmlToBinary(*xml, chunk);

    for (auto _ : state)
        processor.setStateInformation(chunk.getData(), (int) chunk.getSize());
    state.counters["chunkKB"] = (double) chunk.getSize() / 1024.0;
}
BENCHMARK(BM_RestoreStateWithManyTags)
    ->Arg(4000)
    ->Arg(16000)
    ->Arg(128000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);
