// Building the patch library from a generator script of the shipped size (about 500 kB, several
// hundred patches with page containers, definitions, collections, spawned copies and random
// pattern choices), as the generator model does once while the plug-in opens: the script reader
// and the tag tables. Reports the time per build, the script's size and the number of patches.

#include "LibraryBuild.h"
#include "app/PluginModel.h"
#include "generator/GeneratorModel.h"
#include "persistence/LoadSave.h"

#include <benchmark/benchmark.h>

namespace
{
    constexpr int targetScriptBytes = 500 * 1024;
    constexpr int patternsPerPage = 4;

    /** A page container with a few active patterns, as the script's pages carry them. */
    juce::String pageContainer(PluginModel& model, int variant)
    {
        PageModel page(&model, PageModel::scratchPageIndex);
        page.quiet = true;
        const auto patterns = page.getPatternModels();
        for (int p = 0; p < patternsPerPage; ++p)
        {
            patterns[p]->setFromPatternString("0|-|" + juce::String((variant + p) % 7) + "|#|2|-|3|-|4|-|#|5|-|6|-|7");
            patterns[p]->setActive(1, true);
        }
        return LoadSave::convertStringToDatastring(model.loadSave->getXmlForPageModel(&page, 0, true)->toString(),
                                                   "ztp1");
    }

    juce::String shippedSizeScript(PluginModel& model)
    {
        juce::StringArray containers;
        for (int c = 0; c < 8; ++c)
            containers.add(pageContainer(model, c));

        juce::String script = "// ------ start of Tags for name -------\n";
        for (int t = 0; t < 50; ++t)
            script << "Tags for name: groove " << t << " = keys, rhythmic, calm\n";
        script << "// ------ end of Tags for name -------\n"
                  "DEFINE $soft: fixed 80\nDEFINE $hard: fixed 120\nDEFINE $chain: THEN Action multiplyLength: 2\n"
                  "Default Velocity: fixed 100\n";
        for (int g = 0; g < 12; ++g)
            script << "String for collection: grooves, 0|-|" << g % 5 << "|#|1|-|2|" << g % 3 << "\n";
        script << "Collection for collection: lines, grooves\n---\n";

        const char* kinds[] = {"bass", "chords", "arpeggio", "melody", "pad", "keys", "strings", "organ"};
        for (int section = 0; script.length() < targetScriptBytes; ++section)
        {
            script << "Name: " << kinds[section % 8] << " groove " << section << "\n"
                   << "Tags: " << kinds[section % 8] << ", rhythmic\nNumberOfBeats: " << 1 + section % 4 << "\n";
            if (section % 5 == 0)
                script << "Spawn loop: 3\n";
            script << "Page 1:\n"
                   << containers[section % 8] << "\nVelocity: $soft\nAction target: 1\n"
                   << "Action replaceWithRandomPatternFrom: grooves, " << section << " $chain\n"
                   << "Page 2:\n"
                   << containers[(section + 3) % 8] << "\nVelocity: $hard\nAction target: 2\n"
                   << "Action replaceWithRandomPatternFrom: lines, " << 3 * section << "\n---\n";
        }
        return script;
    }
}

static void BM_BuildPatchLibraryFromShippedSizeScript(benchmark::State& state)
{
    PluginModel model;
    auto& generator = *GeneratorModel::of(model);
    measureLibraryBuild(state, generator, shippedSizeScript(model));
}
BENCHMARK(BM_BuildPatchLibraryFromShippedSizeScript)->Unit(benchmark::kMillisecond);
