// Rendering patches: requests and their debounce, render passes on the worker, under a progress
// window or on the message thread, one patch's render through the page engine, and the export.

#include "core/BuildFlavour.h"
#include "core/Clock.h"
#include "core/PageModel.h"
#include "generator/GeneratorModel.h"
#include "generator/PatchRenderInput.h"

#include <utility>
#include <vector>

namespace
{
    /** Keeps the instance's pages quiet until `restore` or its end, then gives each its earlier
        state. */
    class ScopedQuietPages
    {
    public:
        explicit ScopedQuietPages(GeneratorHost& host)
        {
            for (int index = 0; index < PatchModel::maxPreparedPages; ++index)
                if (auto* page = host.getPage(index))
                    pages.emplace_back(page, page->quiet.exchange(true));
        }

        ~ScopedQuietPages() { restore(); }

        /** Gives each page its earlier state now (once). */
        void restore()
        {
            for (auto& [page, wasQuiet] : pages)
                page->quiet = wasQuiet;
            pages.clear();
        }

    private:
        std::vector<std::pair<PageModel*, bool>> pages;

        JUCE_DECLARE_NON_COPYABLE(ScopedQuietPages)
    };
}

//==================================================================================================
// Settings of a pass

RenderSettings GeneratorModel::takeRenderSettings() const
{
    JUCE_ASSERT_MESSAGE_THREAD
    RenderSettings settings;
    settings.bpm = bpm;
    settings.swing = swing;
    settings.swingType = swingType;
    settings.octaveShift = octaveShift;
    settings.scaleRoot = scaleModel.getRootNote();
    settings.scaleNumber = scaleModel.getScaleNumber();
    settings.scaleName = scaleModel.getScaleNames()[settings.scaleNumber];
    settings.scaleJumps = scaleModel.getScaleNoteJumpArray();
    const int pentatonic = PatchRenderInput::pentatonicForScaleName(settings.scaleName);
    if (pentatonic >= 0)
        settings.pentatonicJumps = scaleModel.getTableJumpArray(pentatonic);
    settings.chordHash = hashCodeForChordsAndScale.load();
    settings.numerator = chordProgressionModel.numerator;
    settings.denominator = chordProgressionModel.denominator;
    settings.chordFile = chordProgressionModel.midiFile;
    settings.chordSequence = chordProgressionModel.midiFileSequence;
    settings.loopLength = getChordProgressionLoopLength();
    settings.generation = settingsGeneration.load();
    return settings;
}

//==================================================================================================
// Requests

bool GeneratorModel::anyPatchNeedsRendering() const
{
    for (const auto* patch : patchModels)
        if (patch->isCurrentlyAvailable.load() && patch->isShowing.load() && !patch->isDataGenerated.load())
            return true;
    return false;
}

void GeneratorModel::generatePatchesOutput(bool threaded, bool invisible, bool regenerateAll,
                                           const juce::String& exportFolder)
{
    JUCE_ASSERT_MESSAGE_THREAD
    if (!regenerateAll && !anyPatchNeedsRendering())
        return;

    if (threaded && !invisible && exportFolder.isNotEmpty())
    {
        // The export takes the engine: a background pass stops first (and is asked for again).
        stopRendering();
        const auto settings = takeRenderSettings();
        PassResult result;
        host.runWithProgress(BuildFlavour::productName() + progressTitleSuffix, regenerateAll,
                             [&](ProgressTask& window)
                             {
                                 window.setProgress(-1.0); // busy until the first patch
                                 result = generatePatchesOutputTask(regenerateAll, &window, exportFolder, settings);
                             });
        finishPass(result);
        return;
    }

    if (threaded)
    {
        // Served once no request came for a while; a pass that runs meanwhile ends first.
        backgroundRequestPending = true;
        pendingRegenerateAll = regenerateAll;
        pendingExportFolder = exportFolder;
        lastRequestMs = Clock::nowMs();
        if (!taskTimer.isTimerRunning())
            taskTimer.startTimer(GeneratorTaskTimer::periodMs);
        return;
    }

    stopRendering();
    finishPass(generatePatchesOutputTask(regenerateAll, nullptr, exportFolder, takeRenderSettings()));
}

bool GeneratorModel::serviceBackgroundRendering()
{
    JUCE_ASSERT_MESSAGE_THREAD
    if (invisibleTask.isThreadRunning())
        return true;

    std::optional<PassResult> finished;
    {
        const std::lock_guard<std::mutex> lock(backgroundResultLock);
        finished.swap(backgroundResult);
    }
    if (finished)
        finishPass(*finished);

    if (!backgroundRequestPending)
        return false;
    if (Clock::nowMs() - lastRequestMs < GeneratorTaskTimer::debounceMs)
        return true;

    backgroundRequestPending = false;
    if (!pendingRegenerateAll && !anyPatchNeedsRendering())
        return false;
    abortRequested = false;
    isGenerating = true;
    invisibleTask.startPass(takeRenderSettings(), pendingRegenerateAll, pendingExportFolder);
    return true;
}

