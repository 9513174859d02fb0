// The walks of a user's folders at an eighth, a quarter, a half and the whole of their bounds
// (entries and folders), and the sounds and presets folders that froze the plug-in:
//   BM_ListFiles / BM_ListFolders: the listing walk (FolderWalk::find) over that many files in
//     folders of 1,000, and over that many folders of one file each (items = entries listed).
//   BM_SoundFontNames: the preview synthesizer's name list over that many SoundFonts, two files
//     (".sf2" and "_.sf3") per name.
//   BM_PresetScan / BM_PresetScanOfFolders: the preset database's scan at a window opening over
//     that many presets in packages of 100, and in that many packages of one preset, all in its
//     database file already (the database file read, the listing, one time query per preset, the
//     removal of stale temporaries and the categories; no preset is read and nothing written).
//     The presets are made at once and share their seconds; BM_PresetScanOfOwnTimes: the same
//     presets, each with a second of its own.
//   BM_RemovalWalk / BM_RemovalWalkOfFolders: the walk without links that removes stale
//     temporary files, over the same presets folders.
//   BM_SynthConstruction / BM_PresetScanOfALink: the preview synthesizer's construction and the
//     scan with a link to "/" or to "/proc" in the folder, and the construction with 100,000
//     SoundFonts of 50,000 distinct names. The scan walks the presets folder to its own, larger
//     bounds (FolderWalk::maxLibraryEntries).
// The smallest run (CI) builds folders of a hundredth of the bounds, and runs the links' cases once.

#include "RunLength.h"
#include "core/FolderWalk.h"
#include "host/SynthAudioSource.h"
#include "persistence/AtomicBinaryFile.h"
#include "persistence/TagBrowserDataModel.h"

#include <benchmark/benchmark.h>

