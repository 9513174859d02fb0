// The preset tag database of a large library, as a start meets it: 50,000, 100,000 and 200,000
// presets of the page-engine flavour's start page in packages of 100, all in "fileData.xml"
// already (written by the database's own writer; each entry takes about 370 bytes there).
//   BM_TagDatabaseRead: "fileData.xml" read into a new database (initFilesFromDatabase), with
//     the file's size, the entries read and the peak resident memory above what the process
//     held before (freed memory given back to the system first).
//   BM_TagDatabaseStartScan: the first scan of a new database with the library unchanged, as a
//     start makes it behind the window: the file read, the listing, one time query per preset
//     and the categories (no preset is read, nothing is written).
// Every entry must be read back, and no preset tagged again: an error otherwise. The smallest
// run (CI) takes 2,000 presets.

#include "../PeakMemory.h"
#include "../RunLength.h"
#include "app/PluginModel.h"
#include "persistence/TagBrowserDataModel.h"
#include "tests/support/PresetLibrary.h"

#include <benchmark/benchmark.h>

#include <map>
#include <memory>

#include <malloc.h>

namespace
{
    /** The library of `count` presets, made once per count and kept until the program ends. */
    const juce::File& libraryOf(int count)
    {
        static std::map<int, std::unique_ptr<testing_support::PresetLibrary>> made;
        if (const auto found = made.find(count); found != made.end())
            return found->second->getFolder();
        const auto folder = juce::File::getSpecialLocation(juce::File::tempDirectory)
                                .getChildFile("tagDatabase")
                                .getChildFile(juce::String(count));
        folder.deleteRecursively();
        folder.createDirectory();
        PluginModel model;
        auto& library = made[count] =
            std::make_unique<testing_support::PresetLibrary>(folder, count, testing_support::tagsOfFirstPage(model));
        if (!library->wasMade())
            std::abort();
        return library->getFolder();
    }

    void libraryCounts(benchmark::internal::Benchmark* benchmark)
    {
        if (run_length::once())
            benchmark->Arg(2000);
        else
            for (const int count : {50000, 100000, 200000})
                benchmark->Arg(count);
    }

    void BM_TagDatabaseRead(benchmark::State& state)
    {
        const auto count = (int) state.range(0);
        const auto& folder = libraryOf(count);
        double peakMegabytes = 0;
        int read = 0;
        for (auto _ : state)
        {
            state.PauseTiming();
            // What the process freed goes back to the system first, so that the peak counts what
            // the read takes, not memory the library's making left free.
            malloc_trim(0);
            const peak_memory::Above memory;
            state.ResumeTiming();
            TagBrowserDataModel database(nullptr, folder);
            database.initFilesFromDatabase();
            state.PauseTiming();
            read = database.getDatabase()->files.size();
            peakMegabytes = memory.megabytes();
            state.ResumeTiming();
        }
        if (read != count)
            state.SkipWithError("the database was not read back whole");
        state.counters["entries"] = read;
        state.counters["fileMegabytes"] =
            (double) folder.getChildFile(TagBrowserDataModel::databaseFileName).getSize() / 1.0e6;
        state.counters["peakMegabytes"] = peakMegabytes;
    }
    BENCHMARK(BM_TagDatabaseRead)->Apply(libraryCounts)->Unit(benchmark::kMillisecond);

    void BM_TagDatabaseStartScan(benchmark::State& state)
    {
        const auto count = (int) state.range(0);
        const auto& folder = libraryOf(count);
        testing_support::PresetLibraryTags tags;
        int scanned = 0;
        for (auto _ : state)
        {
            TagBrowserDataModel database(&tags, folder);
            database.scanBaseDirectoryNonThreaded(nullptr);
            state.PauseTiming();
            scanned = database.getDatabase()->files.size();
            state.ResumeTiming();
        }
        if (scanned != count || tags.calls != 0)
            state.SkipWithError("a preset was tagged again");
    }
    BENCHMARK(BM_TagDatabaseStartScan)->Apply(libraryCounts)->Unit(benchmark::kMillisecond);
}
