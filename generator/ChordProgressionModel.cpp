#include "generator/ChordProgressionModel.h"

#include "core/MidiTools.h"
#include "core/ScaleModel.h"
#include "core/StringTools.h"
#include "generator/ChordProgressionEdits.h"
#include "generator/ChordProgressionFiles.h"
#include "generator/GeneratorModel.h"
#include "generator/MidiDataModel.h"
#include "persistence/LoadSave.h"

#include <utility>

namespace
{
    /** Reads one progression text into `data` and pairs its notes; false when the progression
        would hold more events than the model keeps (MidiDataModel::maxEvents). */
    bool readProgression(const juce::String& text, MidiDataModel& data)
    {
        const bool whole = data.setFromString(text);
        MidiTools::updateMatchedPairs(data.sequence);
        return whole && data.sequence.getNumEvents() <= MidiDataModel::maxEvents;
    }
}

//==================================================================================================
// Construction and state

ChordProgressionModel::ChordProgressionModel(PluginModel* owner) : pluginModel(owner) {}

ChordProgressionModel::~ChordProgressionModel() = default;

void ChordProgressionModel::sendMessage(const juce::String& message)
{
    progressionChanged();
    if (generatorModel == nullptr || generatorModel->messagesEnabled.load())
        sendActionMessage(message);
}

bool ChordProgressionModel::isAcceptedTimeSignature(int numeratorToCheck, int denominatorToCheck)
{
    return numeratorToCheck >= 1 && numeratorToCheck <= maxNumerator && denominatorToCheck >= 1 &&
           denominatorToCheck <= maxDenominator && juce::isPowerOfTwo(denominatorToCheck);
}

int ChordProgressionModel::getBarLengthInTicks() const
{
    // 384 x numerator / denominator, in the form the files were always measured with.
    const int safeNumerator = isAcceptedTimeSignature(numerator, denominator) ? numerator : 4;
    const int safeDenominator = isAcceptedTimeSignature(numerator, denominator) ? denominator : 4;
    const double quarterRatio = 4.0 / safeDenominator;
    return (int) (safeDenominator * safeNumerator * 24 * quarterRatio * quarterRatio);
}

double ChordProgressionModel::getTempo() const
{
    return generatorModel != nullptr ? generatorModel->bpm : GeneratorModel::defaultBpm;
}

void ChordProgressionModel::clearProgressions()
{
    midiFile.clear();
    midiFileSequence.clear();
    originalMidiFile.clear();
    originalMidiFileSequence.clear();
    midiFile.setTicksPerQuarterNote(ticksPerQuarter);
    originalMidiFile.setTicksPerQuarterNote(ticksPerQuarter);
    numerator = 4;
    denominator = 4;
}

void ChordProgressionModel::rebuildFilesFromSequences()
{
    MidiTools::updateMatchedPairs(midiFileSequence);
    MidiTools::updateMatchedPairs(originalMidiFileSequence);
    midiFile.clear();
    midiFile.setTicksPerQuarterNote(ticksPerQuarter);
    midiFile.addTrack(midiFileSequence);
    originalMidiFile.clear();
    originalMidiFile.setTicksPerQuarterNote(ticksPerQuarter);
    originalMidiFile.addTrack(originalMidiFileSequence);
}

void ChordProgressionModel::init()
{
    clearProgressions();
    sendMessage(initMessage);
}

std::unique_ptr<juce::XmlElement> ChordProgressionModel::getXmlFromModel() const
{
    auto element = std::make_unique<juce::XmlElement>(xmlTag);
    auto textOf = [this](const juce::MidiMessageSequence& sequence)
    {
        MidiDataModel data; // its scale stays at the reset root and scale
        data.bpm = getTempo();
        data.numerator = numerator;
        data.denominator = denominator;
        data.ticksPerQuarter = ticksPerQuarter;
        data.sequence = sequence;
        return data.getString();
    };
    element->setAttribute(xmlTransformedAttribute, textOf(midiFileSequence));
    element->setAttribute(xmlOriginalAttribute, textOf(originalMidiFileSequence));
    return element;
}

void ChordProgressionModel::setModelFromXml(const juce::XmlElement* element)
{
    if (element == nullptr || !element->getTagName().equalsIgnoreCase(xmlTag))
        return;

    clearProgressions();

    // The time signature travels in the texts; the transformed progression's counts, else the
    // original's, when it is one the model accepts. A progression beyond the model's event limit
    // cannot have been saved by it: neither part is restored.
    MidiDataModel transformed, original;
    bool fits = true;
    juce::Array<const MidiDataModel*> present;
    for (const auto& [attribute, data] :
         {std::pair(xmlTransformedAttribute, &transformed), std::pair(xmlOriginalAttribute, &original)})
        if (element->hasAttribute(attribute))
        {
            fits = readProgression(element->getStringAttribute(attribute), *data) && fits;
            present.add(data);
        }
    if (fits)
    {
        midiFileSequence = transformed.sequence;
        originalMidiFileSequence = original.sequence;
        for (const auto* data : present)
            if (isAcceptedTimeSignature(data->numerator, data->denominator))
            {
                numerator = data->numerator;
                denominator = data->denominator;
                break;
            }
    }

    rebuildFilesFromSequences();
    sendMessage(setModelFromXmlMessage);
}

