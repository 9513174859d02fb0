// The generator model's state in the host project: the "Generator" element.

#include "core/StringTools.h"
#include "generator/GeneratorModel.h"
#include "generator/MidiDataModel.h"
#include "persistence/LoadSave.h"

#include <algorithm>
#include <cmath>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

//==================================================================================================
// State

const size_t GeneratorModel::maxStateBytes = maxStateSettingsBytes + 2 * MidiDataModel::maxTextBytes;

std::unique_ptr<juce::XmlElement> GeneratorModel::getXmlFromModel() const
{
    auto element = std::make_unique<juce::XmlElement>(xmlTag);
    element->addChildElement(getGeneralXml().release());
    element->addChildElement(chordProgressionModel.getXmlFromModel().release());
    return element;
}

std::unique_ptr<juce::XmlElement> GeneratorModel::getGeneralXml() const
{
    auto general = std::make_unique<juce::XmlElement>(xmlGeneralTag);
    general->setAttribute("currentPageIndex",
                          pendingRestoredPageIndex != noPendingPage ? pendingRestoredPageIndex : currentPageIndex);
    general->setAttribute("bpm", bpm);
    general->setAttribute("swing", swing);
    general->setAttribute("swingType", swingType);
    general->setAttribute("hashCodeForChordsAndScale", hashCodeForChordsAndScale.load());
    general->setAttribute("octaveShift", octaveShift);
    general->setAttribute("scaleRootNote", scaleModel.getRootNote());
    general->setAttribute("scaleNumber", scaleModel.getScaleNumber());
    general->setAttribute("scaleNoteJumpArray", scaleModel.getScaleNoteJumpArrayAsString());
    general->setAttribute("searchString", searchString);
    general->setAttribute("selectedTags", selectedTags.joinIntoString("|"));
    const auto* active = activePatchModel.load();
    general->setAttribute("activePatchModelName", active != nullptr ? active->name : juce::String());
    general->setAttribute("outputGain", (double) getOutputGainValue());
    return general;
}

void GeneratorModel::setModelFromXml(const juce::XmlElement* element)
{
    JUCE_ASSERT_MESSAGE_THREAD
    if (element == nullptr || !element->getTagName().equalsIgnoreCase(xmlTag))
        return;

    messagesEnabled = false;
    const auto restore = ++restoreCount;
    restoreAcceptancePending = false;
    firstRenderedMayBecomeActive = false;
    // Whatever played before belongs to the state being replaced, as does an edit of its chords.
    cleanUpPlayback();
    chordProgressionModel.dataStringBeforeEditing.clear();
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

    // A restore changes every render setting at once: every patch waits for a render of the
    // restored settings (a render of the state replaced that finishes meanwhile is not kept), and
    // only the restored active patch is shown, the tiles of the state before are not this state's.
    // That one is rendered here, before the host plays.
    invalidatePatches();
    if (auto* active = activePatchModel.load())
        active->setIsShowing(true);
    generatePatchesOutput(false, true, false, {});

    messagesEnabled = true;
    // What the chord progression model posted before (an earlier restore's acceptance, a
    // progression loaded or edited a moment ago) belongs to the state replaced here: its messages
    // are passed over until this one has come through the queue behind them.
    const bool posted = juce::MessageManager::callAsync(
        [model = juce::WeakReference<GeneratorModel>(this), restore]
        {
            if (auto* alive = model.get())
                alive->restoreMessagesHaveArrived(restore);
        });
    if (!posted)
        restoreMessagesHaveArrived(restore); // no message arrives any more
    if (storedPage == pagePatches)
    {
        // The page follows when the acceptance message arrives; a save before that stores it.
        pendingRestoredPageIndex = storedPage;
        restoreAcceptancePending = true;
        chordProgressionModel.transformedChordProgressionIsOK();
    }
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
        const double stored = StringTools::readDouble(general.getStringAttribute("bpm"));
        bpm = std::isfinite(stored) && stored >= minBpm && stored <= maxBpm ? stored : defaultBpm;
    }
    if (general.hasAttribute("swing"))
    {
        const double stored = StringTools::readDouble(general.getStringAttribute("swing"));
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
        searchString = general.getStringAttribute("searchString").substring(0, maxSearchStringLength);

    if (general.hasAttribute("selectedTags"))
    {
        // Only tags of the library are selected again (one it no longer has would hide every
        // patch), each once. The stored text is split and looked up in place, without a string per
        // piece, so a chunk of many tags restores in linear time.
        std::unordered_map<std::string_view, const juce::String*> known;
        for (const auto& [tag, colour] : tagColours)
            known.emplace(tag.toRawUTF8(), &tag);
        std::unordered_set<const juce::String*> restored;
        const auto stored = general.getStringAttribute("selectedTags");
        const std::string_view text(stored.toRawUTF8());
        bool added = false;
        for (size_t start = 0; start <= text.size();)
        {
            const auto end = std::min(text.find('|', start), text.size());
            const auto found = known.find(text.substr(start, end - start));
            start = end + 1;
            if (found == known.end() || !restored.insert(found->second).second)
                continue;
            const auto& tag = *found->second;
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
        const double stored = StringTools::readDouble(general.getStringAttribute("outputGain"));
        const float gain = std::isfinite(stored) ? (float) juce::jlimit(0.0, 1.0, stored) : defaultOutputGain;
        outputGainWithoutSynth = gain;
        if (previewSynth != nullptr)
            previewSynth->setOutputGain(gain);
    }
    return storedPage;
}
