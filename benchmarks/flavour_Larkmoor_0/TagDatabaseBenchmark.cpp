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
// A library of 200,000 presets made so in the plug-in model's own presets folder (2,000 in the
// smallest run), made once for all of these:
//   BM_SaveIntoTheLibrary: a page saved into the presets folder once the start's scan has read the
//     database, the message thread's part: the save's call from the chooser's answer until it
//     returns (wall time, with the preset written through to a settled disk; "messageThreadCpuMs"
//     its processor time). The scan it asks for, wherever it runs, is waited for outside the
//     time: an error when the saved preset is then not in the database with its tags.
//   BM_TagBrowserFilter: the preset browser shows the database again, as on every change of the
//     search text, the tags or the database: everything, a search text and a package's tag, one
//     after the other (the time is theirs together; "everythingMs", "searchMs" and "tagMs" each).
//     An error when a filter shows other presets than it should.
//   BM_ReplacedDatabaseRelease: the preset browser takes the database that a save's scan made, once
//     the scan has ended, and lets go of the one it showed, which nothing else holds any more: the
//     message thread's part, from the scan's message until the browser shows the new database (the
//     time; "messageThreadCpuMs" its processor time), and "releasedAfterMs", from the same moment
//     until the replaced database is freed, wherever that runs. An error when the browser does not
//     show the saved preset.
//   BM_SaveRedrawOfTheFullestPage: the same save with the page view of the fullest page open (every
//     pattern active, 512 steps, every step a note with the longest options), more than the quiet
//     period after the model was made (the host hears of changes): the message thread's processor
//     time from the chooser's answer's return until the messages the save posted, and those they
//     post in turn, have been delivered and the window painted what they changed (the view in a
//     window of its own on the display; the model's timer, which publishes the host state the new
//     name changed, stands still meanwhile). Goal: under 100 ms. An error when the page does not
//     take the saved preset's name or a row no longer shows its pattern.
//   BM_SaveOfTheFullestPageWithItsHostState: the same save and redraw with the model's timer
//     running, until the timer has published the host state that holds the page's new name and
//     let go of the state published before: the message thread's processor time from the
//     chooser's answer's return (the time; "messageThreadCpuMs", "longestMessageThreadCpuMs" the
//     longest of the iterations; "stateMB" the size of the chunk a host stores). Goal: under
//     100 ms, an error over it (a save takes about a millisecond); an error too when the published
//     state does not hold the new name, besides those above.

#include "../CpuTime.h"
#include "../PeakMemory.h"
#include "../RunLength.h"
#include "app/PluginModel.h"
#include "app/PublishedHostState.h"
#include "core/BackgroundRelease.h"
#include "core/PageModel.h"
#include "core/PatternModel.h"
#include "editing/PageComponent.h"
#include "persistence/LoadSave.h"
#include "persistence/TagBrowserDataModel.h"
#include "tests/support/FakeFileDialogs.h"
#include "tests/support/FullestPage.h"
#include "tests/support/MessagePump.h"
#include "tests/support/PresetLibrary.h"
#include "ui/TagBrowserComponent.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <map>
#include <memory>

#include <unistd.h>

#include <malloc.h>

namespace
{
    /** The library of `count` presets in `folder`, made once per folder and kept until the
        program ends. */
    const juce::File& libraryIn(const juce::File& folder, int count)
    {
        static std::map<juce::String, std::unique_ptr<testing_support::PresetLibrary>> made;
        if (const auto found = made.find(folder.getFullPathName()); found != made.end())
            return found->second->getFolder();
        folder.deleteRecursively();
        folder.createDirectory();
        PluginModel model;
        auto& library = made[folder.getFullPathName()] =
            std::make_unique<testing_support::PresetLibrary>(folder, count, testing_support::tagsOfFirstPage(model));
        if (!library->wasMade())
            std::abort();
        return library->getFolder();
    }

