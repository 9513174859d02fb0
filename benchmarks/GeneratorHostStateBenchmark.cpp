// The host state of the generator flavour with its largest chord progression (both the original
// and the transformed progression at MidiDataModel::maxEvents note events), through the host's
// calls and the plug-in model's timer on the message thread. Measured:
//  - the idle message thread: its busy fraction and the longest tick of the model's timer (goal:
//    under 1 % of a core, no tick over 10 ms);
//  - the publication of one settings edit (the swing);
//  - a restore of that state into a new instance, into one that holds another progression as
//    long, and into one that holds that state already (goal: under 3 s and 1 GB): time and peak
//    memory; and a restore of a state whose progression texts come in several "data:" pieces that
//    overlap in time, as a state from elsewhere may give them.
// Argument: note events of each progression (an eighth, a quarter, a half and all of the most a
// progression holds; the smallest run takes only the eighth).

#include "generator/GeneratorModel.h"
#include "generator/MidiDataModel.h"

#include "HostStateMeasures.h"
#include "LongProgression.h"

namespace
{
    /** An instance whose progression (left for review, so that no patch renders) holds `events`
        note events. */
    std::unique_ptr<PentaroAudioProcessor> instanceWithProgression(int events)
    {
        auto processor = std::make_unique<PentaroAudioProcessor>();
        GeneratorModel::of(processor->pluginModel)
            ->chordProgressionModel.loadChordProgressionFromDataString(long_progression::cpsText(events), false);
        return processor;
    }

    /** The element of `tag` in `element` or below it, or null. */
    juce::XmlElement* findElement(juce::XmlElement& element, const juce::String& tag)
    {
        if (element.hasTagName(tag))
            return &element;
        for (auto* child : element.getChildIterator())
            if (auto* found = findElement(*child, tag))
                return found;
        return nullptr;
    }

    /** The state chunk of an instance whose progressions hold `events` note events each, with
        both texts written again in `pieces` "data:" pieces that overlap in time; empty when the
        saved state holds no progression. */
    juce::MemoryBlock chunkWithProgressionPieces(int events, int pieces)
    {
        const auto saved = host_state_measures::savedChunk(*instanceWithProgression(events));
        const auto xml = juce::AudioProcessor::getXmlFromBinary(saved.getData(), (int) saved.getSize());
        auto* progression = xml != nullptr ? findElement(*xml, ChordProgressionModel::xmlTag) : nullptr;
        if (progression == nullptr)
            return {};
        const auto text = long_progression::progressionText(events, pieces);
        progression->setAttribute(ChordProgressionModel::xmlTransformedAttribute, text);
        progression->setAttribute(ChordProgressionModel::xmlOriginalAttribute, text);
        juce::MemoryBlock chunk;
        juce::AudioProcessor::copyXmlToBinary(*xml, chunk);
        return chunk;
    }

    void progressionEvents(benchmark::internal::Benchmark* benchmark)
    {
        host_state_measures::eighthsToWhole(benchmark, MidiDataModel::maxEvents, MidiDataModel::maxEvents / 8);
    }
}

static void BM_IdleWithTheLargestProgression(benchmark::State& state)
{
    const auto processor = instanceWithProgression((int) state.range(0));
    host_state_measures::measureIdle(state, *processor);
}
BENCHMARK(BM_IdleWithTheLargestProgression)
    ->Apply(progressionEvents)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(run_length::fixedIterations(3));

static void BM_PublishOneSettingsEditWithTheLargestProgression(benchmark::State& state)
{
    const auto processor = instanceWithProgression((int) state.range(0));
    auto& model = processor->pluginModel;
    auto& generator = *GeneratorModel::of(model);
    host_state_measures::savedChunk(*processor);
    int edit = 0;
    for (auto _ : state)
    {
        state.PauseTiming();
        generator.setSwing(0.5 + (++edit % 5) * 0.05);
        state.ResumeTiming();
        model.publishHostState();
    }
}
BENCHMARK(BM_PublishOneSettingsEditWithTheLargestProgression)
    ->Apply(progressionEvents)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(run_length::fixedIterations(5, 1));

static void BM_RestoreTheLargestProgression(benchmark::State& state)
{
    const auto chunk = host_state_measures::savedChunk(*instanceWithProgression((int) state.range(0)));
    PentaroAudioProcessor processor;
    host_state_measures::measureRestore(state, processor, chunk);
}
BENCHMARK(BM_RestoreTheLargestProgression)->Apply(progressionEvents)->Unit(benchmark::kMillisecond)->Iterations(1);

static void BM_RestoreTheLargestProgressionOverAnother(benchmark::State& state)
{
    const auto events = (int) state.range(0);
    const auto chunk = host_state_measures::savedChunk(*instanceWithProgression(events));
    // One chord less: another progression of nearly the same length.
    const auto processor = instanceWithProgression(events - 2 * long_progression::notesPerChord);
    host_state_measures::savedChunk(*processor);
    host_state_measures::measureRestore(state, *processor, chunk);
}
BENCHMARK(BM_RestoreTheLargestProgressionOverAnother)
    ->Apply(progressionEvents)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

static void BM_RestoreTheLargestProgressionItHolds(benchmark::State& state)
{
    const auto processor = instanceWithProgression((int) state.range(0));
    const auto chunk = host_state_measures::savedChunk(*processor);
    host_state_measures::measureRestore(state, *processor, chunk);
}
BENCHMARK(BM_RestoreTheLargestProgressionItHolds)
    ->Apply(progressionEvents)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

/** Argument: note events of each progression, as above; the texts come in four pieces. */
static void BM_RestoreTheLargestProgressionInPieces(benchmark::State& state)
{
    const auto events = (int) state.range(0);
    const auto chunk = chunkWithProgressionPieces(events, 4);
    if (chunk.isEmpty())
        state.SkipWithError("the saved state holds no progression");
    PentaroAudioProcessor processor;
    host_state_measures::measureRestore(state, processor, chunk);
    const auto& progression = GeneratorModel::of(processor.pluginModel)->chordProgressionModel;
    state.counters["events"] = (double) progression.midiFileSequence.getNumEvents();
    if (progression.midiFileSequence.getNumEvents() == 0)
        state.SkipWithError("the progression was not restored");
}
BENCHMARK(BM_RestoreTheLargestProgressionInPieces)
    ->Apply(progressionEvents)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);
