// Opening the plug-in window over packages that others made: the window's preset browser builds
// its package tiles as it opens, reading the packages' covers on the message thread. The packages
// are imported as the "+" button imports them:
//   0: 200 folders, each with a 2 KB cover of 4096 x 4096 one-bit pixels (64 MB each in full);
//   1: 200 folders, each with a cover of 2048 x 2048 one-bit pixels, the largest a cover may be;
//   2: one folder whose 8 x 8 cover goes on with a compressed stream of 7.9 GB after its pixels;
//   3: 200 folders, each with an 8 x 8 cover after 6,000 empty data chunks (72 KB);
//   4: 200 folders, each with an 8 x 8 cover after 6,000 text chunks with wrong checksums;
//   5: 8 folders, each with an 8 x 8 cover after 690,000 empty data chunks (8 MB);
//   6: no package at all (the empty presets folder the others are compared with);
//   7: 8 folders, each with a 2048 x 1300 cover of noise in rows of the costliest filter: the
//      most bytes a cover may have (8 MB), all of them pixels;
//   8: 200 folders, each with a 1024 x 1024 cover of 16-bit red, green, blue and alpha whose rows
//      of zeros, all in the costliest filter, compress to 8 KB (8 MB of rows in each);
//   9: 200 folders, each with an ordinary cover: the product's own 376 x 190 no-cover picture
//      (105 KB, as an encoder of pictures makes them).
// Also counted: the CPU time of the opening (goal: at most 0.2 s above that of kind 6), on
// average and at the first opening (later openings take the tiles of unchanged covers again);
// and after the first opening, the CPU and the time the slices of covers the opening left out
// take until they stop, and the longest slice (the window's longest wait on them).
// Measured: the time from asking for the window to having it (goal: well under a second), and the
// process's peak resident memory while the window opens, in all and above what it held before
// (goal: under 200 MB).

#include "PeakMemory.h"
#include "app/BinaryResources.h"
#include "app/PluginModel.h"
#include "host/PentaroAudioProcessor.h"
#include "persistence/PackageImport.h"
#include "persistence/TagBrowserDataModel.h"
#include "tests/support/CraftedPng.h"
#include "tests/support/MessagePump.h"
#include "ui/PentaroAudioProcessorEditor.h"

#include <benchmark/benchmark.h>

#include <ctime>

namespace
{
    namespace crafted = testing_support::crafted_png;

    juce::MemoryBlock packageOfKind(int kind)
    {
        if (kind == 0)
            return crafted::packageOfCovers(200, crafted::blackOneBitGrey(4096, 4096));
        if (kind == 1)
            return crafted::packageOfCovers(200, crafted::blackOneBitGrey(2048, 2048));
        if (kind == 2)
            return crafted::zipOf({{"Bomb/cover.png", crafted::withTrailingStream(8, 200, 100, 50, 7900, false)}});
        if (kind == 3)
            return crafted::packageOfCovers(
                200, crafted::uniformRgb(8, 8, 40, 50, 60, crafted::repeatedChunk("IDAT", {}, 6000)));
        if (kind == 4)
        {
            auto text = crafted::chunk("tEXt", "Comment\0x", 9);
            static_cast<juce::uint8*>(text.getData())[text.getSize() - 1] ^= 0xff;
            juce::MemoryOutputStream chunks;
            for (int i = 0; i < 6000; ++i)
                chunks << text;
            return crafted::packageOfCovers(200, crafted::uniformRgb(8, 8, 40, 50, 60, chunks.getMemoryBlock()));
        }
        if (kind == 5)
            return crafted::packageOfCovers(
                8, crafted::uniformRgb(8, 8, 40, 50, 60, crafted::repeatedChunk("IDAT", {}, 690000)));
        if (kind == 7)
        {
            // Every row's filter is Paeth (4), the one whose undoing costs the decoder most.
            const juce::uint32 width = 2048, height = 1300;
            juce::MemoryBlock rows((width * 3 + 1) * (size_t) height);
            auto* p = static_cast<juce::uint8*>(rows.getData());
            juce::Random random(7);
            for (juce::uint32 y = 0; y < height; ++y)
            {
                *p++ = 4;
                for (juce::uint32 x = 0; x < width * 3; ++x)
                    *p++ = (juce::uint8) random.nextInt(256);
            }
            return crafted::packageOfCovers(8, crafted::picture(width, height, 8, crafted::rgb, rows));
        }
        if (kind == 8)
        {
            const juce::uint32 side = 1024;
            const size_t rowBytes = side * 8 + 1;
            juce::MemoryBlock rows(rowBytes * side, true);
            for (juce::uint32 y = 0; y < side; ++y)
                static_cast<juce::uint8*>(rows.getData())[y * rowBytes] = 4;
            return crafted::packageOfCovers(200, crafted::picture(side, side, 16, crafted::rgba, rows));
        }
        if (kind == 9)
        {
            int size = 0;
            const char* data = BinaryData::getNamedResource("coverMissing_png", size);
            return crafted::packageOfCovers(200, juce::MemoryBlock(data, (size_t) size));
        }
        return {};
    }

