// Restoring a page-engine state chunk as large as the flavour lets a host hand it over, through
// setStateInformation on the message thread (the restore reaches the pages at once there): twelve
// pages, each with the steps of one pattern carrying long lists of step options, filling the
// chunk up to the flavour's bound. The lists are far longer than a step holds (as a state written
// before steps were bounded, or made by hand, may carry them): every page is read without them.
// Measured: the time, and the peak resident memory above what the process held before (goal:
// under 3 s and 1 GB), and that the state written after it is read back (an error otherwise).

#include "../HostStateMeasures.h"
#include "app/PluginModel.h"
#include "host/PentaroAudioProcessor.h"
#include "persistence/LoadSave.h"

#include "StateChunk.h"

#include <benchmark/benchmark.h>

#include <string>

namespace
{
    /** Twelve pages of `bytes` in all: each page's pattern 0 has 512 steps whose option lists
        share the page's part of the bytes. */
    std::string stateOfSize(size_t bytes)
    {
        constexpr int pages = 12, steps = 512;
        const std::string head = "<MORVANTIC><general currentPageNumber=\"0\"/>";
        const std::string tail = "</MORVANTIC>";
        std::string text = head;
        const size_t perStep = (bytes - head.size() - tail.size()) / pages / steps;
        for (int page = 0; page < pages; ++page)
        {
            text += "<page index=\"" + std::to_string(page) +
                    "\"><pattern index=\"0\" active=\"1\" hasBeenTouched=\"1\" length=\"512\" mode=\"1\">"
                    "<patternsteps length=\"512\">";
            for (int step = 0; step < steps; ++step)
            {
                const std::string open = "<step index=\"" + std::to_string(step) + "\" stepType=\"1\" extraData=\"{r(";
                const std::string close = ")}\"/>";
                std::string values;
                while (values.size() + 2 + open.size() + close.size() < perStep)
                    values += values.empty() ? "1" : ",1";
                text += open + values + close;
            }
            text += "</patternsteps></pattern></page>";
        }
        text += tail;
        return text;
    }
}

static void BM_RestorePageStateAtTheBound(benchmark::State& state)
{
    PentaroAudioProcessor processor;
    const auto bytes = (size_t) state.range(0) * 1024 * 1024;
    const auto chunk = state_chunk::of(stateOfSize(juce::jmin(bytes, LoadSave::maxStateChunkBytes - 64)));
    host_state_measures::measureRestore(state, processor, chunk);
    // Whatever a chunk at the bound leaves in the models, the state written next is read back.
    juce::MemoryBlock next;
    processor.getStateInformation(next);
    if (LoadSave::parseStateChunk(next.getData(), next.getSize()) == nullptr)
        state.SkipWithError("the state written after the restore is refused by its reader");
    state.counters["nextStateMB"] = (double) next.getSize() / 1024.0 / 1024.0;
}
BENCHMARK(BM_RestorePageStateAtTheBound)->Arg(16)->Arg(192)->Unit(benchmark::kMillisecond)->Iterations(1);
