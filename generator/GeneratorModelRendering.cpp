// Rendering patches: requests and their debounce, render passes on the worker, under a progress
// window or on the message thread, one patch's render through the page engine, and the export.

#include "core/BuildFlavour.h"
#include "core/Clock.h"
#include "core/PageModel.h"
#include "generator/GeneratorModel.h"
#include "generator/PatchRenderInput.h"

#include <algorithm>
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
    settings.availablePatches = getAvailablePatchModels();
    settings.generation = settingsGeneration.load();
    return settings;
}

//==================================================================================================
// Requests

bool GeneratorModel::waitsForRender(const PatchModel& patch) const
{
    // The active patch is played wherever it is: also while the search or a tag hides its tile.
    return !patch.isDataGenerated.load() &&
           (&patch == activePatchModel.load() || (patch.isCurrentlyAvailable.load() && patch.isShowing.load()));
}

bool GeneratorModel::anyPatchNeedsRendering() const
{
    for (const auto* patch : patchModels)
        if (waitsForRender(*patch))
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
        exportPatches(regenerateAll, exportFolder, takeRenderSettings());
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

void GeneratorModel::exportPatches(bool regenerateAll, const juce::String& exportFolder, const RenderSettings& settings)
{
    JUCE_ASSERT_MESSAGE_THREAD
    // The export takes the engine: a background pass stops first (and is asked for again).
    stopRendering();
    PassResult result;
    exporting = true;
    host.runWithProgress(BuildFlavour::productName() + progressTitleSuffix, regenerateAll,
                         [&](ProgressTask& window)
                         {
                             window.setProgress(-1.0); // busy until the first patch
                             result = generatePatchesOutputTask(regenerateAll, &window, exportFolder, settings);
                         });
    exporting = false;
    finishPass(result);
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
    // No pass runs now: the next one starts without a stop asked of it.
    abortRequested = false;
    {
        const std::lock_guard<std::mutex> lock(backgroundResultLock);
        backgroundResult.reset(); // a stopped pass activates nothing
    }
    // What it stored before it stopped is current: the active patch's render is played.
    playActivePatchRender();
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

    // Every patch: those that passed the filter when the settings were taken, whatever the user or
    // a restore filters meanwhile. Otherwise the patches on screen and the active one that wait
    // for their render, as they are when the pass reaches them. A render a pass does not replace
    // stays: a patch it stops before, or whose render is refused, keeps what it had.
    const auto candidates =
        regenerateAll ? settings.availablePatches : juce::Array<PatchModel*>(patchModels.begin(), patchModels.size());
    const auto wanted = [this, regenerateAll](const PatchModel& patch)
    { return regenerateAll || waitsForRender(patch); };

    int total = 0;
    if (window != nullptr)
        for (auto* patch : candidates)
            total += wanted(*patch) ? 1 : 0;

    std::set<juce::String> usedNames;
    int count = 0;
    for (auto* patch : candidates)
    {
        if (!wanted(*patch))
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
        const auto rendered = renderPatch(patch, settings.chordFile, settings.chordSequence, settings);
        if (passShouldStop(window))
        {
            result.aborted = true;
            break;
        }
        if (rendered && storeRender(*patch, *rendered, settings.generation))
        {
            ++result.rendered;
            if (result.firstRendered == nullptr)
                result.firstRendered = patch;
        }
        if (result.exporting)
        {
            // The file holds this pass's render of the settings the export began with, or nothing:
            // never a patch's older render, nor one of settings changed meanwhile.
            const auto file = folder.getChildFile(exportFileNameFor(patch->name, usedNames));
            if (rendered && PatchModel::writeMidiFile(rendered->file, file))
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

    // Whichever patch is active now (also one clicked while the pass ran): its render is played
    // once it is current.
    playActivePatchRender();

    // A pass of settings replaced since (a restore came meanwhile) activates nothing: the next
    // pass renders for the settings now.
    if (result.aborted || result.generation != settingsGeneration.load())
        return;
    auto* first = result.firstRendered;
    if (activePatchModel.load() == nullptr && firstRenderedMayBecomeActive && first != nullptr &&
        first->isCurrentlyAvailable.load() && first->isDataGenerated.load())
        setActivePatchModel(first);
}

void GeneratorModel::playActivePatchRender()
{
    JUCE_ASSERT_MESSAGE_THREAD
    auto* active = activePatchModel.load();
    if (currentPageIndex != pagePatches || active == nullptr)
        return;
    if (!active->isDataGenerated.load())
    {
        // The render the player holds is of settings replaced since: silence until the new one.
        if (heldByPlayer.patch != nullptr)
            cleanUpPlayback();
        return;
    }
    juce::uint64 serial = 0;
    const auto file = active->getMidiFile(serial);
    if (heldByPlayer.patch == active && heldByPlayer.renderSerial == serial)
        return;
    setMidiFileForDawPlay(file, getChordProgressionLoopLength(), active->soundName);
    heldByPlayer = {active, serial};
}

//==================================================================================================
// One patch

std::optional<GeneratorModel::RenderedPatch> GeneratorModel::renderPatch(PatchModel* patch, juce::MidiFile file,
                                                                         juce::MidiMessageSequence sequence,
                                                                         const RenderSettings& settings)
{
    if (patch == nullptr || file.getTimeFormat() <= 0)
        return std::nullopt;

    double length = 0.0;
    for (int i = 0; i < file.getNumTracks(); ++i)
        if (const auto* track = file.getTrack(i); track != nullptr && track->getNumEvents() > 0)
            length = juce::jmax(length, track->getEndTime());

    const int ticksPerQuarterNote = file.getTimeFormat();
    const auto timing =
        PatchRenderInput::computeTiming(host.getSampleRate(), settings.bpm, settings.numerator, settings.denominator,
                                        length, ticksPerQuarterNote, patch->getNumberOfBeats());
    if (timing.totalTicks <= 0)
        return std::nullopt;

    sequence.sort();
    sequence.updateMatchedPairs();
    if (timing.repetitions > 1)
        sequence = PatchRenderInput::repeat(sequence, timing.repetitions, timing.totalTicks / timing.repetitions);
    const auto chordChanges = PatchRenderInput::buildChordChanges(sequence);

    // The pages are the render's working copy, which no view shows: while the patch is put into
    // them and played, they announce none of their changes.
    ScopedQuietPages quiet(host);
    patch->preparePages(settings.chordHash);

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
    render.tempo = settings.bpm;

    const auto rendered = host.renderOffline(render);
    quiet.restore();
    if (!rendered || abortRequested.load())
        return std::nullopt;
    return RenderedPatch{*rendered, (int) timing.totalTicks, ticksPerQuarterNote, chordChanges};
}

bool GeneratorModel::storeRender(PatchModel& patch, const RenderedPatch& rendered, juce::uint32 generation)
{
    const std::lock_guard<std::mutex> lock(renderStoreLock);
    if (generation != settingsGeneration.load())
        return false;
    patch.setRenderResult(rendered.file, rendered.loopLength, rendered.ticksPerQuarter, rendered.chordChanges);
    patch.setIsDataGenerated(true, false);
    return true;
}

bool GeneratorModel::generateMidiDataForPatch(PatchModel* patch, juce::MidiFile file,
                                              juce::MidiMessageSequence sequence, const RenderSettings& settings)
{
    const auto rendered = renderPatch(patch, std::move(file), std::move(sequence), settings);
    return rendered && storeRender(*patch, *rendered, settings.generation);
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
    // The files are those of the patch list the user chose the export from, whatever changes
    // while the folder is chosen.
    auto settings = takeRenderSettings();
    if (folder.isNotEmpty())
    {
        exportPatches(true, folder, settings);
        return;
    }

    // The chooser answers later, from the message loop: the click returns at once, and a host's
    // window goes on answering meanwhile. A chooser that has not answered may still be open and
    // is kept (only one opens at a time: this request then opens nothing).
    exportChoosers.erase(
        std::remove_if(exportChoosers.begin(), exportChoosers.end(), [](const auto& entry) { return entry->answered; }),
        exportChoosers.end());
    auto& entry = *exportChoosers.emplace_back(std::make_unique<ExportChooser>());
    entry.chooser = host.chooseFolder(exportChooserTitle, host.getFolderSetting(lastExportFolderSetting),
                                      [this, &entry, settings = std::move(settings)](const juce::String& chosen)
                                      {
                                          entry.answered = true;
                                          exportToChosenFolder(chosen, settings);
                                      });
}

void GeneratorModel::exportToChosenFolder(const juce::String& chosen, const RenderSettings& settings)
{
    JUCE_ASSERT_MESSAGE_THREAD
    if (chosen.isEmpty() || !juce::File::isAbsolutePath(chosen) || !juce::File(chosen).exists())
        return;
    host.setFolderSetting(lastExportFolderSetting, chosen);
    // Begun from a message of its own: the chooser has closed by then.
    juce::MessageManager::callAsync(
        [model = juce::WeakReference<GeneratorModel>(this), chosen, settings]
        {
            if (auto* alive = model.get())
                alive->exportPatches(true, chosen, settings);
        });
}