void GeneratorModel::storeBackgroundResult(const PassResult& result)
{
    const std::lock_guard<std::mutex> lock(backgroundResultLock);
    backgroundResult = result;
}

void GeneratorModel::stopRendering()
{
    JUCE_ASSERT_MESSAGE_THREAD
    if (invisibleTask.isThreadRunning())
    {
        abortRequested = true;
        host.abortOfflineRender();
        invisibleTask.signalThreadShouldExit();
        invisibleTask.waitForThreadToExit(-1);

        // The patches it did not reach are asked for again.
        backgroundRequestPending = true;
        if (!taskTimer.isTimerRunning())
            taskTimer.startTimer(GeneratorTaskTimer::periodMs);
    }
    const std::lock_guard<std::mutex> lock(backgroundResultLock);
    backgroundResult.reset(); // a stopped pass activates nothing
}

//==================================================================================================
// A pass

bool GeneratorModel::passShouldStop(const ProgressTask* window) const
{
    // On the thread of a progress window a request to exit is the user's cancel: it ends the
    // loop before the next patch (the window is asked), but the pass still activates.
    return abortRequested.load() || (window == nullptr && juce::Thread::currentThreadShouldExit());
}

void GeneratorModel::applyRenderSettingsToPages(const RenderSettings& settings)
{
    host.setInstanceTransformer({});
    for (int index = 0; index < PatchModel::maxPreparedPages; ++index)
    {
        auto* page = host.getPage(index);
        if (page == nullptr)
            continue;
        // Quietly: a render tells neither the host nor the views about its pages.
        const bool wasQuiet = page->quiet.exchange(true);
        page->setOctaveShift(settings.octaveShift);
        page->setSwing(settings.swing);
        page->setSwingType(settings.swingType);
        page->scaleModel.setRootNote(settings.scaleRoot);
        page->scaleModel.setScaleNumber(settings.scaleNumber);
        page->quiet = wasQuiet;
    }
}

GeneratorModel::PassResult GeneratorModel::generatePatchesOutputTask(bool regenerateAll, ProgressTask* window,
                                                                     const juce::String& exportFolder,
                                                                     const RenderSettings& settings)
{
    const std::lock_guard<std::mutex> lock(renderLock);
    isGenerating = true;

    PassResult result;
    result.exportFolder = exportFolder;
    result.generation = settings.generation;
    const bool exportAsked = exportFolder.isNotEmpty();
    const juce::File folder = juce::File::isAbsolutePath(exportFolder) ? juce::File(exportFolder) : juce::File();
    result.exporting = exportAsked && folder.isDirectory();
    result.exportFolderMissing = exportAsked && !result.exporting;

    int total = 0;
    if (window != nullptr)
    {
        for (auto* patch : patchModels)
        {
            if (regenerateAll)
                patch->setIsDataGenerated(false, true);
            if (patch->isCurrentlyAvailable.load() &&
                (regenerateAll || (patch->isShowing.load() && !patch->isDataGenerated.load())))
                ++total;
        }
    }

    PatchModel* const active = activePatchModel.load();
    std::set<juce::String> usedNames;
    int count = 0;
    for (auto* patch : patchModels)
    {
        if (!patch->isCurrentlyAvailable.load() || !(regenerateAll || patch->isShowing.load()) ||
            patch->isDataGenerated.load())
            continue;
        if (window != nullptr)
        {
            window->setProgress(total > 0 ? (double) ++count / total : 1.0);
            if (window->shouldExit())
                break;
        }
        if (passShouldStop(window))
        {
            result.aborted = true;
            break;
        }

        applyRenderSettingsToPages(settings);
        const bool stored = generateMidiDataForPatch(patch, settings.chordFile, settings.chordSequence, settings);
        if (passShouldStop(window))
        {
            result.aborted = true;
            break;
        }
        if (stored)
        {
            ++result.rendered;
            if (result.firstRendered == nullptr)
                result.firstRendered = patch;
            if (patch == active)
                result.activeRendered = true;
        }
        if (result.exporting)
        {
            const auto file = folder.getChildFile(exportFileNameFor(patch->name, usedNames));
            if (patch->writeMidiFileToFile(file))
                ++result.written;
            else
                ++result.failed;
        }
    }

    isGenerating = false;
    return result;
}

void GeneratorModel::finishPass(const PassResult& result)
{
    JUCE_ASSERT_MESSAGE_THREAD
    if (result.exportFolderMissing || result.failed > 0)
    {
        const auto message =
            result.exportFolderMissing
                ? "The export folder doesn't exist any more, no MIDI file was written:\n" + result.exportFolder
                : juce::String(result.failed) + " of " + juce::String(result.failed + result.written) +
                      " MIDI files couldn't be written to the folder:\n" + result.exportFolder;
        host.showNotice(GeneratorHost::NoticeIcon::warning, "Attention", message);
    }
    // A pass of settings replaced since (a restore came meanwhile) activates nothing: the next
    // pass renders for the settings now.
    if (result.aborted || result.generation != settingsGeneration.load())
        return;

    auto* active = activePatchModel.load();
    if (active == nullptr)
    {
        if (result.firstRendered != nullptr)
            setActivePatchModel(result.firstRendered);
    }
    else if (result.activeRendered)
    {
        setMidiFileForDawPlay(active->getMidiFile(), getChordProgressionLoopLength(), active->soundName);
    }
}

