// What renders leave for the message thread. The pages a render prepares are its working copy,
// which no view shows: every message they send is posted, delivered and, by their own listeners,
// sometimes posted again, behind the messages the views wait for. Measured: the messages the
// prepared pages and the plug-in model send per rendered patch (goal: none), and the export of
// the shipped library from its start to its progress window closing, which waits for every
// message the export left in the queue.

#include "generator/GeneratorModel.h"
#include "generator/PatchModel.h"
#include "host/PentaroAudioProcessor.h"
#include "tests/support/AnnouncementCounter.h"
#include "tests/support/MessagePump.h"
#include "tests/support/ThreadedProgressDialogs.h"

#include <benchmark/benchmark.h>

namespace
{
    constexpr int renderedPatches = 24;
}

/** Messages the prepared pages and the plug-in model send per rendered patch. */
static void BM_MessagesPerRenderedPatch(benchmark::State& state)
{
    PentaroAudioProcessor processor;
    auto& generator = *GeneratorModel::of(processor.pluginModel);
    for (int i = renderedPatches; i < generator.patchModels.size(); ++i)
        generator.patchModels[i]->setIsCurrentlyAvailable(false);
    // A first pass grows every pattern's steps to what the patches need.
    generator.generatePatchesOutputTask(true, nullptr, {}, generator.takeRenderSettings());
    testing_support::pumpPendingMessages();

    double swing = 0.5;
    double perPatch = 0.0;
    juce::String kinds;
    for (auto _ : state)
    {
        testing_support::AnnouncementCounter counter(processor.pluginModel);
        swing = swing == 0.5 ? 0.55 : 0.5;
        generator.setSwing(swing); // every patch stale
        const auto result = generator.generatePatchesOutputTask(true, nullptr, {}, generator.takeRenderSettings());
        testing_support::pumpPendingMessages();
        if (result.rendered != renderedPatches)
            state.SkipWithError("not every patch rendered");
        perPatch = (double) counter.total() / renderedPatches;
        kinds = counter.byKind();
    }
    state.counters["messagesPerPatch"] = perPatch;
    state.SetLabel(kinds.toStdString());
}
BENCHMARK(BM_MessagesPerRenderedPatch)->Unit(benchmark::kMillisecond)->Iterations(1);

/** The export of every shipped patch, behind a progress window that runs it as the framework's
    does: until the files are written, and until the window has closed. */
static void BM_ExportToWindowClosed(benchmark::State& state)
{
    PentaroAudioProcessor processor;
    // With the plug-in window open: its views listen as they do for the user.
    std::unique_ptr<juce::AudioProcessorEditor> editor(processor.createEditorIfNeeded());
    auto& generator = *GeneratorModel::of(processor.pluginModel);
    const auto folder = juce::File::createTempFile("export");
    folder.createDirectory();
    testing_support::pumpPendingMessages();
    for (auto _ : state)
    {
        testing_support::ThreadedProgressDialogs dialogs;
        const auto start = juce::Time::getMillisecondCounterHiRes();
        generator.exportAllPatchesToDirectory(folder.getFullPathName());
        state.SetIterationTime((juce::Time::getMillisecondCounterHiRes() - start) / 1000.0);
        state.counters["filesWrittenMs"] = dialogs.writtenMs;
        state.counters["windowClosedMs"] = dialogs.closedMs;
    }
    state.counters["files"] = folder.getNumberOfChildFiles(juce::File::findFiles);
    folder.deleteRecursively();
}
BENCHMARK(BM_ExportToWindowClosed)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);