    /** CPU time of the process so far, in seconds. */
    double processorSeconds()
    {
        return (double) std::clock() / CLOCKS_PER_SEC;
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
    if (package.getSize() > 0 && !PackageImport::unpack(zip, presets).complete)
        state.SkipWithError("the package was not imported");
    testing_support::pumpPendingMessages();

    double peakMegabytes = 0.0;
    double peakAboveBeforeMegabytes = 0.0;
    double cpuSeconds = 0.0;
    double firstCpuSeconds = 0.0;
    int openings = 0;
    double slicesCpuMs = 0.0, slicesMs = 0.0, longestSliceMs = 0.0;
    for (auto _ : state)
    {
        const auto before = peak_memory::statusKilobytes("VmRSS");
        const bool peakCounted = peak_memory::reset();
        const auto start = juce::Time::getMillisecondCounterHiRes();
        const auto cpuStart = processorSeconds();
        std::unique_ptr<juce::AudioProcessorEditor> editor(processor.createEditorIfNeeded());
        if (openings == 0)
            firstCpuSeconds = processorSeconds() - cpuStart;
        cpuSeconds += processorSeconds() - cpuStart;
        ++openings;
        state.SetIterationTime((juce::Time::getMillisecondCounterHiRes() - start) / 1000.0);
        if (peakCounted)
        {
            const auto peak = peak_memory::statusKilobytes("VmHWM");
            peakMegabytes = juce::jmax(peakMegabytes, (double) peak / 1024.0);
            peakAboveBeforeMegabytes = juce::jmax(peakAboveBeforeMegabytes, (double) (peak - before) / 1024.0);
        }
        if (openings == 1)
        {
            state.PauseTiming();
            auto& packages = static_cast<PentaroAudioProcessorEditor&>(*editor)
                                 .getFullScreenComponent()
                                 .mainScreen.presetsComponent.tagBrowser.packageBrowser;
            const auto slicesStart = juce::Time::getMillisecondCounterHiRes();
            const auto slicesCpuStart = processorSeconds();
            // One message at a time, so that each slice's time is seen on its own.
            while (packages.isDecodingCovers() && juce::Time::getMillisecondCounterHiRes() - slicesStart < 60000.0)
            {
                const auto messageStart = juce::Time::getMillisecondCounterHiRes();
                juce::MessageManager::getInstance()->runDispatchLoopUntil(0);
                longestSliceMs = juce::jmax(longestSliceMs, juce::Time::getMillisecondCounterHiRes() - messageStart);
            }
            slicesCpuMs = 1000.0 * (processorSeconds() - slicesCpuStart);
            slicesMs = juce::Time::getMillisecondCounterHiRes() - slicesStart;
            state.ResumeTiming();
        }
        editor.reset();
        testing_support::pumpPendingMessages();
    }
    state.counters["packageKB"] = (double) package.getSize() / 1024.0;
    state.counters["cpuMs"] = openings > 0 ? 1000.0 * cpuSeconds / openings : 0.0;
    state.counters["firstCpuMs"] = 1000.0 * firstCpuSeconds;
    state.counters["slicesCpuMs"] = slicesCpuMs;
    state.counters["slicesMs"] = slicesMs;
    state.counters["longestSliceMs"] = longestSliceMs;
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
BENCHMARK(BM_OpenWindowOverHostileCovers)->DenseRange(0, 9)->UseManualTime()->Unit(benchmark::kMillisecond);
