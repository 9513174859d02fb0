// Ticks per second of the sequencer on a page with several active patterns: two pattern groups
// (one with three children), short and long note lengths, a strummed whole-chord pattern, random
// step options and a chord transformer. Items processed = ticks.

#include "app/PluginModel.h"
#include "core/PageModel.h"
#include "core/PatternModel.h"
#include "engine/SeededRandomSource.h"
#include "engine/Sequencer.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace
{
    /** A plug-in model whose page 0 holds a busy set of patterns. */
    struct BusyPage
    {
        BusyPage()
        {
            model.engineRandomSource = &random;
            model.hostPosition.isPlaying = true;
            page = model.pages[0];
            page->setSwing(0.62);
            page->scaleModel.setScaleNumber(0);
            page->inputTransformer.setValuesFromString("13,0,0,0,0,0,0_");

            set(0, "0|1|2{n(50,102)}|3|-|2|1{v(40,103)}|0B", 0);
            set(1, "0|-{#(30)}|0|-|0S(4)|-|0|-", -1)->setMode(PatternModel::modeFullChord);
            set(2, "LENGTH_THIRTYSECOND 4|3|2|1|0|1|2|3{m(50,34)}", -1)->setMode(5);
            set(3, "-1|-|-|-2{-(50)}", -1)->setMode(4);
            set(4, "0|2|4|2|0|2|4|6", 0)->setMode(3);
            set(5, "0{r(50)}|-|-|-", -1)->setMode(PatternModel::modeFullChord);
        }

        PatternModel* set(int position, const juce::String& patternString, int inputSource)
        {
            auto* pattern = model.getPatternModelForId(page->patternIDs[position]);
            pattern->setFromPatternString(patternString);
            pattern->setInputSource(inputSource);
            pattern->setActive(1, true);
            return pattern;
        }

        SeededRandomSource random{42};
        PluginModel model;
        PageModel* page = nullptr;
    };

    void runTicks(benchmark::State& state, int triggerType, std::vector<std::vector<int>> chords)
    {
        BusyPage busy;
        std::vector<std::unique_ptr<Sequencer>> sequencers;
        for (const auto& chord : chords)
        {
            sequencers.push_back(std::make_unique<Sequencer>(&busy.model.pageEngine, busy.page, triggerType, 0, 100));
            for (int note : chord)
                sequencers.back()->addInputNote(note, 100);
        }
        Sequencer::Output output;
        output.ensureStorageAllocated(1024);

        juce::int64 tick = 0;
        for (auto _ : state)
        {
            output.clearQuick();
            for (auto& sequencer : sequencers)
                sequencer->processNewTick(tick, output);
            benchmark::DoNotOptimize(output.getRawDataPointer());
            ++tick;
        }
        state.SetItemsProcessed(state.iterations());
    }
}

/** One chord sequencer over the busy page. */
static void sequencerTicksChord(benchmark::State& state)
{
    runTicks(state, 1, {{48, 60, 64, 67}});
}
BENCHMARK(sequencerTicksChord);

/** Four single-note sequencers over the busy page (a held four-note chord on trigger type 0). */
static void sequencerTicksFourSingleNotes(benchmark::State& state)
{
    runTicks(state, 0, {{48}, {60}, {64}, {67}});
}
BENCHMARK(sequencerTicksFourSingleNotes);
