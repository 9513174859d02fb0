// A chord progression text as long as the progression texts may be (MidiDataModel::maxEvents note
// events): reading it as a ".cps" text (also from a file, in one piece or in several that overlap
// in time), writing and restoring it with the host's state, and rendering one patch over it. Each runs on the message
// thread, so each should take well under a second; the argument is the number of note events, to show how the time
// grows with them.

#include "app/PluginModel.h"
#include "generator/ChordProgressionFiles.h"
#include "generator/GeneratorModel.h"
#include "generator/MidiDataModel.h"
#include "generator/PatchModel.h"
#include "persistence/LoadSave.h"

#include "LongProgression.h"
#include "RunLength.h"

#include <benchmark/benchmark.h>

using long_progression::cpsText;

/** Reading a ".cps" text and accepting it, as the chord progression chooser does. */
static void BM_LoadLongProgressionText(benchmark::State& state)
{
    PluginModel model;
    auto& progression = GeneratorModel::of(model)->chordProgressionModel;
    const auto text = cpsText((int) state.range(0));
    for (auto _ : state)
        progression.loadChordProgressionFromDataString(text, true);
    state.counters["events"] = (double) progression.midiFileSequence.getNumEvents();
}
BENCHMARK(BM_LoadLongProgressionText)->Arg(25000)->Arg(100000)->Unit(benchmark::kMillisecond);

/** Opening a ".cps" file of the recent list, as a double click there does: the file read and its
    progression loaded and accepted. Arguments: the note events of each progression in eighths of
    the most a progression holds, and the "data:" pieces its text comes in (one, or several that
    overlap in time). */
static void BM_OpenProgressionFile(benchmark::State& state)
{
    PluginModel model;
    auto& progression = GeneratorModel::of(model)->chordProgressionModel;
    const int events = MidiDataModel::maxEvents / 8 * (int) state.range(0);
    const auto file = juce::File::getSpecialLocation(juce::File::tempDirectory)
                          .getChildFile("pieces")
                          .withFileExtension(ChordProgressionFiles::extension);
    if (!ChordProgressionFiles::writeFile(file, cpsText(events, (int) state.range(1))))
        state.SkipWithError("the file could not be written");
    for (auto _ : state)
    {
        juce::String text;
        if (ChordProgressionFiles::readFile(file, text) != RegularFile::Outcome::read)
            state.SkipWithError("the file could not be read");
        progression.loadChordProgressionFromDataString(text, true);
    }
    file.deleteFile();
    state.counters["events"] = (double) progression.originalMidiFileSequence.getNumEvents();
}
BENCHMARK(BM_OpenProgressionFile)
    ->ArgsProduct({run_length::eighthsOfTheBound(), {1, 4}})
    ->Unit(benchmark::kMillisecond);

/** Writing the generator's state with the progression, as the host saves its project. */
static void BM_SaveLongProgressionState(benchmark::State& state)
{
    PluginModel model;
    auto& generator = *GeneratorModel::of(model);
    generator.chordProgressionModel.loadChordProgressionFromDataString(cpsText((int) state.range(0)), true);
    for (auto _ : state)
        benchmark::DoNotOptimize(generator.chordProgressionModel.getXmlFromModel());
}
BENCHMARK(BM_SaveLongProgressionState)->Arg(25000)->Arg(100000)->Unit(benchmark::kMillisecond);

/** Restoring the progression from the host's state. */
static void BM_RestoreLongProgressionState(benchmark::State& state)
{
    PluginModel model;
    auto& progression = GeneratorModel::of(model)->chordProgressionModel;
    progression.loadChordProgressionFromDataString(cpsText((int) state.range(0)), true);
    const auto element = progression.getXmlFromModel();
    for (auto _ : state)
        progression.setModelFromXml(element.get());
    state.counters["events"] = (double) progression.midiFileSequence.getNumEvents();
}
BENCHMARK(BM_RestoreLongProgressionState)->Arg(25000)->Arg(100000)->Unit(benchmark::kMillisecond);

/** Rendering one patch of sixteenth notes over the whole progression. */
static void BM_RenderPatchOverLongProgression(benchmark::State& state)
{
    PluginModel model;
    auto& generator = *GeneratorModel::of(model);
    generator.chordProgressionModel.loadChordProgressionFromDataString(cpsText((int) state.range(0)), true);

    PageModel page(&model, PageModel::scratchPageIndex);
    page.quiet = true;
    const auto patterns = page.getPatternModels();
    patterns[0]->setFromPatternString("0|1|2|1");
    patterns[0]->setActive(1, true);
    const auto container =
        LoadSave::convertStringToDatastring(model.loadSave->getXmlForPageModel(&page, 0, true)->toString(), "mvp1");
    PatchModel patch(&model, &generator);
    patch.setModelFromScript("Name: Arp\nsimple: " + container);

    for (auto _ : state)
    {
        state.PauseTiming();
        patch.setIsDataGenerated(false, true);
        const auto settings = generator.takeRenderSettings();
        state.ResumeTiming();
        if (!generator.generateMidiDataForPatch(&patch, settings.chordFile, settings.chordSequence, settings))
            state.SkipWithError("the patch did not render");
    }
    const auto file = patch.getMidiFile();
    state.counters["renderedEvents"] = file.getNumTracks() > 0 ? (double) file.getTrack(0)->getNumEvents() : 0.0;
    juce::MessageManager::getInstance()->runDispatchLoopUntil(10);
}
BENCHMARK(BM_RenderPatchOverLongProgression)->Arg(25000)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(1);
