// The scan of the preset tag database over 1,000 page presets: the first scan (every preset
// read and analysed, as at the first start after the factory content is installed) and the
// scan of an unchanged library (one directory listing and one time query per preset).

#include "app/PluginModel.h"
#include "persistence/TagBrowserDataModel.h"

#include <benchmark/benchmark.h>

namespace
{
    constexpr int presetCount = 1000;
    constexpr int packageCount = 10;

    /** A fresh temporary folder for the library, deleted at exit. */
    class LibraryFolder
    {
    public:
        LibraryFolder()
        {
            folder = juce::File::getSpecialLocation(juce::File::tempDirectory)
                         .getNonexistentChildFile("larkmoorTagScanBenchmark", "");
            folder.createDirectory();
        }
        ~LibraryFolder() { folder.deleteRecursively(); }

        juce::File folder;
    };

    /** A folder of 1,000 presets written by the page writer of a plug-in model: four active
        patterns of sixteen steps with notes, stops, velocities and strums, varied per preset.
        Only files outlive the constructor, so the library may live until the process ends. */
    class PresetLibrary
    {
    public:
        PresetLibrary()
        {
            PluginModel model;
            PageModel page(&model, PageModel::scratchPageIndex);
            page.quiet = true;
            const auto patterns = page.getPatternModels();
            for (int i = 0; i < presetCount; ++i)
            {
                page.setPatternTriggerType(i % 3);
                page.setTags(i % 4 == 0 ? "Style:Pop,Mood:Bright" : "");
                for (int p = 0; p < 4; ++p)
                {
                    auto* pattern = patterns[p];
                    pattern->setFromPatternString(juce::String(i % 5) + "|-|#|" + juce::String(p) + "V(80)|-|-|" +
                                                  juce::String(-p) + "|-|0S(3)|-|#|-|" + juce::String(i % 7) +
                                                  "|-|-|0B");
                    pattern->setMode(1 + (i + p) % 8);
                    pattern->setNoteLength(p == 3 ? 32 : 24);
                    pattern->setInputSource(p == 1 ? -1 : 0);
                    pattern->setActive(1, true);
                }
                const auto file = folder.getChildFile("Pack" + juce::String(i % packageCount))
                                      .getChildFile("preset" + juce::String(i) + ".pge");
                file.getParentDirectory().createDirectory();
                file.replaceWithText(model.loadSave->getXmlForPageModel(&page, 0, false)->toString());
            }
        }

        LibraryFolder home;
        const juce::File folder = home.folder.getChildFile("library").getChildFile("presets");
    };

    const juce::File& presetsFolder()
    {
        static PresetLibrary library;
        return library.folder;
    }
}

static void firstScanOf1000Presets(benchmark::State& state)
{
    const auto& folder = presetsFolder();
    PluginModel model;
    for (auto _ : state)
    {
        state.PauseTiming();
        folder.getChildFile(TagBrowserDataModel::databaseFileName).deleteFile();
        TagBrowserDataModel database(model.loadSave.get(), folder);
        state.ResumeTiming();

        database.scanBaseDirectoryNonThreaded(nullptr);

        state.PauseTiming();
        if (database.getDatabase()->files.size() != presetCount)
            state.SkipWithError("not every preset was tagged");
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * presetCount);
}
BENCHMARK(firstScanOf1000Presets)->Unit(benchmark::kMillisecond);

static void scanOf1000UnchangedPresets(benchmark::State& state)
{
    const auto& folder = presetsFolder();
    PluginModel model;
    TagBrowserDataModel database(model.loadSave.get(), folder);
    // The first scan reads the database file (or tags every preset, without one).
    database.scanBaseDirectoryNonThreaded(nullptr);

    for (auto _ : state)
        database.scanBaseDirectoryNonThreaded(nullptr);
    state.SetItemsProcessed(state.iterations() * presetCount);
}
BENCHMARK(scanOf1000UnchangedPresets)->Unit(benchmark::kMillisecond);