#include <map>
#include <memory>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
    /** The bounds the walks are timed at fractions of. */
    constexpr int entryBound = FolderWalk::maxEntries;
    constexpr int folderBound = FolderWalk::maxFolders;
    constexpr int filesPerFolder = 1000;
    constexpr int presetsPerPackage = 100;

    /** An eighth, a quarter, a half and the whole of `bound`; in the smallest run, which only
        goes through the paths, a hundredth, so that its folders are made in a moment. */
    void fractionsOf(benchmark::internal::Benchmark* benchmark, int bound)
    {
        if (run_length::once())
            benchmark->Arg(bound / 100);
        else
            for (const int divisor : {8, 4, 2, 1})
                benchmark->Arg(bound / divisor);
    }

    void entryFractions(benchmark::internal::Benchmark* benchmark)
    {
        fractionsOf(benchmark, entryBound);
    }

    void folderFractions(benchmark::internal::Benchmark* benchmark)
    {
        fractionsOf(benchmark, folderBound);
    }

    /** A folder below the benchmark's temporary folder, made once per name and kept until the
        program ends. */
    juce::File fixtureFolder(const juce::String& name, const std::function<void(const juce::File&)>& fill)
    {
        static std::map<juce::String, juce::File> made;
        if (const auto found = made.find(name); found != made.end())
            return found->second;
        const auto folder =
            juce::File::getSpecialLocation(juce::File::tempDirectory).getChildFile("walks").getChildFile(name);
        folder.deleteRecursively();
        folder.createDirectory();
        fill(folder);
        made[name] = folder;
        return folder;
    }

    void emptyFile(const juce::File& file)
    {
        const int descriptor = creat(file.getFullPathName().toRawUTF8(), 0644);
        if (descriptor < 0)
            std::abort();
        close(descriptor);
    }

    /** `count` files named by `nameOf`, `perFolder` to a folder "f<n>". */
    void fillFolders(const juce::File& folder, int count, int perFolder, const std::function<juce::String(int)>& nameOf)
    {
        for (int i = 0; i < count; ++i)
        {
            const auto sub = folder.getChildFile("f" + juce::String(i / perFolder));
            if (i % perFolder == 0)
                sub.createDirectory();
            emptyFile(sub.getChildFile(nameOf(i)));
        }
    }

    juce::String soundName(int i)
    {
        return "Sound " + juce::String(i / 2) + (i % 2 == 0 ? ".sf2" : "_.sf3");
    }

    juce::File soundsFolder(int files)
    {
        return fixtureFolder("sounds" + juce::String(files), [files](const juce::File& folder)
                             { fillFolders(folder, files, filesPerFolder, soundName); });
    }

    juce::String presetName(int i)
    {
        return "Preset " + juce::String(i) + ".pge";
    }

    juce::File presetsFolder(int presets, int perPackage)
    {
        return fixtureFolder("presets" + juce::String(presets) + "x" + juce::String(perPackage),
                             [=](const juce::File& folder) { fillFolders(folder, presets, perPackage, presetName); });
    }

    /** The presets of presetsFolder in packages of 100, each changed a second after the one
        before it, as in a library saved one preset at a time (those made at once share seconds). */
    juce::File presetsFolderOfOwnTimes(int presets)
    {
        return fixtureFolder(
            "presets" + juce::String(presets) + "ownTimes",
            [=](const juce::File& folder)
            {
                fillFolders(folder, presets, presetsPerPackage, presetName);
                const time_t first = 1600000000;
                for (int i = 0; i < presets; ++i)
                {
                    const auto file =
                        folder.getChildFile("f" + juce::String(i / presetsPerPackage)).getChildFile(presetName(i));
                    const struct timespec times[2] = {{first + i, 0}, {first + i, 0}};
                    if (utimensat(AT_FDCWD, file.getFullPathName().toRawUTF8(), times, 0) != 0)
                        std::abort();
                }
            });
    }

    /** A folder holding one SoundFont and one preset beside a link to `target`. */
    juce::File folderWithLinkTo(const char* target)
    {
        return fixtureFolder(juce::String("link") + juce::String(target).replaceCharacter('/', '_'),
                             [target](const juce::File& folder)
                             {
                                 emptyFile(folder.getChildFile("Pad.sf2"));
                                 emptyFile(folder.getChildFile("Groove.pge"));
                                 if (symlink(target, folder.getChildFile("machine").getFullPathName().toRawUTF8()) != 0)
                                     std::abort();
                             });
    }

    void listWalk(benchmark::State& state, const juce::File& folder)
    {
        FolderWalk::Options options;
        options.wildcard = "*.sf2;*.sf3";
        int listed = 0;
        for (auto _ : state)
            listed = FolderWalk::find(folder, options).size();
        state.SetItemsProcessed(state.iterations() * listed);
        state.counters["listed"] = listed;
    }

    void BM_ListFiles(benchmark::State& state)
    {
        listWalk(state, soundsFolder((int) state.range(0)));
    }
    BENCHMARK(BM_ListFiles)->Apply(entryFractions)->Unit(benchmark::kMillisecond);

    void BM_ListFolders(benchmark::State& state)
    {
        const auto folders = (int) state.range(0);
        listWalk(state, fixtureFolder("folders" + juce::String(folders), [folders](const juce::File& folder)
                                      { fillFolders(folder, folders, 1, soundName); }));
    }
    BENCHMARK(BM_ListFolders)->Apply(folderFractions)->Unit(benchmark::kMillisecond);

    void BM_SoundFontNames(benchmark::State& state)
    {
        const SoundFontLibrary library(soundsFolder((int) state.range(0)), juce::File());
        int names = 0;
        for (auto _ : state)
            names = library.findSoundFontNames().size();
        state.counters["names"] = names;
    }
    BENCHMARK(BM_SoundFontNames)->Apply(entryFractions)->Unit(benchmark::kMillisecond);

    /** Tags each preset with its package, as the product's tags do, without reading it. */
    class PackageTags : public TagGenerator
    {
    public:
        juce::StringArray generateTags(const juce::File& file, const juce::String&) override
        {
            return {getPackageTagStringForFileOrDirectory(file)};
        }
        juce::String getPackageTagStringForFileOrDirectory(const juce::File& file) override
        {
            return "Package:" + file.getParentDirectory().getFileName();
        }
    };

    /** The scan at a window opening: the first of a database built over a folder whose database
        file holds every preset already; it reads the file and rebuilds the categories (no preset
        is read, nothing is written). */
    void scanWalk(benchmark::State& state, const juce::File& folder)
    {
        PackageTags tags;
        TagBrowserDataModel(&tags, folder).scanBaseDirectoryNonThreaded(nullptr);
        int presets = 0;
        for (auto _ : state)
        {
            state.PauseTiming();
            auto database = std::make_unique<TagBrowserDataModel>(&tags, folder);
            state.ResumeTiming();
            database->scanBaseDirectoryNonThreaded(nullptr);
            state.PauseTiming();
            presets = database->getDatabase()->files.size();
            database.reset();
            state.ResumeTiming();
        }
        state.counters["presets"] = presets;
    }

    void BM_PresetScan(benchmark::State& state)
    {
        scanWalk(state, presetsFolder((int) state.range(0), presetsPerPackage));
    }
    BENCHMARK(BM_PresetScan)->Apply(entryFractions)->Unit(benchmark::kMillisecond);

    void BM_PresetScanOfOwnTimes(benchmark::State& state)
    {
        scanWalk(state, presetsFolderOfOwnTimes((int) state.range(0)));
    }
    BENCHMARK(BM_PresetScanOfOwnTimes)->Apply(entryFractions)->Unit(benchmark::kMillisecond);

    void BM_PresetScanOfFolders(benchmark::State& state)
    {
        scanWalk(state, presetsFolder((int) state.range(0), 1));
    }
    BENCHMARK(BM_PresetScanOfFolders)->Apply(folderFractions)->Unit(benchmark::kMillisecond);

    /** The walk without links that removes stale temporary files, over the presets folders
        (nothing to remove: the walk alone). */
    void removalWalk(benchmark::State& state, const juce::File& folder)
    {
        int removed = 0;
        for (auto _ : state)
            removed +=
                AtomicBinaryFile::removeStaleTemporaries(folder, folder, AtomicBinaryFile::Depth::withSubfolders);
        if (removed != 0)
            state.SkipWithError("a file was removed");
    }

    void BM_RemovalWalk(benchmark::State& state)
    {
        removalWalk(state, presetsFolder((int) state.range(0), presetsPerPackage));
    }
    BENCHMARK(BM_RemovalWalk)->Apply(entryFractions)->Unit(benchmark::kMillisecond);

    void BM_RemovalWalkOfFolders(benchmark::State& state)
    {
        removalWalk(state, presetsFolder((int) state.range(0), 1));
    }
    BENCHMARK(BM_RemovalWalkOfFolders)->Apply(folderFractions)->Unit(benchmark::kMillisecond);

    /** Argument 0: a link to "/", 1: a link to "/proc", 2: 100,000 SoundFonts of 50,000 names. */
    juce::File frozenSoundsFolder(int which)
    {
        return which == 0 ? folderWithLinkTo("/") : which == 1 ? folderWithLinkTo("/proc") : soundsFolder(entryBound);
    }

    void BM_SynthConstruction(benchmark::State& state)
    {
        const auto folder = frozenSoundsFolder((int) state.range(0));
        int names = 0;
        for (auto _ : state)
        {
            const SynthAudioSource synth(SoundFontLibrary(folder, juce::File()));
            names = synth.getAvailableSoundFontNames().size();
        }
        state.counters["names"] = names;
    }
    BENCHMARK(BM_SynthConstruction)
        ->Apply(
            [](auto* b)
            {
                b->Arg(0)->Arg(1);
                if (!run_length::once())
                    b->Arg(2);
            }) -> Iterations(run_length::fixedIterations(3)) -> Unit(benchmark::kMillisecond);

    void BM_PresetScanOfALink(benchmark::State& state)
    {
        scanWalk(state, folderWithLinkTo(state.range(0) == 0 ? "/" : "/proc"));
    }
    BENCHMARK(BM_PresetScanOfALink)
        ->Arg(0)
        ->Arg(1)
        ->Iterations(run_length::fixedIterations(3))
        ->Unit(benchmark::kMillisecond);
}
