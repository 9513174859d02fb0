#include "generator/GeneratorModel.h"

#include "app/PluginModel.h"
#include "core/StringTools.h"
#include "persistence/LoadSave.h"

#include <cmath>
#include <vector>

//==================================================================================================
// Construction

GeneratorModel::GeneratorModel(PluginModel* owner) : chordProgressionModel(owner), pluginModel(owner)
{
    JUCE_ASSERT_MESSAGE_THREAD
    chordProgressionModel.addActionListener(this);
    if (owner != nullptr)
        pageScriptScratchPage = std::make_unique<PageScriptScratchPage>(owner, owner->loadSave.get());
    resetToDefaults();

    chordProgressionModel.generatorModel = this;
    chordProgressionModel.init(); // its "cpmInit" arrives later and is ignored

    loadFullListOfPatches();
    prepareTags();
    setSoundNamesFromPatchNames();

    publishTempo();
}

GeneratorModel::~GeneratorModel()
{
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

GeneratorModel* GeneratorModel::of(const PluginModel& owner)
{
    return dynamic_cast<GeneratorModel*>(owner.generatorModel.get());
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
    if (messagesEnabled.load())
        sendActionMessage(message);
}

void GeneratorModel::publishTempo()
{
    if (pluginModel == nullptr)
        return;
    pluginModel->generatorTempo = bpm;
    pluginModel->calculateTickAdder(false);
}

//==================================================================================================
// Settings and page

void GeneratorModel::cleanUpPlayback()
{
    if (dawSyncedMidiFilePlayer != nullptr)
        dawSyncedMidiFilePlayer->setMidiFileForDawPlay(juce::MidiFile(), -1);
}

void GeneratorModel::invalidatePatches()
{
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

void GeneratorModel::setSearchString(const juce::String& newSearchString)
{
    if (newSearchString == searchString)
        return;
    searchString = newSearchString;
    filterPatches();
    sendMessage(searchStringMessage);
}

void GeneratorModel::setCurrentPageIndex(int index)
{
    if (!juce::isPositiveAndBelow(index, numberOfPages) || index == currentPageIndex)
        return;

    cleanUpPlayback();
    currentPageIndex = index;

    if (index == pagePatches)
    {
        if (auto* active = activePatchModel.load())
            setMidiFileForDawPlay(active->midiFile, getChordProgressionLoopLength(), active->soundName);
    }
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
    if (message == ChordProgressionModel::availableMessage)
    {
        setCurrentPageIndex(pageReview);
    }
    else if (message == ChordProgressionModel::acceptedMessage)
    {
        filterPatches();
        invalidatePatches();
        setCurrentPageIndex(pagePatches);
    }
}

//==================================================================================================
// Playback and the active patch

void GeneratorModel::setActivePatchModel(PatchModel* patch)
{
    if (patch == nullptr || patch == activePatchModel.load())
        return;
    activePatchModel = patch;
    setMidiFileForDawPlay(patch->midiFile, getChordProgressionLoopLength(), patch->soundName);
    sendMessage(activePatchChangedMessage);
}

void GeneratorModel::setMidiFileForDawPlay(const juce::MidiFile& file, int loopLength, const juce::String& soundName)
{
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
    if (pluginModel == nullptr || !pluginModel->stringSettings.contains(automaticSoundsVariable))
        return;
    const auto text = pluginModel->stringSettings[automaticSoundsVariable];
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
    return previewSynth != nullptr ? previewSynth->getOutputGainValue() : outputGainWithoutSynth;
}

//==================================================================================================
// State

std::unique_ptr<juce::XmlElement> GeneratorModel::getXmlFromModel() const
{
    auto element = std::make_unique<juce::XmlElement>(xmlTag);
    auto* general = element->createNewChildElement(xmlGeneralTag);
    general->setAttribute("currentPageIndex", currentPageIndex);
    general->setAttribute("bpm", bpm);
    general->setAttribute("swing", swing);
    general->setAttribute("swingType", swingType);
    general->setAttribute("hashCodeForChordsAndScale", hashCodeForChordsAndScale);
    general->setAttribute("octaveShift", octaveShift);
    general->setAttribute("scaleRootNote", scaleModel.getRootNote());
    general->setAttribute("scaleNumber", scaleModel.getScaleNumber());
    general->setAttribute("scaleNoteJumpArray", scaleModel.getScaleNoteJumpArrayAsString());
    general->setAttribute("searchString", searchString);
    general->setAttribute("selectedTags", selectedTags.joinIntoString("|"));
    const auto* active = activePatchModel.load();
    general->setAttribute("activePatchModelName", active != nullptr ? active->name : juce::String());
    general->setAttribute("outputGain", (double) getOutputGainValue());
    element->addChildElement(chordProgressionModel.getXmlFromModel().release());
    return element;
}

void GeneratorModel::setModelFromXml(const juce::XmlElement* element)
{
    JUCE_ASSERT_MESSAGE_THREAD
    if (element == nullptr || !element->getTagName().equalsIgnoreCase(xmlTag))
        return;

    messagesEnabled = false;
    // Whatever played before belongs to the state being replaced.
    cleanUpPlayback();
    resetToDefaults();

    int storedPage = pageChoose;
    for (const auto* child : element->getChildIterator())
    {
        if (child->getTagName().equalsIgnoreCase(xmlGeneralTag))
            storedPage = readGeneralSettings(*child);
        else if (child->getTagName().equalsIgnoreCase(ChordProgressionModel::xmlTag))
            chordProgressionModel.setModelFromXml(child);
    }
    publishTempo();

    if (auto* active = activePatchModel.load())
    {
        active->setIsDataGenerated(false, false);
        active->setIsShowing(true);
    }
    generatePatchesOutput(false, true, false, {});

    messagesEnabled = true;
    if (storedPage == pagePatches)
        chordProgressionModel.transformedChordProgressionIsOK();
    else
        setCurrentPageIndex(storedPage);
    sendMessage(setModelFromXmlMessage);
}

int GeneratorModel::readGeneralSettings(const juce::XmlElement& general)
{
    // Host projects are outside input: every value is brought into its range before it can reach
    // an index, a division or the audio.
    int value = 0;
    int storedPage = pageChoose;
    if (LoadSave::readIntAttribute(general, "currentPageIndex", value) &&
        juce::isPositiveAndBelow(value, numberOfPages))
        storedPage = value;

    if (general.hasAttribute("bpm"))
    {
        const double stored = general.getDoubleAttribute("bpm");
        bpm = std::isfinite(stored) && stored >= minBpm && stored <= maxBpm ? stored : defaultBpm;
    }
    if (general.hasAttribute("swing"))
    {
        const double stored = general.getDoubleAttribute("swing");
        swing = std::isfinite(stored) ? juce::jlimit(0.0, 1.0, stored) : defaultSwing;
    }
    if (LoadSave::readIntAttribute(general, "swingType", value))
        swingType = value == eighthSwingType ? eighthSwingType : defaultSwingType;
    if (LoadSave::readIntAttribute(general, "octaveShift", value))
        octaveShift = juce::jlimit(-maxOctaveShift, maxOctaveShift, value);
    if (LoadSave::readIntAttribute(general, "hashCodeForChordsAndScale", value))
        hashCodeForChordsAndScale = value;

    // The scale ignores a root outside 0 to 11 and a number outside its table.
    if (LoadSave::readIntAttribute(general, "scaleRootNote", value))
        scaleModel.setRootNote(value);
    if (LoadSave::readIntAttribute(general, "scaleNumber", value))
        scaleModel.setScaleNumber(value);
    if (general.hasAttribute("scaleNoteJumpArray"))
    {
        const auto jumps = general.getStringAttribute("scaleNoteJumpArray").trim();
        if (jumps.isNotEmpty())
            scaleModel.setScaleNoteJumpArrayFromString(jumps);
    }

    if (general.hasAttribute("searchString"))
        searchString = general.getStringAttribute("searchString");

    if (general.hasAttribute("selectedTags"))
    {
        bool added = false;
        for (const auto& tag : StringTools::getStringArrayFromString(general.getStringAttribute("selectedTags"), "|"))
        {
            if (tag.isEmpty() || selectedTags.contains(tag))
                continue;
            selectedTags.add(tag);
            selectedTagsPerCluster[getTagClusterKeyForTag(tag)].add(tag);
            added = true;
        }
        if (added)
            filterPatches();
    }

    if (const auto name = general.getStringAttribute("activePatchModelName"); name.isNotEmpty())
        for (auto* patch : patchModels)
            if (patch->name == name)
            {
                activePatchModel = patch;
                break;
            }

    if (general.hasAttribute("outputGain"))
    {
        const double stored = general.getDoubleAttribute("outputGain");
        const float gain = std::isfinite(stored) ? (float) juce::jlimit(0.0, 1.0, stored) : defaultOutputGain;
        outputGainWithoutSynth = gain;
        if (previewSynth != nullptr)
            previewSynth->setOutputGainValue(gain);
    }
    return storedPage;
}
