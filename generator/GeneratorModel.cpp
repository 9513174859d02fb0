#include "generator/GeneratorModel.h"

#include <cmath>
#include <utility>
#include <vector>

//==================================================================================================
// Construction

GeneratorModel::GeneratorModel(PluginModel* owner, GeneratorHost& generatorHost)
    : chordProgressionModel(owner), pluginModel(owner), host(generatorHost)
{
    JUCE_ASSERT_MESSAGE_THREAD
    chordProgressionModel.addActionListener(this);
    scaleModel.setChangeCounter(&stateGeneration);
    pageScriptScratchPage = std::make_unique<PageScriptScratchPage>(&host.getModelContext(), &host.getLoadSave());
    resetToDefaults();

    chordProgressionModel.generatorModel = this;
    chordProgressionModel.init(); // its "cpmInit" arrives later and is ignored

    loadFullListOfPatches();
    prepareTags();
    setSoundNamesFromPatchNames();

    publishTempo();
    host.recalculateEngineTiming();
}

GeneratorModel::~GeneratorModel()
{
    // No render may outlive the patches: stop the timer, then the worker (it stops within one
    // tick of the engine), before anything is deleted.
    exportChoosers.clear(); // an open chooser closes unanswered
    taskTimer.stopTimer();
    backgroundRequestPending = false;
    activePatchModel = nullptr; // nothing is handed to the player any more
    stopRendering();
    taskTimer.stopTimer();
    backgroundRequestPending = false;
    chordProgressionModel.removeActionListener(this);
    activePatchModel = nullptr;
    patchModels.clear(true);
    allTags.clear();
    availableTags.clear();
    selectedTags.clear();
    selectedTagsPerCluster.clear();
    tagClusters.clear();
    tagColours.clear();
    tagTextColours.clear();
    nameUseCounts.clear();
    tagsForName.clear();
    searchString.clear();
    dawSyncedMidiFilePlayer.reset();
    patternCollections.clear();
}

void GeneratorModel::setDawSyncedMidiFilePlayer(std::unique_ptr<GeneratorPlayerSeam> player)
{
    dawSyncedMidiFilePlayer = std::move(player);
}

void GeneratorModel::setPreviewSynth(PreviewSynthSeam* synth)
{
    previewSynth = synth;
}

void GeneratorModel::resetToDefaults()
{
    currentPageIndex = pageChoose;
    pendingRestoredPageIndex = noPendingPage;
    bpm = defaultBpm;
    swing = defaultSwing;
    swingType = defaultSwingType;
    octaveShift = 0;
    hashCodeForChordsAndScale = 0;
    scaleModel.init();
    searchString.clear();
    selectedTags.clear();
    selectedTagsPerCluster.clear();
    activePatchModel = nullptr;
}

void GeneratorModel::sendMessage(const juce::String& message)
{
    stateGeneration.fetch_add(1, std::memory_order_relaxed);
    if (messagesEnabled.load())
        sendActionMessage(message);
}

void GeneratorModel::publishTempo()
{
    // The engine reads it when its timing is next recomputed (every render asks for that first).
    host.setGeneratorTempo(bpm);
}

//==================================================================================================
// Settings and page

void GeneratorModel::cleanUpPlayback()
{
    heldByPlayer = {};
    if (dawSyncedMidiFilePlayer != nullptr)
        dawSyncedMidiFilePlayer->setMidiFileForDawPlay(juce::MidiFile(), -1);
}

void GeneratorModel::invalidatePatches()
{
    // One step against every store: a render that finishes from now on is of replaced settings.
    const std::lock_guard<std::mutex> lock(renderStoreLock);
    ++settingsGeneration;
    PatchModel* active = activePatchModel.load();
    for (auto* patch : patchModels)
    {
        patch->setIsDataGenerated(false, false);
        if (patch != active)
            patch->setIsShowing(false);
    }
}

void GeneratorModel::setSwing(double newSwing)
{
    if (!std::isfinite(newSwing))
        return;
    newSwing = juce::jlimit(0.0, 1.0, newSwing);
    if (newSwing == swing)
        return;
    swing = newSwing;
    cleanUpPlayback();
    invalidatePatches();
    sendMessage(swingChangeMessage);
}

void GeneratorModel::setSwingType(int newSwingType)
{
    if (newSwingType != defaultSwingType && newSwingType != eighthSwingType)
        return;
    if (newSwingType == swingType)
        return;
    cleanUpPlayback();
    swingType = newSwingType;
    invalidatePatches();
    sendMessage(swingTypeChangeMessage);
}

void GeneratorModel::setOctaveShift(int newOctaveShift)
{
    newOctaveShift = juce::jlimit(-maxOctaveShift, maxOctaveShift, newOctaveShift);
    if (newOctaveShift == octaveShift)
        return;
    cleanUpPlayback();
    octaveShift = newOctaveShift;
    invalidatePatches();
    sendMessage(octShiftChangeMessage);
}

void GeneratorModel::setHashCodeForChordsAndScale(int newHash)
{
    if (newHash == hashCodeForChordsAndScale)
        return;
    hashCodeForChordsAndScale = newHash; // playback goes on
    invalidatePatches();
    sendMessage(hashChangeMessage);
}

void GeneratorModel::setSearchString(const juce::String& text)
{
    // A search text longer than any patch name finds nothing; the limit keeps the state small.
    const auto newSearchString = text.substring(0, maxSearchStringLength);
    if (newSearchString == searchString)
        return;
    searchString = newSearchString;
    filterPatches();
    sendMessage(searchStringMessage);
}

