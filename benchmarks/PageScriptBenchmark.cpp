// Preparing a patch whose page depends on the chord progression, as every render of that patch
// does: the page script runs again on the generator's scratch page. Reports the time per run and,
// over 1,000 runs with changing chords, how many patterns the runs added to the plug-in model's
// registry and how much the resident memory grew.

#include "RunLength.h"
#include "app/PluginModel.h"
#include "generator/GeneratorModel.h"
#include "generator/PatchModel.h"
#include "persistence/LoadSave.h"

#include <benchmark/benchmark.h>

#include <fstream>
#include <malloc.h>
#include <unistd.h>

namespace
{
    constexpr int renders = 1000;

    /** Resident memory of this process in kilobytes (Linux), after the messages that the runs
        posted to the message thread were delivered, as the plug-in's message thread does. */
    double residentKilobytes()
    {
        juce::MessageManager::getInstance()->runDispatchLoopUntil(1000);
        malloc_trim(0);
        std::ifstream statm("/proc/self/statm");
        long pages = 0, resident = 0;
        statm >> pages >> resident;
        return (double) resident * (double) sysconf(_SC_PAGESIZE) / 1024.0;
    }

    /** A page section with four active patterns of 16 steps and chord-dependent actions. */
    juce::String chordDependentPatch(PluginModel& model)
    {
        PageModel page(&model, PageModel::scratchPageIndex);
        page.quiet = true;
        const auto patterns = page.getPatternModels();
        for (int p = 0; p < 4; ++p)
        {
            patterns[p]->setFromPatternString("0|-|1|#|2|-|3|-|4|-|#|5|-|6|-|7");
            patterns[p]->setActive(1, true);
        }
        const auto container =
            LoadSave::convertStringToDatastring(model.loadSave->getXmlForPageModel(&page, 0, true)->toString(), "ztp1");
        return "Name: Chordy\nPage 1:\n" + container +
               "\nAction target: 1\nAction setRndSource: RND_CHORDS\nAction multiplyLengthUntilLength: 64\n"
               "Action changeSomeNotes: 0, 1, 0.5, 5, 0\nAction target: 2\nAction randomizeVelocity: 0, 1, 0.5, 2\n"
               "IfHashCodeForChordsAndScaleIsSet: Action target: 3 THEN Action invertPattern: 0, 1\n";
    }
}

static void BM_ChordDependentPageRenders(benchmark::State& state)
{
    PluginModel model;
    auto& generator = *GeneratorModel::of(model);
    PatchModel patch(&model, &generator);
    patch.setModelFromScript(chordDependentPatch(model));

    int hash = 1;
    // Warm-up: the scratch page and the allocator's pools exist before anything is measured.
    for (int i = 0; i < 100; ++i)
    {
        generator.hashCodeForChordsAndScale = hash++;
        patch.preparePages();
    }
    const int patternsBefore = model.getNumberOfPatternModels();
    const double residentBefore = residentKilobytes();

    for (auto _ : state)
    {
        for (int i = 0; i < renders; ++i)
        {
            generator.hashCodeForChordsAndScale = hash++;
            patch.preparePages();
        }
        juce::MessageManager::getInstance()->runDispatchLoopUntil(1);
    }

    state.counters["patternsAddedPer1000Renders"] =
        benchmark::Counter((double) (model.getNumberOfPatternModels() - patternsBefore) / (double) state.iterations());
    state.counters["residentGrowthKiB"] = residentKilobytes() - residentBefore;
    state.counters["rendersPerSecond"] =
        benchmark::Counter((double) renders * (double) state.iterations(), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ChordDependentPageRenders)->Unit(benchmark::kMillisecond)->Iterations(run_length::fixedIterations(3));

static void BM_ChordDependentScriptRuns(benchmark::State& state)
{
    PluginModel model;
    auto& generator = *GeneratorModel::of(model);
    PatchModel patch(&model, &generator);
    patch.setModelFromScript(chordDependentPatch(model));
    auto& record = *patch.pages[0];

    int hash = 1;
    for (int i = 0; i < 100; ++i)
    {
        generator.hashCodeForChordsAndScale = hash++;
        record.generateOdxStringEtcFromOriginalScript();
    }
    const int patternsBefore = model.getNumberOfPatternModels();
    const double residentBefore = residentKilobytes();

    for (auto _ : state)
    {
        for (int i = 0; i < renders; ++i)
        {
            generator.hashCodeForChordsAndScale = hash++;
            record.generateOdxStringEtcFromOriginalScript();
        }
        juce::MessageManager::getInstance()->runDispatchLoopUntil(1);
    }

    state.counters["patternsAddedPer1000Runs"] =
        benchmark::Counter((double) (model.getNumberOfPatternModels() - patternsBefore) / (double) state.iterations());
    state.counters["residentGrowthKiB"] = residentKilobytes() - residentBefore;
}
BENCHMARK(BM_ChordDependentScriptRuns)->Unit(benchmark::kMillisecond)->Iterations(run_length::fixedIterations(3));
