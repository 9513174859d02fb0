#include "app/MidiConverterModel.h"

#include "app/TextClipboard.h"
#include "app/UserDialogs.h"
#include "core/MidiTools.h"
#include "core/PatternModel.h"
#include "persistence/RegularFile.h"

#include <algorithm>
#include <vector>

MidiConverterModel::MidiConverterModel(PluginModel*)
{
    for (int id = 0; id < numberOfGroups; ++id)
    {
        auto* group = groups.add(new MidiConverterGroupModel(id));
        group->resetGroup();
        group->addActionListener(this);
    }
}

MidiConverterModel::~MidiConverterModel()
{
    clearNotes();
    for (auto* group : groups)
        group->removeActionListener(this);
    groups.clear();
}

void MidiConverterModel::clearNotes()
{
    currentlySelectedNote = nullptr;
    for (auto* note : notes)
        note->removeActionListener(this);
    notes.clear();
}

void MidiConverterModel::showLoadError(const juce::String& message, juce::Component* window)
{
    UserDialogs::get().showNotice(UserDialogs::Icon::warning, "Error", message, "OK", window);
}

void MidiConverterModel::loadMidiFile(const juce::File& file, juce::Component* window)
{
    JUCE_ASSERT_MESSAGE_THREAD
    // Read with the limit counted while reading: a pipe or a device under the file's name is
    // neither waited on nor read.
    juce::MemoryBlock bytes;
    const auto outcome = RegularFile::load(file, (size_t) maxMidiFileBytes, bytes);
    if (outcome == RegularFile::Outcome::missing)
    {
        showLoadError("File not available: " + file.getFullPathName(), window);
        return;
    }

    juce::MidiFile midiFile;
    {
        juce::MemoryInputStream stream(bytes, false);
        // The note track is paired below, in one pass (see MidiTools::updateMatchedPairs).
        if (outcome != RegularFile::Outcome::read || !midiFile.readFrom(stream, false))
        {
            showLoadError("Couldn't load MIDI file!", window);
            return;
        }
    }

    const int timeFormat = midiFile.getTimeFormat();
    if (timeFormat <= 0)
    {
        showLoadError("The MIDI file works with a time format that couldn't get recognized.", window);
        return;
    }
    if (midiFile.getNumTracks() == 0)
    {
        showLoadError("The MIDI file doesn't contain any tracks.", window);
        return;
    }

    const double scale = timeFormat / (double) ticksPerQuarterNote;

    const juce::MidiMessageSequence* noteTrack = nullptr;
    for (int t = 0; t < midiFile.getNumTracks() && noteTrack == nullptr; ++t)
        for (auto* holder : *midiFile.getTrack(t))
            if (holder->message.isNoteOn() && MidiTools::isNoteOnOrOffWithinRange(holder->message))
            {
                noteTrack = midiFile.getTrack(t);
                break;
            }
    if (noteTrack == nullptr)
    {
        showLoadError("The MIDI file doesn't contain any notes.", window);
        return;
    }
    // A file of more notes than a pattern can take is refused as a whole, as the product's import
    // refuses a flood of events, before any note is paired or built.
    int noteOns = 0;
    for (auto* holder : *noteTrack)
        if (holder->message.isNoteOn() && MidiTools::isNoteOnOrOffWithinRange(holder->message))
            ++noteOns;
    if (noteOns > maxNumberOfNotes)
    {
        showLoadError("Couldn't load MIDI file!", window);
        return;
    }

    // A note whose data bytes are out of range is no note: it is passed over with the note-off it
    // would take. Only the notes are paired below: the track's other events make no note. Taken
    // once, they serve for the length too.
    auto pairedTrack = MidiTools::notesWithinRange(*noteTrack, false);

    // The length is measured before anything changes, so that a file too long to convert is
    // refused with the model untouched.
    double lastTime = 0.0;
    auto takeLatest = [&lastTime](const juce::MidiMessageSequence& notes)
    {
        for (auto* holder : notes)
            lastTime = std::max(lastTime, holder->message.getTimeStamp());
    };
    for (int t = 0; t < midiFile.getNumTracks(); ++t)
    {
        if (midiFile.getTrack(t) == noteTrack)
            takeLatest(pairedTrack);
        else
            takeLatest(MidiTools::notesWithinRange(*midiFile.getTrack(t), false));
    }

    int numerator = 4, denominator = 4;
    MidiTools::getNumeratorAndDenominatorForMidiFile(midiFile, numerator, denominator);
    juce::int64 ticksPerBar = 0;
    if (numerator > 0 && denominator > 0)
        ticksPerBar =
            (juce::int64)((double) numerator * denominator * 24.0 * (4.0 / denominator) * (4.0 / denominator));
    if (ticksPerBar <= 0)
    {
        // A signature that gives no bar length is measured as 4/4.
        numerator = 4;
        denominator = 4;
        ticksPerBar = 4 * ticksPerQuarterNote;
    }

    const double lastTick = std::max(lastTime / scale - 1.0, 0.0);
    if (lastTick >= (double) maxFileLengthInTicks)
    {
        showLoadError("Couldn't load MIDI file!", window);
        return;
    }
    const juce::int64 bars = (juce::int64) lastTick / ticksPerBar + 1;
    const juce::int64 length = bars * ticksPerBar;
    if (length > maxFileLengthInTicks)
    {
        showLoadError("Couldn't load MIDI file!", window);
        return;
    }

    // From here on the load succeeds.
    clearNotes();
    maxVelocity = 0;
    for (auto* group : groups)
        group->resetGroup();

    MidiTools::updateMatchedPairs(pairedTrack);
    for (auto* holder : pairedTrack)
    {
        const auto& message = holder->message;
        if (!message.isNoteOn() || holder->noteOffObject == nullptr)
            continue;
        auto* note = notes.add(new MidiConverterNoteModel);
        note->noteNumber = message.getNoteNumber();
        note->velocity = message.getVelocity();
        note->startTick = (int) (message.getTimeStamp() / scale);
        note->endTick = (int) (holder->noteOffObject->message.getTimeStamp() / scale);
        note->lengthInTicks = note->endTick - note->startTick;
        note->addActionListener(this);
        maxVelocity = std::max(maxVelocity, note->velocity);
    }

    timeSignatureNumerator = numerator;
    timeSignatureDenominator = denominator;
    numberOfBars = (int) bars;
    lengthInTicks = (int) length;
    startPositionInTicks = 0;
    endPositionInTicks = lengthInTicks;
    setEndPositionInTicks(lengthInTicks);

    int lowest = 127, highest = 0;
    for (auto* note : notes)
    {
        lowest = std::min(lowest, note->noteNumber);
        highest = std::max(highest, note->noteNumber);
    }
    lowest = std::max(lowest, 0);
    highest = std::min(highest, 127);
    if (lowest == 127)
    {
        lowest = 36;
        highest = 60;
    }
    lowestNote = lowest - lowest % 12;
    const int highestRounded = (highest % 12 == 0) ? highest : highest + 12 - highest % 12;
    highestNote = highestRounded > lowestNote ? highestRounded : lowestNote + 12;

    sendActionMessage("mcmLoadMidiFile");
}

