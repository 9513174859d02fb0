// Restoring page-engine state chunks of the shapes whose cost grows with their count rather than
// their bytes, through setStateInformation on the message thread (the restore reaches the pages at
// once there). Measured: the time, and the peak resident memory above what the process held
// before. Goals: every chunk the flavour takes restores in linear time, under 3 s and 1 GB; the
// chunk of 12 steps with 20,000 distinct option keys each (1.44 MB) in under 1 s.
//  - many distinct option keys on each of 12 steps (keys are single characters, here CJK ones);
//  - a flat chunk of many empty elements, up to the element count the reader takes and beyond;
//  - many "page" elements of one page, and many "pattern" elements of one pattern, each of which
//    resets what it loads into.

#include "../HostStateMeasures.h"
#include "app/PluginModel.h"
#include "core/PatternModel.h"
#include "host/PentaroAudioProcessor.h"
#include "persistence/LoadSave.h"

#include "StateChunk.h"

#include <benchmark/benchmark.h>

#include <string>

namespace
{
    constexpr int stepsWithKeys = 12;
    constexpr juce::juce_wchar firstKey = 0x4e00;

    /** Page 0, pattern 0: 12 steps, each with `keys` options of distinct keys ("{一(1)丁(1)...}"). */
    std::string stateWithOptionKeys(int keys)
    {
        std::string options = "{";
        for (int key = 0; key < keys; ++key)
            options += juce::String::charToString(firstKey + key).toStdString() + "(1)";
        options += "}";
        std::string text = "<MORVANTIC><general currentPageNumber=\"0\"/><page index=\"0\"><pattern index=\"0\" "
                           "active=\"1\" hasBeenTouched=\"1\" length=\"16\" mode=\"1\"><patternsteps length=\"16\">";
        for (int step = 0; step < stepsWithKeys; ++step)
            text += "<step index=\"" + std::to_string(step) + "\" stepType=\"1\" extraData=\"" + options + "\"/>";
        return text + "</patternsteps></pattern></page></MORVANTIC>";
    }

    /** `count` copies of `element` between `head` and `tail`. */
    std::string repeated(const std::string& head, const std::string& element, juce::int64 count,
                         const std::string& tail)
    {
        std::string text = head;
        text.reserve(head.size() + element.size() * (size_t) count + tail.size());
        for (juce::int64 i = 0; i < count; ++i)
            text += element;
        return text + tail;
    }
}

static void BM_RestoreStateWithManyOptionKeys(benchmark::State& state)
{
    PentaroAudioProcessor processor;
    const int keys = (int) state.range(0);
    const auto chunk = state_chunk::of(stateWithOptionKeys(keys));
    host_state_measures::measureRestore(state, processor, chunk);

    auto& model = processor.pluginModel;
    auto* pattern = model.getPatternModelForId(model.getPage(0)->patternIDs[0]);
    for (int step = 0; step < stepsWithKeys; ++step)
    {
        const auto& options = pattern->getStepDataForStep(step, false)->extraData;
        if ((int) options.size() != keys || options.back().key != juce::String::charToString(firstKey + keys - 1))
            state.SkipWithError("the keys were not restored in their order");
    }
}
// An eighth, a quarter, a half and all of 20,000 keys per step.
BENCHMARK(BM_RestoreStateWithManyOptionKeys)
    ->Arg(2500)
    ->Arg(5000)
    ->Arg(10000)
    ->Arg(20000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

static void BM_RestoreFlatStateChunk(benchmark::State& state)
{
    // Argument: elements in thousands.
    PentaroAudioProcessor processor;
    const auto chunk = state_chunk::of(repeated("<MORVANTIC>", "<a/>", state.range(0) * 1000, "</MORVANTIC>"));
    host_state_measures::measureRestore(state, processor, chunk);
}
BENCHMARK(BM_RestoreFlatStateChunk)
    ->Arg(LoadSave::maxStateElements / 1000)
    ->Arg(48 * 1024)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

static void BM_RestoreRepeatedPageElements(benchmark::State& state)
{
    // Argument: "page" elements in thousands, each of page 0 with one pattern of 512 steps.
    PentaroAudioProcessor processor;
    const auto chunk = state_chunk::of(repeated("<MORVANTIC>",
                                                "<page index=\"0\"><pattern index=\"0\" active=\"1\" "
                                                "hasBeenTouched=\"1\" length=\"512\"/></page>",
                                                state.range(0) * 1000, "</MORVANTIC>"));
    host_state_measures::measureRestore(state, processor, chunk);
}
BENCHMARK(BM_RestoreRepeatedPageElements)
    ->Arg(LoadSave::maxStateElements / 2000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

static void BM_RestoreRepeatedPatternElements(benchmark::State& state)
{
    // Argument: "pattern" elements in thousands, all of pattern 0 of page 0, 512 steps long.
    PentaroAudioProcessor processor;
    const auto chunk = state_chunk::of(repeated(
        "<MORVANTIC><page index=\"0\">", "<pattern index=\"0\" active=\"1\" hasBeenTouched=\"1\" length=\"512\"/>",
        state.range(0) * 1000, "</page></MORVANTIC>"));
    host_state_measures::measureRestore(state, processor, chunk);
}
BENCHMARK(BM_RestoreRepeatedPatternElements)
    ->Arg(LoadSave::maxStateElements / 1000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);
