// Reading the product's settings file ("settings.xml", read at every construction of the plug-in)
// through `LoadSave::loadSettings`, at an eighth, a quarter, a half and the whole of the reader's
// bound (LoadSave::maxXmlDocumentBytes). Two shapes, each filling the file to its size:
//   shape 0: the three folder values made of folder names whose separators are written as the
//            file's markers ("__SLASH__", "__AND__"), as a folder deep in many folders is;
//   shape 1: the instance-wide chord transformer with as many values as fit.
// Each read must give back the values written, or the benchmark reports an error. Counted: the
// time and the file's size.

#include "RunLength.h"
#include "app/PluginModel.h"
#include "persistence/LoadSave.h"

#include <benchmark/benchmark.h>

namespace
{
    constexpr const char* folderKeys[] = {"lastMidiImportFolder", "lastMidiExportFolder",
                                          "lastMidiPatternImportFolder"};

    /** `unit` `count` times. */
    juce::String repeated(const juce::String& unit, size_t count)
    {
        juce::MemoryOutputStream out(count * unit.getNumBytesAsUTF8() + 1);
        for (size_t i = 0; i < count; ++i)
            out << unit;
        return out.toString();
    }

    struct Settings
    {
        juce::String folder;      // each folder value as it is read
        juce::String transformer; // the transformer's text as it is read
    };

    /** Writes a settings file of at most `bytes` bytes in `shape`; returns what it holds. */
    Settings writeSettings(const juce::File& file, int shape, size_t bytes)
    {
        // The XML declaration, the element and the four attributes around the values.
        constexpr size_t around = 512;
        const auto room = bytes - around;
        Settings settings;
        juce::String folderText = "__SLASH__home__SLASH__x";
        settings.folder = "/home/x";
        settings.transformer = "9,20,0,0,0,0,0_1001";
        if (shape == 0)
        {
            const juce::String unit = "__SLASH__home__SLASH__user__SLASH__Music __AND__ MIDI__SLASH__Patterns";
            const auto count = room / 3 / unit.getNumBytesAsUTF8();
            folderText = repeated(unit, count);
            settings.folder = repeated("/home/user/Music & MIDI/Patterns", count);
        }
        else
        {
            settings.transformer = "9,20," + repeated("0,", (room - 16) / 2) + "0_1001";
        }

        juce::String text =
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n\n<settings inputTransform=\"" + settings.transformer + "\"";
        for (const auto* key : folderKeys)
            text << " " << key << "=\"" << folderText << "\"";
        text << "/>\n";
        file.replaceWithText(text);
        return settings;
    }
}

static void BM_SettingsFileRead(benchmark::State& state)
{
    const auto shape = (int) state.range(0);
    const auto bytes = LoadSave::maxXmlDocumentBytes * (size_t) state.range(1) / 8;
    PluginModel model;
    const auto file = LoadSave::settingsDirectory().getChildFile("settings.xml");
    const auto written = writeSettings(file, shape, bytes);
    if ((size_t) file.getSize() > LoadSave::maxXmlDocumentBytes)
        state.SkipWithError("the settings written are beyond the reader's bound");

    for (auto _ : state)
    {
        model.loadSave->loadSettings();
        state.PauseTiming();
        for (const auto* key : folderKeys)
            if (model.stringSettings[key] != written.folder)
                state.SkipWithError("a folder was not read back as written");
        if (model.inputTransformer.getDataString() != written.transformer)
            state.SkipWithError("the transformer was not read back as written");
        state.ResumeTiming();
    }
    state.counters["fileMB"] = (double) file.getSize() / 1024.0 / 1024.0;
    file.deleteFile();
}
// The smallest run reads each shape at the whole of the bound.
BENCHMARK(BM_SettingsFileRead)->ArgsProduct({{0, 1}, run_length::eighthsOfTheBound()})->Unit(benchmark::kMillisecond);
