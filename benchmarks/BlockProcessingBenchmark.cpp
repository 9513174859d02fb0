// Cost of PluginModel::processBlock: an offline render of one typical page (three patterns) over
// an 8-bar progression of 8 chords, as the generator renders every patch (items = renders), and
// live blocks of 64 and 512 samples with a chord held while the host plays (items = blocks).

#include "app/PluginModel.h"
#include "core/PageModel.h"
#include "core/PatternModel.h"
#include "engine/MidiFileRecorder.h"
#include "engine/SeededRandomSource.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

namespace
{
    constexpr int barTicks = 384;
    constexpr int bars = 8;

    /** A plug-in model whose page 0 holds a typical three-pattern page. */
    struct TypicalPage
    {
        TypicalPage()
        {
            model.engineRandomSource = &random;
            auto* page = model.getPage(0);
            page->setSwing(0.58);
            set(0, "0|1|2|1|0|-|3|2{v(30,90)}", 0);
            set(1, "0|-|-|-|0|-|0|-", -1)->setMode(PatternModel::modeFullChord);
            set(2, "LENGTH_THIRTYSECOND 0|2|1|2|0|2|1|3", -1)->setMode(5);
        }

        PatternModel* set(int position, const juce::String& patternString, int inputSource)
        {
            auto* pattern = model.getPatternModelForId(model.getPage(0)->patternIDs[position]);
            pattern->setFromPatternString(patternString);
            pattern->setInputSource(inputSource);
            pattern->setActive(1, true);
            return pattern;
        }

        SeededRandomSource random{3};
        PluginModel model;
    };

    /** Eight chords, one per bar, as note events on their ticks' samples. */
    juce::MidiBuffer progression(const PluginModel& model)
    {
        const std::vector<std::vector<int>> chords{{60, 64, 67}, {57, 60, 64}, {53, 57, 60}, {55, 59, 62},
                                                   {52, 55, 59}, {57, 60, 64}, {50, 53, 57}, {55, 59, 62, 65}};
        juce::MidiBuffer buffer;
        for (int bar = 0; bar < bars; ++bar)
        {
            const int on = (int) std::floor(bar * barTicks * model.samplesPerTick);
            const int off = (int) std::floor((bar + 1) * barTicks * model.samplesPerTick);
            for (int note : chords[(size_t) bar])
                buffer.addEvent(juce::MidiMessage::noteOn(1, note, (juce::uint8) 100), on);
            for (int note : chords[(size_t) bar])
                buffer.addEvent(juce::MidiMessage::noteOff(1, note), off);
        }
        return buffer;
    }
}

/** One offline render of the page over the progression, recording finalized. */
static void offlineRenderOfOnePageOverEightBars(benchmark::State& state)
{
    TypicalPage typical;
    auto& model = typical.model;
    const auto chords = progression(model);
    const int numSamples = (int) std::floor(bars * barTicks * model.samplesPerTick);
    juce::MidiBuffer input;

    for (auto _ : state)
    {
        input = chords;
        model.offlineRender = true;
        model.resetTickClock();
        model.processBlock(numSamples, input, nullptr, &model);
        model.hostStopsPlaying();
        model.offlineRender = false;
        benchmark::DoNotOptimize(model.midiFileRecorder->midiFile.getNumTracks());
    }
    state.SetItemsProcessed(state.iterations());
    state.counters["notes"] = (double) model.midiFileRecorder->noteOnCount;
}
BENCHMARK(offlineRenderOfOnePageOverEightBars)->Unit(benchmark::kMicrosecond);

/** One live block while the host plays and a chord is held. */
static void liveBlock(benchmark::State& state)
{
    const int blockSize = (int) state.range(0);
    TypicalPage typical;
    auto& model = typical.model;
    model.hostPosition.bpm = 120.0;
    model.hostPosition.timeSigNumerator = 4;
    model.hostPosition.timeSigDenominator = 4;
    model.hostPosition.isPlaying = true;

    juce::MidiBuffer input;
    for (int note : {48, 60, 64, 67})
        input.addEvent(juce::MidiMessage::noteOn(1, note, (juce::uint8) 100), 0);

    juce::int64 samplesPlayed = 0;
    const double samplesPerQuarter = model.sampleRate * 60.0 / 120.0;
    for (auto _ : state)
    {
        model.hostPosition.ppqPosition = (double) samplesPlayed / samplesPerQuarter;
        model.calculateTickAdder(true);
        const auto& output = model.processBlock(blockSize, input, nullptr);
        benchmark::DoNotOptimize(output.getNumEvents());
        samplesPlayed += blockSize;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(liveBlock)->Arg(64)->Arg(512);
