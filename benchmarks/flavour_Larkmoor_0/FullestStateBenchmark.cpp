// The fullest pages and states the page-engine flavour writes, through their readers: every
// pattern of a page active and 512 steps long, every step a note with its fields at their widest
// and its options an eighth, a quarter, a half and the whole of what a step holds (the argument,
// in bytes as written). Measured: step options read into a step; a page file of such a page
// loaded into a page (PluginModel::loadPageFromFilename); the state of twelve such pages restored
// through setStateInformation on the message thread (the restore reaches the pages at once there)
// with the messages it posts, with the peak resident memory above what the process held before
// (goal: under 2 s of CPU on a quiet machine and under 500 MB).
// Each page and state must be read back as it was written: an error otherwise.

#include "../HostStateMeasures.h"
#include "../RunLength.h"
#include "app/PluginModel.h"
#include "core/PageModel.h"
#include "core/PatternModel.h"
#include "core/StepData.h"
#include "host/PentaroAudioProcessor.h"
#include "persistence/LoadSave.h"
#include "tests/support/FullestPage.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace
{
    /** What a step holds of options, as written. */
    constexpr std::int64_t stepOptionBytes = (std::int64_t) StepData::maxExtraDataBytes;

    juce::MemoryBlock stateOf(PentaroAudioProcessor& processor)
    {
        juce::MemoryBlock block;
        processor.getStateInformation(block);
        return block;
    }

    /** An eighth, a quarter, a half and the whole of what a step holds; the whole only in the
        smallest run. */
    void eighthToWhole(benchmark::internal::Benchmark* benchmark)
    {
        const auto sizes = run_length::once() ? std::vector<std::int64_t>{stepOptionBytes}
                                              : std::vector<std::int64_t>{stepOptionBytes / 8, stepOptionBytes / 4,
                                                                          stepOptionBytes / 2, stepOptionBytes};
        for (const auto bytes : sizes)
            benchmark->Arg(bytes);
    }
}

static void BM_ReadStepOptions(benchmark::State& state)
{
    const auto options = testing_support::optionsOfWrittenBytes((size_t) state.range(0));
    StepData step("-", 0);
    for (auto _ : state)
    {
        step.clearExtraData();
        step.setExtraDataValuesFromString(options);
    }
    if (step.getExtraDataString() != options)
        state.SkipWithError("the options were not read as written");
}
BENCHMARK(BM_ReadStepOptions)->Apply(eighthToWhole)->Unit(benchmark::kMicrosecond);

static void BM_LoadFullestPageFile(benchmark::State& state)
{
    PentaroAudioProcessor processor;
    auto& model = processor.pluginModel;
    testing_support::fillFullestPage(*model.getPage(0), (size_t) state.range(0));
    const auto text = model.loadSave->getXmlForPageModel(model.getPage(0), 0, false)->toString();
    const auto file = juce::File::getSpecialLocation(juce::File::tempDirectory).getChildFile("fullest.pge");
    file.replaceWithText(text);
    for (auto _ : state)
        if (!model.loadPageFromFilename(model.getPage(1), file.getFullPathName()))
            state.SkipWithError("the page file was refused");
    if (model.loadSave->getXmlForPageModel(model.getPage(1), 0, false)->toString() != text)
        state.SkipWithError("the page was not read back as it was written");
    state.counters["fileMB"] = (double) file.getSize() / 1024.0 / 1024.0;
}
BENCHMARK(BM_LoadFullestPageFile)->Apply(eighthToWhole)->Unit(benchmark::kMillisecond)->Iterations(3);

static void BM_RestoreFullestState(benchmark::State& state)
{
    juce::MemoryBlock chunk;
    {
        PentaroAudioProcessor source;
        for (int page = 0; page < LoadSave::numberOfStatePages; ++page)
            testing_support::fillFullestPage(*source.pluginModel.getPage(page), (size_t) state.range(0));
        chunk = stateOf(source);
    }
    PentaroAudioProcessor processor;
    host_state_measures::measureRestore(state, processor, chunk);
    // The chunk is the text with 9 bytes around it (magic, length, terminating zero).
    if (chunk.getSize() > LoadSave::maxStateChunkBytes + 9 || stateOf(processor) != chunk)
        state.SkipWithError("the state was not read back as it was written");
}
BENCHMARK(BM_RestoreFullestState)->Apply(eighthToWhole)->Unit(benchmark::kMillisecond)->Iterations(1);
