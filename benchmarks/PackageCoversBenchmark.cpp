// Opening the plug-in window over packages that others made: the window's preset browser builds
// its package tiles as it opens, reading the packages' covers on the message thread. The packages
// are imported as the "+" button imports them:
//   0: 200 folders, each with a 2 KB cover of 4096 x 4096 one-bit pixels (64 MB each in full);
//   1: 200 folders, each with a cover of 2048 x 2048 one-bit pixels, the largest a cover may be;
//   2: one folder whose 8 x 8 cover goes on with a compressed stream of 7.9 GB after its pixels.
// Measured: the time from asking for the window to having it (goal: well under a second), and the
// process's peak resident memory while the window opens, in all and above what it held before
// (goal: under 200 MB).

#include "PeakMemory.h"
#include "app/PluginModel.h"
#include "host/PentaroAudioProcessor.h"
#include "persistence/PackageImport.h"
#include "persistence/TagBrowserDataModel.h"
#include "tests/support/CraftedPng.h"
#include "tests/support/MessagePump.h"
#include "ui/PentaroAudioProcessorEditor.h"

#include <benchmark/benchmark.h>

namespace
{
    namespace crafted = testing_support::crafted_png;

    juce::MemoryBlock packageOfKind(int kind)
    {
        if (kind == 0)
            return crafted::packageOfCovers(200, crafted::blackOneBitGrey(4096, 4096));
        if (kind == 1)
            return crafted::packageOfCovers(200, crafted::blackOneBitGrey(2048, 2048));
        return crafted::zipOf({{"Bomb/cover.png", crafted::withTrailingStream(8, 200, 100, 50, 7900, false)}});
    }

}

static void BM_OpenWindowOverHostileCovers(benchmark::State& state)
{
    // The plug-in's own window, as the plug-in's entry point makes it.
    const auto previousFactory = PentaroAudioProcessor::editorFactory;
    PentaroAudioProcessor::editorFactory = [](PentaroAudioProcessor& p) -> juce::AudioProcessorEditor*
    { return new PentaroAudioProcessorEditor(p); };
    PentaroAudioProcessor processor;
    const auto presets = processor.pluginModel.tagBrowserDataModel->getBaseDirectory();
    const auto zip = juce::File::getSpecialLocation(juce::File::tempDirectory).getChildFile("hostile.zip");
    const auto package = packageOfKind((int) state.range(0));
    zip.replaceWithData(package.getData(), package.getSize());
    if (!PackageImport::unpack(zip, presets).complete)
        state.SkipWithError("the package was not imported");
    testing_support::pumpPendingMessages();

    double peakMegabytes = 0.0;
    double peakAboveBeforeMegabytes = 0.0;
    for (auto _ : state)
    {
        const auto before = peak_memory::statusKilobytes("VmRSS");
        const bool peakCounted = peak_memory::reset();
        const auto start = juce::Time::getMillisecondCounterHiRes();
        std::unique_ptr<juce::AudioProcessorEditor> editor(processor.createEditorIfNeeded());
        state.SetIterationTime((juce::Time::getMillisecondCounterHiRes() - start) / 1000.0);
        if (peakCounted)
        {
            const auto peak = peak_memory::statusKilobytes("VmHWM");
            peakMegabytes = juce::jmax(peakMegabytes, (double) peak / 1024.0);
            peakAboveBeforeMegabytes = juce::jmax(peakAboveBeforeMegabytes, (double) (peak - before) / 1024.0);
        }
        editor.reset();
        testing_support::pumpPendingMessages();
    }
    state.counters["packageKB"] = (double) package.getSize() / 1024.0;
    if (peakMegabytes > 0.0) // else the system does not let the peak be counted afresh
    {
        state.counters["peakMB"] = peakMegabytes;
        state.counters["peakAboveBeforeMB"] = peakAboveBeforeMegabytes;
    }
    for (const auto& folder : presets.findChildFiles(juce::File::findDirectories, false))
        folder.deleteRecursively();
    zip.deleteFile();
    PentaroAudioProcessor::editorFactory = previousFactory;
}
BENCHMARK(BM_OpenWindowOverHostileCovers)->Arg(0)->Arg(1)->Arg(2)->UseManualTime()->Unit(benchmark::kMillisecond);
