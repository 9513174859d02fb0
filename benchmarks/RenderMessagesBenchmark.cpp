// What renders leave for the message thread. The pages a render prepares are its working copy,
// which no view shows: every message they send is posted, delivered and, by their own listeners,
// sometimes posted again, behind the messages the views wait for. Measured: the messages the
// prepared pages and the plug-in model send per rendered patch (goal: none), and the export of
// the shipped library from the click to its progress window closing, which waits for every
// message the export left in the queue.

#include "core/BuildFlavour.h"
#include "generator/GeneratorModel.h"
#include "generator/PatchModel.h"
#include "host/PentaroAudioProcessor.h"
#include "persistence/LoadSave.h"
#include "tests/support/AnnouncementCounter.h"
#include "tests/support/FakeFileDialogs.h"
#include "tests/support/FindComponents.h"
#include "tests/support/MessagePump.h"
#include "ui/PentaroAudioProcessorEditor.h"

#include <benchmark/benchmark.h>

namespace
{
    constexpr int renderedPatches = 24;

    /** Notes whether a modal window of the given title comes up while this object lives (polled
        from the message loop, which the progress window runs). */
    class ProgressWindowWatch : private juce::Timer
    {
    public:
        static constexpr int pollMs = 5;

        explicit ProgressWindowWatch(juce::String titleToWatch) : title(std::move(titleToWatch)) { startTimer(pollMs); }
        ~ProgressWindowWatch() override { stopTimer(); }

        bool seen = false;

    private:
        void timerCallback() override
        {
            if (auto* modal = juce::Component::getCurrentlyModalComponent())
                seen = seen || (modal->isShowing() && modal->getName() == title);
        }

        const juce::String title;
    };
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

/** The export of every shipped patch as the user meets it: the product's own window on the screen
    with the patch page showing, a click on "Export", the folder chosen, and the framework's
    progress window until it has closed, which waits for every message the export left in the
    queue. Counters: the time from the click to the last file written and to the window closed
    (which is the iteration's time), the files written, and whether the progress window opened
    (a run without it reports an error). Needs a display (tests/support/isolate.sh --display). */
static void BM_ExportToWindowClosed(benchmark::State& state)
{
    if (juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() == nullptr)
    {
        state.SkipWithError("needs a display: the export runs behind the progress window on the screen");
        return;
    }
    const auto previousFactory = PentaroAudioProcessor::editorFactory;
    PentaroAudioProcessor::editorFactory = [](PentaroAudioProcessor& p) -> juce::AudioProcessorEditor*
    { return new PentaroAudioProcessorEditor(p); };

    {
        PentaroAudioProcessor processor;
        auto& model = processor.pluginModel;
        auto& generator = *GeneratorModel::of(model);
        // The window as a host shows it; the jobs and the welcome of the first opening come first.
        std::unique_ptr<juce::AudioProcessorEditor> editor(processor.createEditorIfNeeded());
        juce::Component hostWindow;
        hostWindow.setBounds(40, 30, editor->getWidth(), editor->getHeight());
        hostWindow.addAndMakeVisible(*editor);
        hostWindow.addToDesktop(0);
        hostWindow.setVisible(true);
        testing_support::pumpMessagesUntil([&] { return !model.isRunningWindowOpeningJob(); }, 60000);
        testing_support::pumpPendingMessages();
        if (auto* welcome = model.getOpenFirstStartDialog())
            if (auto* ok = testing_support::buttonIn(*welcome, "OK"))
                ok->triggerClick();

        // A factory chord progression taken as it is: the patch page shows.
        const auto progression = LoadSave::dataDirectory()
                                     .getChildFile("chord progressions")
                                     .getChildFile("4 bars Minor journey 01.cps")
                                     .loadFileAsString()
                                     .trim();
        generator.loadChordProgressionFromDataString(progression, true);
        juce::TextButton* exportButton = nullptr;
        testing_support::pumpMessagesUntil(
            [&]
            {
                exportButton = testing_support::buttonIn(*editor, "Export");
                return exportButton != nullptr && exportButton->isShowing();
            });
        testing_support::pumpPendingMessages();

        const auto folder = juce::File::createTempFile("export");
        folder.createDirectory();
        testing_support::FakeFileDialogs folderChooser;
        ProgressWindowWatch watch(BuildFlavour::productName() + GeneratorModel::progressTitleSuffix);
        if (exportButton == nullptr || !exportButton->isShowing())
            state.SkipWithError("the patch page with its \"Export\" button did not show");
        for (auto _ : state)
        {
            const auto start = juce::Time::getCurrentTime();
            // What the click calls; the export begins from the chooser's answer, and the messages
            // until then return when the progress window has closed.
            exportButton->onClick();
            folderChooser.chooseFile(folder);
            testing_support::pumpPendingMessages(0);
            const auto closed = juce::Time::getCurrentTime();
            juce::Time lastWritten = start;
            for (const auto& file : folder.findChildFiles(juce::File::findFiles, false))
                lastWritten = juce::jmax(lastWritten, file.getLastModificationTime());
            state.SetIterationTime((closed - start).inSeconds());
            state.counters["filesWrittenMs"] = (lastWritten - start).inMilliseconds();
            state.counters["windowClosedMs"] = (closed - start).inMilliseconds();
        }
        state.counters["files"] = folder.getNumberOfChildFiles(juce::File::findFiles);
        state.counters["progressWindowShown"] = watch.seen ? 1 : 0;
        if (!watch.seen)
            state.SkipWithError("the export's progress window did not open");
        if (folder.getNumberOfChildFiles(juce::File::findFiles) == 0)
            state.SkipWithError("the export wrote no file");
        folder.deleteRecursively();

        processor.editorBeingDeleted(editor.get());
        editor.reset();
        hostWindow.removeFromDesktop();
        testing_support::pumpPendingMessages();
    }
    PentaroAudioProcessor::editorFactory = previousFactory;
}
BENCHMARK(BM_ExportToWindowClosed)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);
