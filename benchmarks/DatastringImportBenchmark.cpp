// Finding the containers of an import text (an ".odx" file or pasted text) of 64 K, 512 K and
// 4 M characters: the time must grow in proportion to the length. Three shapes: an export of many
// page presets, each with its "Folder:" and "File:" headers and broken over lines; the smallest
// valid containers one after another, each with a target to check; and text cut into as many
// pieces as possible (an end marker every few characters), where a search that starts again from
// the beginning of the text for every piece costs the most; and one large container. Then the
// whole import of an export, saving every preset as a file: into a folder without them, and over
// an earlier import of the same files. Last, the whole import of the longest text of the most
// pieces, as a user pastes it or opens it as a file.

#include "app/DatastringImportFlow.h"
#include "app/FileDialogs.h"
#include "app/PluginModel.h"
#include "app/UserDialogs.h"
#include "core/PageModel.h"
#include "core/PatternModel.h"
#include "persistence/LoadSave.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <utility>

namespace
{
    constexpr int lineWidth = 64;

    /** A page container as an export holds it: a page with four patterns of sixteen steps. */
    juce::String pageContainer()
    {
        PluginModel model;
        auto& page = *model.getPage(0);
        for (int p = 0; p < 4; ++p)
        {
            auto* pattern = model.getPatternModelForId(page.patternIDs[p]);
            pattern->setActive(1, true);
            pattern->setFromPatternString("0|-|1|2|-|3V(90)|-|0S(2)|1|-|2|-|3|#|0|-");
        }
        return LoadSave::convertStringToDatastring(model.loadSave->getXmlForPageModel(&page, 0, false)->toString(),
                                                   "mvp1");
    }

    /** Presets with headers, containers broken over lines, up to `length` characters. */
    juce::String exportText(int length)
    {
        const auto container = pageContainer();
        juce::MemoryOutputStream out;
        for (int i = 0; out.getDataSize() < (size_t) length; ++i)
        {
            out << "Folder: Pack " << (i % 10) << "/\nFile: Preset " << i << ".pge\n";
            for (int k = 0; k < container.length(); k += lineWidth)
                out << container.substring(k, k + lineWidth) << "\n";
        }
        return out.toString().substring(0, length);
    }

    /** Short pieces without containers: an end marker every eight characters. */
    juce::String manyPiecesText(int length)
    {
        juce::MemoryOutputStream out;
        while (out.getDataSize() < (size_t) length)
            out << "abcodxe\n";
        return out.toString().substring(0, length);
    }

    void runImport(benchmark::State& state, const juce::String& text, bool expectContainers)
    {
        LoadSave::createFolderTree();
        for (auto _ : state)
        {
            const auto found = LoadSave::findDatastringsInText(text);
            benchmark::DoNotOptimize(found.size());
            if (expectContainers == found.isEmpty())
                state.SkipWithError("unexpected number of containers");
        }
        state.SetComplexityN(text.length());
        state.SetBytesProcessed((int64_t) state.iterations() * (int64_t) text.getNumBytesAsUTF8());
    }
}

static void importOfAnExportWithManyPresets(benchmark::State& state)
{
    runImport(state, exportText((int) state.range(0)), true);
}
BENCHMARK(importOfAnExportWithManyPresets)
    ->Arg(64 * 1024)
    ->Arg(512 * 1024)
    ->Arg(4 * 1024 * 1024)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);

namespace
{
    /** The smallest containers, one after another without headers: each one is valid and gets a
        name and a target that must be checked against the presets folder. */
    juce::String manySmallContainersText(int length)
    {
        const auto container = LoadSave::convertStringToDatastring("x", "mvp1");
        juce::MemoryOutputStream out;
        while (out.getDataSize() + (size_t) container.length() <= (size_t) length)
            out << container;
        return out.toString();
    }
}

static void importOfManySmallContainers(benchmark::State& state)
{
    runImport(state, manySmallContainersText((int) state.range(0)), true);
}
BENCHMARK(importOfManySmallContainers)
    ->Arg(64 * 1024)
    ->Arg(512 * 1024)
    ->Arg(4 * 1024 * 1024)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);

static void importOfTextCutIntoManyPieces(benchmark::State& state)
{
    runImport(state, manyPiecesText((int) state.range(0)), false);
}
BENCHMARK(importOfTextCutIntoManyPieces)
    ->Arg(64 * 1024)
    ->Arg(512 * 1024)
    ->Arg(4 * 1024 * 1024)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);

namespace
{
    /** One container of about `length` characters, broken over lines as an export breaks it. */
    juce::String oneLargeContainerText(int length)
    {
        juce::Random random(7);
        juce::MemoryOutputStream payload;
        // Random digits compress to a little under half: the container is about as long as them.
        while ((int) payload.getDataSize() < length)
            payload << juce::String::toHexString(random.nextInt64());
        // Cut as plain bytes: the framework's substring walks the text from its start each time.
        const auto container = LoadSave::convertStringToDatastring(payload.toString(), "mvp1").toStdString();
        juce::MemoryOutputStream out;
        out << "File: Large.pge\n";
        for (size_t k = 0; k < container.size(); k += lineWidth)
        {
            out.write(container.data() + k, std::min((size_t) lineWidth, container.size() - k));
            out << "\n";
        }
        return out.toString();
    }
}

static void importOfOneLargeContainer(benchmark::State& state)
{
    runImport(state, oneLargeContainerText((int) state.range(0)), true);
}
// 64 K would break the end marker over two lines, which the import does not join again. Larger
// containers take the writer (convertStringToDatastring) far longer to make than the import to read.
BENCHMARK(importOfOneLargeContainer)
    ->Arg(60 * 1024)
    ->Arg(512 * 1024)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);

