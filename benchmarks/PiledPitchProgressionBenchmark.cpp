// One pitch piled on two ticks: every note-on of it at the first tick, every note-off at the
// second. Pairing such a progression puts a note-off before each note-on but the last, which the
// framework's own pairing does by inserting into the middle of its list each time (the square of
// the events). The pairing and the ".cps" load it is part of both run on the message thread and
// should grow in proportion to the events: the fitted complexity should read N.

#include "app/PluginModel.h"
#include "core/MidiTools.h"
#include "generator/GeneratorModel.h"
#include "generator/MidiDataModel.h"

#include <benchmark/benchmark.h>

#include <string>

namespace
{
    constexpr int pitch = 60;

    /** `events` events of the piled shape, half note-ons at tick 0, half note-offs at tick 1. */
    juce::MidiMessageSequence piledSequence(int events)
    {
        juce::MidiMessageSequence sequence;
        for (int i = 0; i < events / 2; ++i)
            sequence.addEvent(juce::MidiMessage::noteOn(1, pitch, (juce::uint8) 100).withTimeStamp(0.0));
        for (int i = 0; i < events / 2; ++i)
            sequence.addEvent(juce::MidiMessage::noteOff(1, pitch).withTimeStamp(1.0));
        return sequence;
    }

    /** A ".cps" text whose two progressions, once paired, hold about `pairedEvents` events of the
        piled shape each: a third note-ons, a third the note-offs pairing puts in, a third note-offs. */
    juce::String piledCpsText(int pairedEvents)
    {
        const int notes = (pairedEvents + 1) / 3;
        std::string half = "bpm:120;mt:4;mb:4;tpq:96;sRoot:0;sScale:1;data:";
        for (int i = 0; i < notes; ++i)
            half += "N60,100:0|";
        for (int i = 0; i < notes; ++i)
            half += "n60:1|";
        half += ";";
        return juce::String(half + "^" + half);
    }
}

/** The pairing alone, over a fresh copy of the unpaired sequence each time. */
static void BM_PairPiledPitch(benchmark::State& state)
{
    const auto unpaired = piledSequence((int) state.range(0));
    for (auto _ : state)
    {
        auto sequence = unpaired;
        MidiTools::updateMatchedPairs(sequence);
        benchmark::DoNotOptimize(sequence.getNumEvents());
    }
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_PairPiledPitch)->Arg(25000)->Arg(50000)->Arg(100000)->Complexity()->Unit(benchmark::kMillisecond);

/** The framework's own pairing of the same shape, for comparison. */
static void BM_FrameworkPairPiledPitch(benchmark::State& state)
{
    const auto unpaired = piledSequence((int) state.range(0));
    for (auto _ : state)
    {
        auto sequence = unpaired;
        sequence.updateMatchedPairs();
        benchmark::DoNotOptimize(sequence.getNumEvents());
    }
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_FrameworkPairPiledPitch)->Arg(25000)->Arg(50000)->Arg(100000)->Complexity()->Unit(benchmark::kMillisecond);

/** Loading such a ".cps" text for review, as the chord progression chooser does with a factory
    file; the argument is the number of events each progression holds once loaded. */
static void BM_LoadPiledPitchProgressionText(benchmark::State& state)
{
    PluginModel model;
    auto& progression = GeneratorModel::of(model)->chordProgressionModel;
    const auto text = piledCpsText((int) state.range(0));
    for (auto _ : state)
        progression.loadChordProgressionFromDataString(text, false);
    if (progression.midiFileSequence.getNumEvents() > MidiDataModel::maxEvents ||
        progression.midiFileSequence.getNumEvents() < state.range(0) - 2)
        state.SkipWithError("the progression was not loaded whole");
    state.counters["events"] = (double) progression.midiFileSequence.getNumEvents();
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_LoadPiledPitchProgressionText)
    ->Arg(25000)
    ->Arg(50000)
    ->Arg(100000)
    ->Complexity()
    ->Unit(benchmark::kMillisecond);