void MidiConverterModel::setStartPositionInTicks(int ticks)
{
    juce::int64 s = (juce::int64) ticks + roundingTicks();
    s -= s % ticksPerStep;
    s = std::min(s, (juce::int64) endPositionInTicks - (juce::int64) minNumberOfSteps * ticksPerStep);
    // The lower bound comes last: a range shorter than the minimum must not push the start
    // before the file.
    s = std::max(s, (juce::int64) 0);
    if (s == startPositionInTicks)
        return;
    startPositionInTicks = (int) s;
    sendActionMessage("mcmSetStartPositionInTicks");
}

void MidiConverterModel::setEndPositionInTicks(int ticks)
{
    const juce::int64 step = ticksPerStep;
    juce::int64 e = (((juce::int64) ticks + roundingTicks()) / step + 2) * step;
    e = std::max(e, (juce::int64) 0);
    e = std::min(e, (juce::int64) lengthInTicks);
    e = std::max(e, startPositionInTicks + minNumberOfSteps * step);
    e = std::min(e, startPositionInTicks + maxNumberOfSteps * step);
    if (e == endPositionInTicks)
        return;
    endPositionInTicks = (int) e;
    sendActionMessage("mcmSetEndPositionInTicks");
}

void MidiConverterModel::setTicksPerStep(int ticks)
{
    if (ticks <= 0 || ticks == ticksPerStep)
        return;
    ticksPerStep = ticks;
    setStartPositionInTicks(startPositionInTicks);
    setEndPositionInTicks(endPositionInTicks);
    sendActionMessage("mcgmSetTicksPerStep");
}

void MidiConverterModel::setCurrentGroupId(int groupId)
{
    if (groupId == currentGroupId || groupId < 0 || groupId >= numberOfGroups)
        return;
    currentGroupId = groupId;
    sendActionMessage("mcmSetCurrentGroupId");
}

void MidiConverterModel::setCurrentlySelectedNote(MidiConverterNoteModel* note)
{
    if (note == currentlySelectedNote)
        return;
    currentlySelectedNote = note;
    sendActionMessage("mcmSetCurrentlySelectedNote");
}

