// Importing packages through the preset browser's "+" button, as the user meets it: the chooser
// (answered by a fake) hands the zip to the import, which unpacks it into the plug-in model's
// presets folder and rescans the preset database (the progress windows run their jobs on the
// calling thread through a fake).
//   BM_ImportCrowdedPackage: 10,000 tiny presets, as many entries as a package may hold (goal:
//     under 5 s in all); "unpackMs" is the unpacking alone, the rest is the database's rescan.
//   BM_ImportZipBomb: one entry that declares 1 KB and inflates to 4 GB (goal: refused in under
//     100 ms and 50 MB); "peakAboveBeforeMB" is the peak resident memory above what the process
//     held before.

#include "PeakMemory.h"
#include "RunLength.h"
#include "app/PluginModel.h"
#include "host/PentaroAudioProcessor.h"
#include "persistence/PackageImport.h"
#include "persistence/TagBrowserDataModel.h"
#include "tests/support/CraftedZip.h"
#include "tests/support/FakeFileDialogs.h"
#include "tests/support/FakeUserDialogs.h"
#include "tests/support/MessagePump.h"
#include "ui/TagBrowserComponent.h"

#include <benchmark/benchmark.h>

namespace
{
    /** The plug-in model's preset browser with the file chooser and the windows faked. */
    struct Browser
    {
        testing_support::FakeUserDialogs dialogs;
        testing_support::FakeFileDialogs fileDialogs;
        PentaroAudioProcessor processor;
        juce::Component parent;
        TagBrowserComponent browser{processor.pluginModel.tagBrowserDataModel.get(), &parent};

        juce::File presets() const { return processor.pluginModel.tagBrowserDataModel->getBaseDirectory(); }

        /** Clicks "+" and chooses `zip`; returns when the import (and its rescan) has ended. */
        void importThroughThePlusButton(const juce::File& zip)
        {
            browser.addPackageButton.triggerClick();
            testing_support::pumpPendingMessages();
            fileDialogs.chooseFile(zip);
            testing_support::pumpPendingMessages();
        }
    };
}

static void BM_ImportCrowdedPackage(benchmark::State& state)
{
    Browser browser;
    const auto zip = juce::File::getSpecialLocation(juce::File::tempDirectory).getChildFile("crowded.zip");
    const auto package = testing_support::crafted_zip::crowdedPackage(PackageImport::maxEntries);
    zip.replaceWithData(package.getData(), package.getSize());
    double unpackMs = 0.0;
    for (auto _ : state)
    {
        browser.presets().getChildFile("Crowd").deleteRecursively();
        browser.browser.rescanEverything();
        browser.dialogs.notices.clear();

        auto start = juce::Time::getMillisecondCounterHiRes();
        const auto unpacked = PackageImport::unpack(zip, browser.presets());
        unpackMs = juce::Time::getMillisecondCounterHiRes() - start;
        if (!unpacked.complete)
            state.SkipWithError("the package was not unpacked");
        browser.presets().getChildFile("Crowd").deleteRecursively();
        browser.browser.rescanEverything();

        start = juce::Time::getMillisecondCounterHiRes();
        browser.importThroughThePlusButton(zip);
        state.SetIterationTime((juce::Time::getMillisecondCounterHiRes() - start) / 1000.0);
        if (!browser.dialogs.notices.empty())
            state.SkipWithError(browser.dialogs.notices.back().message.toRawUTF8());
    }
    state.counters["unpackMs"] = unpackMs;
    state.counters["packageKB"] = (double) package.getSize() / 1024.0;
    browser.presets().getChildFile("Crowd").deleteRecursively();
    zip.deleteFile();
}
BENCHMARK(BM_ImportCrowdedPackage)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(run_length::fixedIterations(2));

static void BM_ImportZipBomb(benchmark::State& state)
{
    Browser browser;
    const auto zip = juce::File::getSpecialLocation(juce::File::tempDirectory).getChildFile("bomb.zip");
    const auto package = testing_support::crafted_zip::bombOf("Bomb/huge.pge", 1024, 4096);
    zip.replaceWithData(package.getData(), package.getSize());
    double peakAboveBeforeMegabytes = 0.0;
    for (auto _ : state)
    {
        browser.dialogs.notices.clear();
        const peak_memory::Above peak;
        const auto start = juce::Time::getMillisecondCounterHiRes();
        browser.importThroughThePlusButton(zip);
        state.SetIterationTime((juce::Time::getMillisecondCounterHiRes() - start) / 1000.0);
        peakAboveBeforeMegabytes = juce::jmax(peakAboveBeforeMegabytes, peak.megabytes());
        if (browser.dialogs.notices.size() != 1 ||
            browser.dialogs.notices.back().message != PackageImport::uncompressFailedMessage)
            state.SkipWithError("the bomb was not refused");
    }
    if (peakAboveBeforeMegabytes > 0.0)
        state.counters["peakAboveBeforeMB"] = peakAboveBeforeMegabytes;
    state.counters["packageKB"] = (double) package.getSize() / 1024.0;
    zip.deleteFile();
}
BENCHMARK(BM_ImportZipBomb)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);