void GeneratorModel::setCurrentPageIndex(int index)
{
    if (!juce::isPositiveAndBelow(index, numberOfPages))
        return;
    if (index == currentPageIndex)
    {
        // Chosen while a restore waits to show its patch list: the choice stands.
        if (std::exchange(pendingRestoredPageIndex, noPendingPage) != noPendingPage)
            stateGeneration.fetch_add(1, std::memory_order_relaxed);
        return;
    }

    cleanUpPlayback();
    currentPageIndex = index;
    pendingRestoredPageIndex = noPendingPage;

    if (index == pagePatches)
        playActivePatchRender();
    else if (index == pageReview)
    {
        setMidiFileForDawPlay(chordProgressionModel.midiFile, -1, {});
    }
    sendMessage(pageIndexMessage);
}

void GeneratorModel::signalThatUiOpens()
{
    sendMessage(scrollToCurrentPatchMessage);
}

void GeneratorModel::loadChordProgressionFromDataString(const juce::String& text, bool accept)
{
    chordProgressionModel.loadChordProgressionFromDataString(text, accept);
}

void GeneratorModel::actionListenerCallback(const juce::String& message)
{
    // Every message comes from the chord progression model. One posted before the last restore,
    // whoever had it sent, speaks of the state the restore replaced.
    if (restoreMessagesArrived != restoreCount)
        return;

    if (message == ChordProgressionModel::availableMessage)
    {
        setCurrentPageIndex(pageReview);
    }
    else if (message == ChordProgressionModel::acceptedMessage)
    {
        filterPatches();
        if (std::exchange(restoreAcceptancePending, false))
        {
            // The restore's own: its settings are rendered already, and a page the user chose
            // since it came stays.
            if (pendingRestoredPageIndex == pagePatches)
                setCurrentPageIndex(pagePatches);
            return;
        }
        invalidatePatches();
        firstRenderedMayBecomeActive = true;
        setCurrentPageIndex(pagePatches);
    }
}

void GeneratorModel::restoreMessagesHaveArrived(juce::uint64 restore)
{
    if (restore == restoreCount)
        restoreMessagesArrived = restore;
}

//==================================================================================================
// Playback and the active patch

void GeneratorModel::setActivePatchModel(PatchModel* patch)
{
    JUCE_ASSERT_MESSAGE_THREAD
    if (patch == nullptr)
        return;
    const bool changed = activePatchModel.exchange(patch) != patch;
    // Played once its render is current: at once, or when the pass that renders it ends. Chosen
    // again while it has no current render, it asks for one as well.
    playActivePatchRender();
    if (!patch->isDataGenerated.load())
    {
        patch->setIsShowing(true);
        generatePatchesOutput(true, true, false, {});
    }
    if (changed)
        sendMessage(activePatchChangedMessage);
}

void GeneratorModel::setMidiFileForDawPlay(const juce::MidiFile& file, int loopLength, const juce::String& soundName)
{
    heldByPlayer = {}; // a patch's render records itself after this

    if (previewSynth != nullptr)
    {
        previewSynth->setSoundName(soundName);
        if (previewSynth->getMode() == PreviewSynthSeam::modeSoundFont)
            previewSynth->setUsingSoundFontSound();
    }
    if (dawSyncedMidiFilePlayer != nullptr)
        dawSyncedMidiFilePlayer->setMidiFileForDawPlay(file, loopLength);
    sendMessage(setMidiFileForDawPlayMessage);
}

int GeneratorModel::getChordProgressionLoopLength() const
{
    double latest = 0.0;
    const auto& file = chordProgressionModel.midiFile;
    for (int i = 0; i < file.getNumTracks(); ++i)
        if (const auto* track = file.getTrack(i); track != nullptr && track->getNumEvents() > 0)
            latest = juce::jmax(latest, track->getEndTime());
    return (int) latest;
}

void GeneratorModel::setSoundNamesFromPatchNames()
{
    const auto text = host.getStringVariable(automaticSoundsVariable);
    if (text.isEmpty())
        return;

    struct Rule
    {
        juce::String expression;
        juce::StringArray words;
    };
    std::vector<Rule> rules;
    std::map<juce::String, juce::String> soundForExpression; // a later rule's sound wins

    for (auto token : juce::StringArray::fromTokens(text, ";", ""))
    {
        token = token.removeCharacters("\n");
        const int equals = token.indexOfChar('=');
        if (equals < 0)
            continue;
        Rule rule;
        rule.expression = token.substring(0, equals).trim();
        for (const auto& word : juce::StringArray::fromTokens(rule.expression, "+", ""))
            if (word.trim().isNotEmpty())
                rule.words.add(word.trim());
        soundForExpression[rule.expression] = token.substring(equals + 1).trim();
        rules.push_back(rule);
    }

    for (auto* patch : patchModels)
    {
        for (const auto& rule : rules)
        {
            bool matches = true;
            for (const auto& word : rule.words)
                matches = matches && patch->name.containsIgnoreCase(word);
            if (matches)
            {
                patch->soundName = soundForExpression[rule.expression];
                break;
            }
        }
    }
}

float GeneratorModel::getOutputGainValue() const
{
    return previewSynth != nullptr ? previewSynth->getOutputGain() : outputGainWithoutSynth;
}

void GeneratorModel::setOutputGainValue(float gain)
{
    if (!std::isfinite(gain))
        return;
    gain = juce::jlimit(0.0f, 1.0f, gain);
    outputGainWithoutSynth = gain;
    stateGeneration.fetch_add(1, std::memory_order_relaxed);
    if (previewSynth != nullptr)
        previewSynth->setOutputGain(gain);
}