namespace
{
    /** Answers every question with its first button ("Yes", "Always overwrite"). */
    class AgreeingDialogs : public UserDialogs
    {
    public:
        AgreeingDialogs() { UserDialogs::setForTesting(this); }
        ~AgreeingDialogs() override { UserDialogs::setForTesting(nullptr); }
        void showNotice(Icon, const juce::String& title, const juce::String&, const juce::String&,
                        juce::Component*) override
        {
            lastNoticeTitle = title;
        }
        int askQuestion(Icon, const juce::String&, const juce::String&, const juce::StringArray&,
                        juce::Component*) override
        {
            return 0;
        }
        /** Runs the job on the calling thread, as the framework's window runs it on its own. */
        bool runWithProgress(const juce::String&, bool, const std::function<void(ProgressTask&)>& job,
                             juce::Component*) override
        {
            struct NeverCancelled : ProgressTask
            {
                void setProgress(double) override {}
                void setStatusMessage(const juce::String&) override {}
                bool shouldExit() const override { return false; }
            } task;
            job(task);
            return true;
        }

        juce::String lastNoticeTitle;
    };
}

/** The whole import of an export: finding the containers and saving every preset as a file,
    into a folder without them (new files) or over an earlier import of the same (replacing). */
static void runImportAndSave(benchmark::State& state, bool replacing)
{
    const AgreeingDialogs dialogs;
    LoadSave::createFolderTree();
    PluginModel model;
    const auto text = exportText((int) state.range(0));
    for (auto _ : state)
    {
        state.PauseTiming();
        if (!replacing)
            LoadSave::presetsDirectory().deleteRecursively();
        LoadSave::createFolderTree();
        state.ResumeTiming();
        DatastringImportFlow::handleOdxString(model.getPage(0), text, true);
    }
    state.SetComplexityN(text.length());
    state.SetBytesProcessed((int64_t) state.iterations() * (int64_t) text.getNumBytesAsUTF8());
}

static void importAndSaveAnExportWithManyPresets(benchmark::State& state)
{
    runImportAndSave(state, false);
}
BENCHMARK(importAndSaveAnExportWithManyPresets)
    ->Arg(64 * 1024)
    ->Arg(512 * 1024)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);

static void importAndSaveOverAnEarlierImport(benchmark::State& state)
{
    runImportAndSave(state, true);
}
BENCHMARK(importAndSaveOverAnEarlierImport)
    ->Arg(64 * 1024)
    ->Arg(512 * 1024)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);

namespace
{
    /** Opening and closing markers and nothing between them, repeated up to the longest text
        that is searched: the most pieces an import text can hold, none of them a container. */
    juce::String markerPairsUpToTheLimit()
    {
        return juce::String::repeatedString("odxsodxe", LoadSave::maxImportTextLength / 8);
    }

    /** The file dialog of "Load": chooses `file` as soon as it is asked, from the message loop
        as the system's dialog does. */
    class ChoosingFileDialogs : public FileDialogs
    {
    public:
        explicit ChoosingFileDialogs(const juce::File& fileToChoose) : file(fileToChoose)
        {
            FileDialogs::setForTesting(this);
        }
        ~ChoosingFileDialogs() override { FileDialogs::setForTesting(nullptr); }

        std::unique_ptr<OpenDialog> launchAsync(const Request&, ResultCallback callback) override
        {
            pending = std::move(callback);
            return std::make_unique<OpenDialog>();
        }

        /** Closes the open dialog with the file chosen. */
        void choose()
        {
            if (auto callback = std::exchange(pending, nullptr))
                callback(juce::URL(file));
        }

    private:
        juce::File file;
        ResultCallback pending;
    };
}

/** The whole import of the text with the most pieces as a user starts it: pasted into a page
    (the page header's clipboard menu), or opened as an ".odx" file through "Load"; into an
    empty presets folder and into one that holds an earlier import of presets. */
static void importMarkerPairsUpToTheLimit(benchmark::State& state)
{
    const bool fromFile = state.range(0) != 0;
    AgreeingDialogs dialogs;
    const auto text = markerPairsUpToTheLimit();
    LoadSave::presetsDirectory().deleteRecursively();
    LoadSave::createFolderTree();
    const auto odxFile = juce::File::getSpecialLocation(juce::File::tempDirectory).getChildFile("pieces.odx");
    if (fromFile && !odxFile.replaceWithText(text))
        state.SkipWithError("the .odx file could not be written");
    ChoosingFileDialogs fileDialogs(odxFile);
    PluginModel model;
    auto* page = model.getPage(0);
    if (state.range(1) != 0)
        DatastringImportFlow::handleOdxString(page, exportText(512 * 1024), true);
    dialogs.lastNoticeTitle = {};
    for (auto _ : state)
    {
        if (fromFile)
        {
            model.loadPage(page, 0);
            fileDialogs.choose();
        }
        else
        {
            DatastringImportFlow::handleOdxString(page, text, true);
        }
        // The whole text was searched and nothing found.
        if (std::exchange(dialogs.lastNoticeTitle, {}) != "No Data")
            state.SkipWithError("the import did not end with \"No Data\"");
    }
    odxFile.deleteFile();
    state.SetBytesProcessed((int64_t) state.iterations() * (int64_t) text.getNumBytesAsUTF8());
}
BENCHMARK(importMarkerPairsUpToTheLimit)
    ->ArgNames({"fromOdxFile", "withPresets"})
    ->Args({0, 0})
    ->Args({0, 1})
    ->Args({1, 0})
    ->Args({1, 1})
    ->Unit(benchmark::kMillisecond);