void MidiConverterModel::selectAllNotes()
{
    JUCE_ASSERT_MESSAGE_THREAD
    for (auto* note : notes)
        note->setGroupId(currentGroupId, juce::dontSendNotification);
    sendActionMessage("mcmSelectAllNotes");
}

void MidiConverterModel::resetAllNotes()
{
    JUCE_ASSERT_MESSAGE_THREAD
    for (auto* note : notes)
        note->resetNote(juce::dontSendNotification);
    if (!notes.isEmpty())
        sendActionMessage("mcnmReset");
}

void MidiConverterModel::copyNoteData(const MidiConverterNoteModel* note)
{
    if (note == nullptr)
        return;
    copiedNoteData.groupId = note->groupId;
    copiedNoteData.triggerValue = note->triggerValue;
    copiedNoteData.strum = note->strum;
    copiedNoteData.octave = note->octave;
    copiedNoteData.resumePlayingNotes = note->resumePlayingNotes;
}

void MidiConverterModel::pasteNoteData(MidiConverterNoteModel* note)
{
    if (note == nullptr)
        return;
    note->groupId = copiedNoteData.groupId;
    note->triggerValue = copiedNoteData.triggerValue;
    note->strum = copiedNoteData.strum;
    note->octave = copiedNoteData.octave;
    note->resumePlayingNotes = copiedNoteData.resumePlayingNotes;
    note->sendActionMessage("mcnmCopySettingsFromOtherNote");
}

std::pair<juce::int64, juce::int64> MidiConverterModel::stepsOf(const MidiConverterNoteModel& note) const
{
    const juce::int64 step = ticksPerStep;
    const juce::int64 g = roundingTicks();
    const juce::int64 start = (note.startTick + g) / step;
    const juce::int64 end = (note.endTick + g) / step;
    return {start, end == start ? start + 1 : end};
}

juce::String MidiConverterModel::getPatternStringForGroupId(int groupId) const
{
    const juce::int64 step = ticksPerStep;
    const juce::int64 g = roundingTicks();

    // Only the entries the range shows are built; the list of the whole file is tracked by its
    // size alone. Entries past the file's last step exist once a note wrote up to them.
    juce::int64 listSize = lengthInTicks / step;
    const juce::int64 first = ((juce::int64) startPositionInTicks + g) / step;
    const juce::int64 wanted =
        std::min(((juce::int64) endPositionInTicks - startPositionInTicks) / step, (juce::int64) maxNumberOfSteps);
    if (wanted <= 0)
        return {};

    // A note writes its token on its first step, "#" on its end step and "-" between; a later
    // note overwrites an earlier one. Each shown entry keeps the last note that wrote it, and
    // only the shown entries' texts are made, once each: a file may hold maxNumberOfNotes notes
    // of one group, and the window converts again after every edit.
    std::vector<const MidiConverterNoteModel*> writers((size_t) wanted, nullptr);
    const juce::int64 last = first + wanted - 1;
    for (auto* note : notes)
    {
        if (note->groupId != groupId || note->startTick < startPositionInTicks || note->endTick > endPositionInTicks)
            continue;
        const auto [s, e] = stepsOf(*note);
        listSize = std::max(listSize, e + 1);
        for (juce::int64 i = std::max(s, first); i <= std::min(e, last); ++i)
            writers[(size_t) (i - first)] = note;
    }

    juce::StringArray entries;
    for (juce::int64 i = first; i < std::min(first + wanted, listSize); ++i)
    {
        juce::String entry = "-";
        if (const auto* writer = writers[(size_t) (i - first)])
        {
            const auto [s, e] = stepsOf(*writer);
            if (i == s)
                entry = writer->getString(1, maxVelocity);
            else if (i == e)
                entry = "#";
        }
        // Step 0 of the file is never left empty.
        if (i == 0 && entry == "-")
            entry = "#";
        entries.add(entry);
    }
    return entries.joinIntoString("|");
}

void MidiConverterModel::exportCurrentPatternString(bool alsoToClipboard)
{
    const auto patternString = getPatternStringForGroupId(currentGroupId);
    if (alsoToClipboard)
        TextClipboard::get().copyText(patternString);
    if (targetPatternModel != nullptr && patternString.isNotEmpty())
        targetPatternModel->setFromPatternString(patternString);
}

void MidiConverterModel::setPatternModelToCurrentState()
{
    exportCurrentPatternString(false);
}

void MidiConverterModel::setTargetPattern(PatternModel* pattern, const juce::String& patternString)
{
    targetPatternModel = pattern;
    patternStringOnOpen = patternString;
}

void MidiConverterModel::actionListenerCallback(const juce::String& message)
{
    sendActionMessage(message);
}
