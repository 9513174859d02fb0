// Rendering a library of patches on one thread: cold (every page script runs) and warm (after a
// swing change the scripts' stored pages are reused), over progressions of 4 and 8 chords, in
// patches per second; and the latency from a setting change to the last visible patch rendered,
// the debounce included, with the message loop pumped as the plug-in's message thread does.

#include "RunLength.h"
#include "app/PluginModel.h"
#include "core/PageModel.h"
#include "core/PatternModel.h"
#include "generator/GeneratorModel.h"
#include "generator/PatchModel.h"
#include "persistence/LoadSave.h"
#include "tests/support/ChordProgressionSetup.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <vector>

namespace
{
    constexpr int libraryPatches = 60;
    constexpr int visiblePatches = 12;

    const char* const patternStrings[] = {"0|1|2|1|0|1|2|1", "0|-|0|-|1|-|2|-", "0|0B|-|1|#|2", "0|-|-|-|2|-|1|-",
                                          "0|1|2|3|2|1"};

    /** A library of page-script patches, in place of the shipped one: a page container with two
        patterns and a few actions. */
    void buildLibrary(PluginModel& model, GeneratorModel& generator)
    {
        generator.loadPatchesFromScript({});
        for (int i = 0; i < libraryPatches; ++i)
        {
            PageModel page(&model, PageModel::scratchPageIndex);
            page.quiet = true;
            const auto patterns = page.getPatternModels();
            patterns[0]->setFromPatternString(patternStrings[i % 5]);
            patterns[0]->setActive(1, true);
            patterns[1]->setFromPatternString(patternStrings[(i + 2) % 5]);
            patterns[1]->setMode(PatternModel::modeFullChord);
            patterns[1]->setActive(1, true);
            const auto container = LoadSave::convertStringToDatastring(
                model.loadSave->getXmlForPageModel(&page, 0, true)->toString(), "ztp1");
            auto* patch = generator.patchModels.add(new PatchModel(&model, &generator));
            patch->setModelFromScript("Name: Patch " + juce::String(i) + "\nNumberOfBeats: 16\nPage 1:\n" + container +
                                      "\nAction target: 1\nAction multiplyLengthUntilLength: 32\n"
                                      "Action changeSomeNotes: 0, 1, 0.5, 5, 0\n");
        }
    }

    void setChords(GeneratorModel& generator, int chords)
    {
        const int roots[] = {60, 57, 53, 55, 52, 50, 62, 59};
        std::vector<std::vector<int>> triads;
        for (int c = 0; c < chords; ++c)
            triads.push_back({roots[c], roots[c] + 4, roots[c] + 7});
        testing_support::setTransformedProgression(generator.chordProgressionModel,
                                                   testing_support::oneChordPerBar(triads));
    }

    void renderLibrary(benchmark::State& state, bool cold)
    {
        PluginModel model;
        auto& generator = *GeneratorModel::of(model);
        buildLibrary(model, generator);
        setChords(generator, (int) state.range(0));
        double swing = 0.5;
        for (auto _ : state)
        {
            state.PauseTiming();
            swing = swing == 0.5 ? 0.55 : 0.5;
            generator.setSwing(swing); // every patch stale
            if (cold)
                for (auto* patch : generator.patchModels)
                    for (auto* page : patch->pages)
                        page->isGenerated = false;
            const auto settings = generator.takeRenderSettings();
            state.ResumeTiming();
            const auto result = generator.generatePatchesOutputTask(true, nullptr, {}, settings);
            benchmark::DoNotOptimize(result.rendered);
            if (result.rendered != libraryPatches)
                state.SkipWithError("not every patch rendered");
        }
        state.SetItemsProcessed(state.iterations() * libraryPatches);
        juce::MessageManager::getInstance()->runDispatchLoopUntil(10);
    }
}

static void BM_RenderLibraryCold(benchmark::State& state)
{
    renderLibrary(state, true);
}
BENCHMARK(BM_RenderLibraryCold)->Arg(4)->Arg(8)->Unit(benchmark::kMillisecond);

static void BM_RenderLibraryWarm(benchmark::State& state)
{
    renderLibrary(state, false);
}
BENCHMARK(BM_RenderLibraryWarm)->Arg(4)->Arg(8)->Unit(benchmark::kMillisecond);

/** From a swing change to the last of the visible patches rendered by the background worker. */
static void BM_SettingChangeToVisiblePatchesRendered(benchmark::State& state)
{
    PluginModel model;
    auto& generator = *GeneratorModel::of(model);
    buildLibrary(model, generator);
    setChords(generator, 4);
    double swing = 0.5;
    for (auto _ : state)
    {
        const auto start = std::chrono::steady_clock::now();
        swing = swing == 0.5 ? 0.55 : 0.5;
        generator.setSwing(swing);
        // The patch list marks the tiles on screen as showing and asks for them.
        for (int i = 0; i < visiblePatches; ++i)
            generator.patchModels[i]->setIsShowing(true);
        generator.generatePatchesOutput(true, true, false, {});
        auto done = [&]
        {
            for (int i = 0; i < visiblePatches; ++i)
                if (!generator.patchModels[i]->isDataGenerated.load())
                    return false;
            return true;
        };
        while (!done())
            juce::MessageManager::getInstance()->runDispatchLoopUntil(1);
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    generator.stopRendering();
}
BENCHMARK(BM_SettingChangeToVisiblePatchesRendered)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(run_length::fixedIterations(10));