//==================================================================================================
// Loading texts

void ChordProgressionModel::loadChordProgressionFromDataString(const juce::String& text, bool accept)
{
    if (text.isEmpty())
        return;
    const auto parts = StringTools::getStringArrayFromString(LoadSave::textFromOutside(text), partSeparator);
    if (parts.size() < 2 || parts[0].trim().isEmpty() || parts[1].trim().isEmpty())
        return;

    // Both parts are read before anything changes: a progression the model cannot keep whole is
    // refused and the current one stays.
    MidiDataModel original, transformed;
    const bool originalFits = readProgression(parts[0], original);
    if (!readProgression(parts[1], transformed) || !originalFits)
        return showImportError(tooManyNotesMessage);

    adjustmentNotices.clear();
    clearProgressions();
    originalMidiFileSequence = original.sequence;
    midiFileSequence = transformed.sequence;
    if (generatorModel != nullptr)
        generatorModel->scaleModel = original.scale;
    // The file's own time signature, when it is one the model accepts; else 4/4.
    if (isAcceptedTimeSignature(original.numerator, original.denominator))
    {
        numerator = original.numerator;
        denominator = original.denominator;
    }

    rebuildFilesFromSequences();

    if (accept)
    {
        if (generatorModel != nullptr)
            generatorModel->setHashCodeForChordsAndScale(
                ChordProgressionFiles::getChordHash(getChordProgressionDataString()));
        sendMessage(acceptedMessage);
        return;
    }
    playTransformedProgression();
    sendMessage(updateMessage);
    sendMessage(availableMessage);
}

void ChordProgressionModel::applyEdit(int item, double cursorFraction)
{
    if (item == ChordProgressionEdits::none)
        return;

    double length = 0.0;
    for (int i = 0; i < midiFile.getNumTracks(); ++i)
        if (const auto* track = midiFile.getTrack(i); track != nullptr && track->getNumEvents() > 0)
            length = juce::jmax(length, track->getEndTime());
    adjustmentNotices.clear();

    // The edit works on a copy; the sequence changes in one assignment, and a render works on its
    // own copy of the settings.
    const double position = juce::jmax(0.0, length - 1.0) * cursorFraction;
    midiFileSequence = ChordProgressionEdits::applyMenuItem(midiFileSequence, position, item);
    midiFile.clear();
    midiFile.setTicksPerQuarterNote(ticksPerQuarter);
    midiFile.addTrack(midiFileSequence);
    playTransformedProgression();
    sendMessage(updatePartialMessage);
}

void ChordProgressionModel::transformedChordProgressionIsOK()
{
    sendMessage(acceptedMessage);
}

void ChordProgressionModel::playTransformedProgression()
{
    if (generatorModel != nullptr)
        generatorModel->setMidiFileForDawPlay(midiFile, -1, {});
}

//==================================================================================================
// Texts and files

juce::String ChordProgressionModel::getChordProgressionDataString() const
{
    auto textOf = [this](const juce::MidiMessageSequence& sequence)
    {
        MidiDataModel data;
        data.bpm = getTempo();
        data.numerator = numerator;
        data.denominator = denominator;
        data.ticksPerQuarter = ticksPerQuarter;
        data.sequence = sequence;
        if (generatorModel != nullptr)
            data.scale = generatorModel->scaleModel;
        return data.getString().trim();
    };
    return textOf(originalMidiFileSequence) + partSeparator + textOf(midiFileSequence);
}

juce::StringArray ChordProgressionModel::getListOfLastChordProgressions()
{
    return ChordProgressionFiles::listAndPruneRecentFolder(LoadSave::lastChordProgressionsDirectoryShared());
}

bool ChordProgressionModel::fileInRecentChordProgressions(const juce::Time& now)
{
    const auto& folder = LoadSave::lastChordProgressionsDirectoryShared();
    if (!folder.isDirectory())
        return false;

    const auto text = getChordProgressionDataString();
    const auto names = getListOfLastChordProgressions();
    // A newest file that cannot be read counts as different, so the progression is filed again.
    auto holdsThisText = [&text](const juce::File& file)
    {
        juce::String held;
        return ChordProgressionFiles::readFile(file, held) == RegularFile::Outcome::read && held == text;
    };
    if (!names.isEmpty() && holdsThisText(folder.getChildFile(names[names.size() - 1])))
        return true;

    int chords = 0, separatedBassChords = 0, averageBass = 0;
    MidiTools::getChordProgressionStatistics(midiFileSequence, chords, separatedBassChords, averageBass);
    const auto scaleName = generatorModel != nullptr ? generatorModel->scaleModel.getScaleNameIncludingRoot()
                                                     : ScaleModel().getScaleNameIncludingRoot();
    const auto name = ChordProgressionFiles::getRecentFileName(now, scaleName, chords);
    // Another progression filed under the same name (same minute, scale and chord count) is kept:
    // this one takes the next free numbered name, unless one of them already holds this text.
    for (int number = 1; number <= ChordProgressionFiles::maxNumberedNames; ++number)
    {
        const auto file = folder.getChildFile(ChordProgressionFiles::getNumberedFileName(name, number));
        if (!file.exists())
            return ChordProgressionFiles::writeFile(file, text);
        if (holdsThisText(file))
            return true;
    }
    return false;
}