    /** The library of `count` presets in a folder of its own. */
    const juce::File& libraryOf(int count)
    {
        return libraryIn(juce::File::getSpecialLocation(juce::File::tempDirectory)
                             .getChildFile("tagDatabase")
                             .getChildFile(juce::String(count)),
                         count);
    }

    /** The presets of the library in the plug-in model's presets folder: 200,000, or 2,000 in the
        smallest run, which goes through the same paths. */
    int presetsFolderLibrary()
    {
        return run_length::once() ? 2000 : 200000;
    }

    /** That library: the presets folder holds it and its database file. */
    const juce::File& presetsFolderWithTheLibrary()
    {
        return libraryIn(LoadSave::presetsDirectory(), presetsFolderLibrary());
    }

    /** How many presets of the library "preset <prefix>" finds: "Preset <i>" with i beginning
        with the prefix. */
    int presetsNamedFrom(const juce::String& prefix)
    {
        int found = 0;
        for (int i = 0; i < presetsFolderLibrary(); ++i)
            found += juce::String(i).startsWith(prefix) ? 1 : 0;
        return found;
    }

    double millisecondsNow()
    {
        return juce::Time::getMillisecondCounterHiRes();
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

    void BM_SaveIntoTheLibrary(benchmark::State& state)
    {
        const auto& presets = presetsFolderWithTheLibrary();
        testing_support::FakeFileDialogs fileDialogs;
        PluginModel model;
        auto& database = *model.tagBrowserDataModel;
        // The start's scan: the database file read and the library listed.
        database.scanBaseDirectoryNonThreaded(nullptr);
        auto& page = *model.getPage(0);
        page.setTags("Mood:Saved");
        const auto savedTag = TagInfo::fromString("Mood:Saved");
        ::sync();

        int saved = 0, missing = 0;
        double cpuSeconds = 0;
        for (auto _ : state)
        {
            const auto key = "Mine/Saved " + juce::String(saved++) + ".pge";
            model.savePage(&page, 0);
            const auto start = millisecondsNow();
            const auto cpuStart = cpu_time::threadSeconds();
            if (!fileDialogs.chooseFile(presets.getChildFile(key)))
                std::abort();
            cpuSeconds += cpu_time::threadSeconds() - cpuStart;
            state.SetIterationTime((millisecondsNow() - start) / 1000.0);

            const auto scanned = [&]
            { return !database.isScanning() && database.getDatabase()->files[key].tags.contains(savedTag); };
            if (!testing_support::pumpMessagesUntil(scanned, 600000))
                ++missing;
            testing_support::pumpPendingMessages();
            // The save writes its preset through to the disk, which first waits for what is
            // still to be written there (the database file the scan wrote): the disk is settled
            // first, as it is for a library written long before.
            ::sync();
        }
        if (missing > 0)
            state.SkipWithError("a saved preset is not in the database with its tags once its scan has ended");
        state.counters["messageThreadCpuMs"] = saved > 0 ? 1000.0 * cpuSeconds / saved : 0.0;
        state.counters["presets"] = database.getDatabase()->files.size();
    }
    BENCHMARK(BM_SaveIntoTheLibrary)
        ->UseManualTime()
        ->Iterations(run_length::fixedIterations(5))
        ->Unit(benchmark::kMillisecond);

    void BM_TagBrowserFilter(benchmark::State& state)
    {
        const auto& presets = presetsFolderWithTheLibrary();
        TagBrowserDataModel database(nullptr, presets);
        database.initFilesFromDatabase();
        juce::Component parent;
        TagBrowserComponent browser(&database, &parent);
        browser.setSize(856, 440);
        const auto packageTag = TagInfo{"Package", testing_support::PresetLibrary::packageName(700)};

        // Everything; "preset 1234" (Preset 1234, 12340 to 12349, 123400 to 123499 in the whole library); the
        // presets 700 to 799 of one package.
        struct Filter
        {
            juce::String search;
            bool withTag;
            int shown;
            const char* counter;
        };
        const Filter filters[] = {{{}, false, database.getDatabase()->files.size(), "everythingMs"},
                                  {"preset 1234", false, presetsNamedFrom("1234"), "searchMs"},
                                  {{}, true, testing_support::PresetLibrary::presetsPerPackage, "tagMs"}};
        const auto setFilter = [&](const Filter& filter)
        {
            database.setSearchText(filter.search);
            database.clearSearchTags();
            if (filter.withTag)
                database.addOrRemoveSearchTag(packageTag);
        };
        // Once before: the search field's first text loads its font, as the user's first key does.
        for (const auto& filter : filters)
        {
            setFilter(filter);
            browser.setDisplayFromModel(false);
        }

        double milliseconds[std::size(filters)] = {};
        int wrong = 0;
        for (auto _ : state)
        {
            for (size_t i = 0; i < std::size(filters); ++i)
            {
                state.PauseTiming();
                setFilter(filters[i]);
                state.ResumeTiming();

                const auto start = millisecondsNow();
                browser.setDisplayFromModel(false);
                milliseconds[i] += millisecondsNow() - start;

                state.PauseTiming();
                wrong += browser.getNumRows() != filters[i].shown ? 1 : 0;
                state.ResumeTiming();
            }
        }
        if (wrong > 0)
            state.SkipWithError("a filter showed other presets than it should");
        for (size_t i = 0; i < std::size(filters); ++i)
            state.counters[filters[i].counter] = milliseconds[i] / (double) state.iterations();
        state.counters["presets"] = database.getDatabase()->files.size();
    }
    BENCHMARK(BM_TagBrowserFilter)->Iterations(run_length::fixedIterations(5))->Unit(benchmark::kMillisecond);

    void BM_ReplacedDatabaseRelease(benchmark::State& state)
    {
        const auto& presets = presetsFolderWithTheLibrary();
        testing_support::FakeFileDialogs fileDialogs;
        PluginModel model;
        auto& database = *model.tagBrowserDataModel;
        // The start's scan, then the browser shows its database.
        database.scanBaseDirectoryNonThreaded(nullptr);
        juce::Component parent;
        TagBrowserComponent browser(&database, &parent);
        browser.setSize(856, 440);
        auto& page = *model.getPage(0);
        BackgroundRelease::waitUntilDone();
        ::sync();

        int saved = 0, missing = 0;
        double cpuSeconds = 0, releasedAfterMs = 0;
        for (auto _ : state)
        {
            state.PauseTiming();
            const auto key = "Mine/Replaced " + juce::String(saved++) + ".pge";
            model.savePage(&page, 0);
            if (!fileDialogs.chooseFile(presets.getChildFile(key)))
                std::abort();
            // The save's scan runs on its thread; its message to the browser waits meanwhile.
            const auto deadline = millisecondsNow() + 600000.0;
            while ((database.isScanning() || !database.getDatabase()->files.contains(key)) &&
                   millisecondsNow() < deadline)
                juce::Thread::sleep(1);
            const auto start = millisecondsNow();
            const auto cpuStart = cpu_time::threadSeconds();
            state.ResumeTiming();

            // Every message posted so far, the scan's among them, arrives before this one.
            std::atomic<bool> arrived{false};
            juce::MessageManager::callAsync([&arrived] { arrived = true; });
            while (!arrived)
                juce::MessageManager::getInstance()->runDispatchLoopUntil(0);

            state.PauseTiming();
            cpuSeconds += cpu_time::threadSeconds() - cpuStart;
            BackgroundRelease::waitUntilDone();
            releasedAfterMs += millisecondsNow() - start;
            missing += browser.presetPaths.indexOf(presets.getChildFile(key).getFullPathName()) < 0 ? 1 : 0;
            // The scan's job ends from the message loop.
            testing_support::pumpPendingMessages();
            ::sync();
            state.ResumeTiming();
        }
        if (missing > 0)
            state.SkipWithError("the browser does not show a saved preset");
        state.counters["messageThreadCpuMs"] = saved > 0 ? 1000.0 * cpuSeconds / saved : 0.0;
        state.counters["releasedAfterMs"] = saved > 0 ? releasedAfterMs / saved : 0.0;
        state.counters["presets"] = database.getDatabase()->files.size();
    }
    BENCHMARK(BM_ReplacedDatabaseRelease)->Iterations(run_length::fixedIterations(5))->Unit(benchmark::kMillisecond);

    /** A plug-in model whose page 0 is the fullest page (every pattern active, 512 steps, every step a
        note with the longest options), shown by the page view in a window of its own on the display,
        with the library in its presets folder read by the start's scan; the page is saved into that
        library, as a user saves it, more than the quiet period after the model was made (the host
        hears of changes). Message thread. */
    struct FullestPageSaves
    {
        FullestPageSaves()
        {
            model.hostNoticesEnabled = true;
            database.scanBaseDirectoryNonThreaded(nullptr);
            testing_support::fillFullestPage(page);
            view = std::make_unique<PageComponent>(&page);
            view->setSize(1100, 660);
            view->addToDesktop(0);
            view->setVisible(true);
            // The window's first showing and painting are over before the first save, and so is the
            // first publication of the host state with the page filled: a loaded machine's display
            // may show the window, which is then painted whole, long after it was asked to.
            for (int round = 0; round < 50; ++round)
            {
                const auto cpuStart = cpu_time::threadSeconds();
                testing_support::pumpPendingMessages(100);
                view->getPeer()->performAnyPendingRepaintsNow();
                if (cpu_time::threadSeconds() - cpuStart < 0.002)
                    break;
            }
            BackgroundRelease::waitUntilDone();
            ::sync();
        }

        /** The page saved as "<name>.pge" in the library: the save's chooser opened and
            answered. Returns when the answer has returned. */
        void save(const juce::String& name)
        {
            model.savePage(&page, 0);
            if (!fileDialogs.chooseFile(presets.getChildFile(name + ".pge")))
                std::abort();
        }

        /** The page's name is `name` and every row shows its pattern. */
        bool pageShowsItsSave(const juce::String& name) const
        {
            if (page.presetName != name)
                return false;
            for (auto* row : view->body.patternRows)
                if (!row->activeButton.getToggleState() ||
                    (int) row->lengthSlider.getValue() != row->patternModel->length ||
                    row->stepSequencer.stepComponents[0]->mainButton.getButtonText() !=
                        juce::String(row->patternModel->getStoredStep(0)->noteValue))
                    return false;
            return true;
        }

        /** Waits until the scan the save of `name` asked for has ended with the preset in the
            database, and lets the disk settle for the next save; false when it never did. */
        bool scannedAfterSave(const juce::String& name)
        {
            const auto scanned = [&]
            { return !database.isScanning() && database.getDatabase()->files.contains(name + ".pge"); };
            const bool found = testing_support::pumpMessagesUntil(scanned, 600000);
            testing_support::pumpPendingMessages();
            ::sync();
            return found;
        }

        // Made before the model, which finds it there.
        const juce::File& presets = presetsFolderWithTheLibrary();
        testing_support::FakeFileDialogs fileDialogs;
        PluginModel model;
        TagBrowserDataModel& database = *model.tagBrowserDataModel;
        PageModel& page = *model.getPage(0);
        std::unique_ptr<PageComponent> view;
    };

    void BM_SaveRedrawOfTheFullestPage(benchmark::State& state)
    {
        FullestPageSaves saves;
        int saved = 0, missing = 0, wrong = 0;
        double cpuSeconds = 0;
        for (auto _ : state)
        {
            const auto name = "Mine/Redrawn " + juce::String(saved++);
            // The model's timer publishes the host state that the page's new name changed: a
            // stretch of its own (BM_SaveOfTheFullestPageWithItsHostState), not what the save's
            // messages make the views redo.
            saves.model.stopTimer();
            saves.save(name);
            const auto cpuStart = cpu_time::threadSeconds();
            testing_support::pumpPendingMessages(0);
            saves.view->getPeer()->performAnyPendingRepaintsNow();
            const auto seconds = cpu_time::threadSeconds() - cpuStart;
            saves.model.startTimer(PluginModel::noticeIntervalMs);
            cpuSeconds += seconds;
            state.SetIterationTime(seconds);

            wrong += saves.pageShowsItsSave(name) ? 0 : 1;
            missing += saves.scannedAfterSave(name) ? 0 : 1;
        }
        if (missing > 0)
            state.SkipWithError("a saved preset is not in the database once its scan has ended");
        if (wrong > 0)
            state.SkipWithError("the page did not take the saved name, or a row does not show its pattern");
        state.counters["messageThreadCpuMs"] = saved > 0 ? 1000.0 * cpuSeconds / saved : 0.0;
        state.counters["rows"] = saves.view->body.patternRows.size();
        state.counters["presets"] = saves.database.getDatabase()->files.size();
    }
    BENCHMARK(BM_SaveRedrawOfTheFullestPage)
        ->UseManualTime()
        ->Iterations(run_length::fixedIterations(8))
        ->Unit(benchmark::kMillisecond);

    /** The name of page 0 in the host state `state`. */
    juce::String pageNameIn(const PublishedHostState& state)
    {
        const auto element = state.createElement();
        const auto* page = element->getChildByName("page");
        return page != nullptr ? page->getStringAttribute("presetName") : juce::String();
    }

    /** Most of the message thread's processor time a save of the fullest page may take, the host
        state's publication included. */
    constexpr double saveGoalMs = 100.0;

    void BM_SaveOfTheFullestPageWithItsHostState(benchmark::State& state)
    {
        FullestPageSaves saves;
        int saved = 0, missing = 0, wrong = 0, unpublished = 0;
        double cpuSeconds = 0, longestMs = 0;
        for (auto _ : state)
        {
            const auto name = "Mine/Published " + juce::String(saved++);
            // Not held here: the state's last owner is whoever replaces it.
            std::weak_ptr<const PublishedHostState> before = saves.model.getPublishedHostState();
            saves.save(name);
            const auto cpuStart = cpu_time::threadSeconds();
            testing_support::pumpPendingMessages(0);
            // The timer's next tick publishes the state with the new name (every 10 ms).
            if (!testing_support::pumpMessagesUntil([&] { return before.expired(); }, 10000))
                ++unpublished;
            saves.view->getPeer()->performAnyPendingRepaintsNow();
            const auto seconds = cpu_time::threadSeconds() - cpuStart;
            cpuSeconds += seconds;
            longestMs = std::max(longestMs, 1000.0 * seconds);
            state.SetIterationTime(seconds);

            state.PauseTiming();
            wrong += saves.pageShowsItsSave(name) ? 0 : 1;
            unpublished += pageNameIn(*saves.model.getPublishedHostState()) == name ? 0 : 1;
            missing += saves.scannedAfterSave(name) ? 0 : 1;
            BackgroundRelease::waitUntilDone();
            state.ResumeTiming();
        }
        if (missing > 0)
            state.SkipWithError("a saved preset is not in the database once its scan has ended");
        if (wrong > 0)
            state.SkipWithError("the page did not take the saved name, or a row does not show its pattern");
        if (unpublished > 0)
            state.SkipWithError("the host state published after a save does not hold the page's new name");
        // A save takes about a millisecond of the message thread here, the host state's part
        // included: the goal is far above that.
        if (longestMs > saveGoalMs)
            state.SkipWithError("a save held the message thread longer than the goal");
        state.counters["messageThreadCpuMs"] = saved > 0 ? 1000.0 * cpuSeconds / saved : 0.0;
        state.counters["longestMessageThreadCpuMs"] = longestMs;
        juce::MemoryBlock chunk;
        saves.model.getPublishedHostState()->writeChunk(chunk);
        state.counters["stateMB"] = (double) chunk.getSize() / 1024.0 / 1024.0;
    }
    BENCHMARK(BM_SaveOfTheFullestPageWithItsHostState)
        ->UseManualTime()
        ->Iterations(run_length::fixedIterations(8))
        ->Unit(benchmark::kMillisecond);
}
