// Reading the Standalone application's settings file as it starts (StandaloneSettings), at an
// eighth, a quarter, a half and the whole of the reader's bound: a file as the application writes
// it (the plug-in's state, the device set-up, the window's place), its state grown to fill the
// size. Two bounds: the generator flavour's (the product's Standalone) and the page-engine
// flavours', whose state may be as large as twelve pages at the page-file limit. Counted: the time
// and the peak resident memory above what the process held before (peakAboveMB). Each file read
// must give back every value written, or the benchmark reports an error.

#include "PeakMemory.h"
#include "RunLength.h"
#include "generator/GeneratorModel.h"
#include "persistence/LoadSave.h"
#include "persistence/StandaloneSettings.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

namespace
{
    const char* const deviceSetup = "<DEVICESETUP deviceType=\"ALSA\" audioOutputDeviceName=\"Studio output\" "
                                    "audioInputDeviceName=\"\" audioDeviceRate=\"48000.0\">"
                                    "<MIDIINPUT name=\"Keys\" identifier=\"24-0\"/></DEVICESETUP>";

    /** Writes settings of about `bytes` bytes to `file`; returns what it wrote. */
    juce::StringPairArray writeSettings(const juce::File& file, size_t bytes, size_t bound)
    {
        juce::StringPairArray values;
        values.set("audioSetup", deviceSetup);
        values.set("shouldMuteInput", "1");
        values.set("windowX", "120");
        values.set("windowY", "80");
        // The state in the framework's base-64 form (four characters for three bytes), beside a
        // few kilobytes of the other values and the XML around them.
        constexpr size_t around = 4096;
        juce::MemoryBlock state((bytes > around ? bytes - around : 0) / 4 * 3);
        juce::Random(bytes).fillBitsRandomly(state.getData(), state.getSize());
        values.set("filterState", state.toBase64Encoding());

        file.deleteFile();
        StandaloneSettings settings(file, bound);
        for (const auto& key : values.getAllKeys())
            settings.setValue(key, values[key]);
        settings.save();
        return values;
    }
}

static void BM_StandaloneSettingsRead(benchmark::State& state)
{
    const bool pageEngine = state.range(0) == 1;
    const auto bound =
        StandaloneSettings::maxBytesFor(pageEngine ? LoadSave::maxStateChunkBytes : GeneratorModel::maxStateBytes);
    const auto bytes = bound * (size_t) state.range(1) / 8;
    const auto file = juce::File::getSpecialLocation(juce::File::tempDirectory).getChildFile("benchmark.settings");
    const auto written = writeSettings(file, bytes, bound);
    if ((size_t) file.getSize() > bound)
        state.SkipWithError("the settings written are beyond the bound");

    double peakAboveMegabytes = 0.0;
    for (auto _ : state)
    {
        const peak_memory::Above peak;
        StandaloneSettings settings(file, bound);
        state.PauseTiming();
        peakAboveMegabytes = juce::jmax(peakAboveMegabytes, peak.megabytes());
        if (settings.getUnread().has_value() || !(settings.getAllProperties() == written))
            state.SkipWithError("the settings were not read back whole");
        state.ResumeTiming();
    }
    state.counters["fileMB"] = (double) file.getSize() / 1024.0 / 1024.0;
    state.counters["boundMB"] = (double) bound / 1024.0 / 1024.0;
    if (peakAboveMegabytes > 0.0)
        state.counters["peakAboveMB"] = peakAboveMegabytes;
    file.deleteFile();
}
// The smallest run reads the product's settings at the whole of their bound: the page-engine
// flavours' bound takes the same path through forty times the bytes.
BENCHMARK(BM_StandaloneSettingsRead)
    ->ArgsProduct({run_length::once() ? std::vector<std::int64_t>{0} : std::vector<std::int64_t>{0, 1},
                   run_length::once() ? std::vector<std::int64_t>{8} : std::vector<std::int64_t>{1, 2, 4, 8}})
    ->Unit(benchmark::kMillisecond);
