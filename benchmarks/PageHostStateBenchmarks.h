#pragma once

// The host state of a page-engine flavour with its fullest pages (twelve pages of 30 active
// patterns, every step a note with the eight options of the step-option window), through the
// host's calls and the plug-in model's timer on the message thread. Included by one benchmark
// program of each page-engine flavour (variants "0", "3" and the sub-project products of "1").
// Measured:
//  - the idle message thread: its busy fraction and the longest tick of the model's timer (goal:
//    under 1 % of a core, no tick over 10 ms);
//  - the publication of one step edit (what the timer's next tick, or a save on the message
//    thread, does after it);
//  - a restore of the fullest state into a new instance (the state a host hands a new instance when
//    it opens a project; goal at 512 steps: under 2 s of CPU on a quiet machine and under 500 MB
//    more memory), into one that holds other pages as full, and into one that holds that state
//    already: the host's call with the messages it posts, its CPU time and peak memory.
// Argument: steps per pattern.

#include "HostStateMeasures.h"

namespace
{
    /** An instance of the flavour with every page filled with `steps` full steps per pattern. */
    std::unique_ptr<PentaroAudioProcessor> fullestInstance(int steps, int take = 0)
    {
        auto processor = std::make_unique<PentaroAudioProcessor>();
        host_state_measures::fillPages(processor->pluginModel, steps, take);
        return processor;
    }
}

static void BM_IdleWithTheFullestPages(benchmark::State& state)
{
    const auto processor = fullestInstance((int) state.range(0));
    host_state_measures::measureIdle(state, *processor);
}
BENCHMARK(BM_IdleWithTheFullestPages)
    ->Apply(host_state_measures::stepsPerPattern)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(run_length::fixedIterations(3));

static void BM_PublishOneStepEditOfTheFullestPages(benchmark::State& state)
{
    const auto processor = fullestInstance((int) state.range(0));
    auto& model = processor->pluginModel;
    host_state_measures::savedChunk(*processor);
    auto* pattern = model.getPatternModelForId(model.getPage(5)->patternIDs[7]);
    int edit = 0;
    for (auto _ : state)
    {
        state.PauseTiming();
        pattern->getStepDataForStep(3, false)->setNoteValue(++edit % 5);
        state.ResumeTiming();
        model.publishHostState();
    }
}
BENCHMARK(BM_PublishOneStepEditOfTheFullestPages)
    ->Apply(host_state_measures::stepsPerPattern)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(run_length::fixedIterations(5, 1));

static void BM_RestoreTheFullestPages(benchmark::State& state)
{
    const auto chunk = host_state_measures::savedChunk(*fullestInstance((int) state.range(0)));
    PentaroAudioProcessor processor;
    host_state_measures::measureRestore(state, processor, chunk);
    // A state saved again after its restore writes the options of a step in another order (each
    // restore turns the order of two options that share a hash slot), in as many bytes.
    if (host_state_measures::savedChunk(processor).getSize() != chunk.getSize())
        state.SkipWithError("the state was not restored");
}
BENCHMARK(BM_RestoreTheFullestPages)
    ->Apply(host_state_measures::stepsPerPattern)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

static void BM_RestoreTheFullestPagesOverOthers(benchmark::State& state)
{
    const auto chunk = host_state_measures::savedChunk(*fullestInstance((int) state.range(0)));
    const auto processor = fullestInstance((int) state.range(0), 1);
    host_state_measures::savedChunk(*processor);
    host_state_measures::measureRestore(state, *processor, chunk);
}
BENCHMARK(BM_RestoreTheFullestPagesOverOthers)
    ->Apply(host_state_measures::stepsPerPattern)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

static void BM_RestoreTheFullestPagesItHolds(benchmark::State& state)
{
    // The host restores what it saved a moment before: the models hold it already.
    const auto processor = fullestInstance((int) state.range(0));
    const auto chunk = host_state_measures::savedChunk(*processor);
    host_state_measures::measureRestore(state, *processor, chunk);
}
BENCHMARK(BM_RestoreTheFullestPagesItHolds)
    ->Apply(host_state_measures::stepsPerPattern)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);