//==================================================================================================
// One patch

bool GeneratorModel::generateMidiDataForPatch(PatchModel* patch, juce::MidiFile file,
                                              juce::MidiMessageSequence sequence, const RenderSettings& settings)
{
    if (patch == nullptr || file.getTimeFormat() <= 0)
        return false;

    double length = 0.0;
    for (int i = 0; i < file.getNumTracks(); ++i)
        if (const auto* track = file.getTrack(i); track != nullptr && track->getNumEvents() > 0)
            length = juce::jmax(length, track->getEndTime());

    const int ticksPerQuarterNote = file.getTimeFormat();
    const auto timing =
        PatchRenderInput::computeTiming(host.getSampleRate(), settings.bpm, settings.numerator, settings.denominator,
                                        length, ticksPerQuarterNote, patch->getNumberOfBeats());
    if (timing.totalTicks <= 0)
        return false;

    sequence.sort();
    sequence.updateMatchedPairs();
    if (timing.repetitions > 1)
        sequence = PatchRenderInput::repeat(sequence, timing.repetitions, timing.totalTicks / timing.repetitions);
    const auto chordChanges = PatchRenderInput::buildChordChanges(sequence);

    // The pages are the render's working copy, which no view shows: while the patch is put into
    // them and played, they announce none of their changes.
    ScopedQuietPages quiet(host);
    patch->preparePages();

    const auto inputRequirement = patch->getInputRequirements(0, 0)[0].text;
    const auto velocityRequirement = patch->getVelocityRequirements(0, 0)[0].text;
    if (PatchRenderInput::isFlatRequirement(inputRequirement))
    {
        juce::Array<int> notes;
        if (inputRequirement == "flatScalePentatonic" && !settings.pentatonicJumps.isEmpty())
            notes = PatchRenderInput::pentatonicNotes(settings.scaleRoot, settings.pentatonicJumps);
        else
            notes = PatchRenderInput::flatChordNotes(
                inputRequirement == "flatScalePentatonic" ? "flatScaleTonicHarmonic5" : inputRequirement,
                settings.scaleRoot, settings.scaleJumps, sequence);
        sequence = PatchRenderInput::flatChordSequence(notes, timing.totalTicks);
    }
    sequence = PatchRenderInput::withVelocity(sequence, PatchRenderInput::velocityFor(velocityRequirement));

    GeneratorHost::OfflineRender render;
    render.recorderName = patch->name.replaceCharacters("\\/", "  ");
    render.numSamples = timing.totalSamples;
    render.totalTicks = timing.totalTicks;
    render.input = PatchRenderInput::engineInput(sequence, timing.samplesPerTick);
    render.chordChanges = chordChanges;
    render.randomSeed =
        (juce::int64)(((juce::uint64)(juce::uint32) patch->name.hashCode() << 32) ^ (juce::uint32) settings.chordHash);

    // The engine's samples per tick follow the tempo only when its timing is recomputed: a tempo
    // restored since the last render would otherwise stretch this one.
    host.recalculateEngineTiming();
    const auto rendered = host.renderOffline(render);
    quiet.restore();
    if (!rendered || abortRequested.load() || settings.generation != settingsGeneration.load())
        return false;

    patch->setRenderResult(*rendered, (int) timing.totalTicks, ticksPerQuarterNote, chordChanges);
    patch->setIsDataGenerated(true, false);
    return true;
}

//==================================================================================================
// Export

juce::String GeneratorModel::exportFileNameFor(const juce::String& patchName, std::set<juce::String>& usedNames)
{
    auto base = juce::File::createLegalFileName(patchName.replaceCharacters("\\/", "  ")).trim();
    base = base.substring(0, maxExportNameLength).trim();
    // Names the file system would treat as the folder itself or its parent.
    if (base.isEmpty() || base.containsOnly("."))
        base = "Patch";

    auto name = base + ".mid";
    for (int copy = 2; usedNames.count(name.toLowerCase()) > 0; ++copy)
        name = base + " (" + juce::String(copy) + ").mid";
    usedNames.insert(name.toLowerCase());
    return name;
}

void GeneratorModel::exportAllPatchesToDirectory(const juce::String& folder)
{
    JUCE_ASSERT_MESSAGE_THREAD
    auto target = folder;
    if (target.isEmpty())
    {
        const auto chosen = host.chooseFolder(exportChooserTitle, host.getFolderSetting(lastExportFolderSetting));
        if (chosen.isEmpty() || !juce::File::isAbsolutePath(chosen) || !juce::File(chosen).exists())
            return;
        target = chosen;
        host.setFolderSetting(lastExportFolderSetting, target);
    }
    generatePatchesOutput(true, false, true, target);
}
