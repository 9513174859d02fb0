// The chord progression model's MIDI import: reading the file, cleaning the chords up onto the
// eighth-note grid and suggesting a scale.

#include "core/MidiTools.h"
#include "core/ScaleModel.h"
#include "generator/ChordProgressionModel.h"
#include "generator/GeneratorModel.h"
#include "generator/MidiDataModel.h"
#include "persistence/RegularFile.h"

#include <cmath>
#include <map>

namespace
{
    /** Chords of a sequence: for each chord key, the notes sounding there, and the keys in order
        of creation. A note-on joins the chord of its key, or starts it with every note still held
        (so a bass held across chord changes belongs to each chord); a note-off leaves the held
        notes and the chord of its key. */
    struct ChordCollection
    {
        std::map<int, juce::Array<int>> notesForKey;
        juce::Array<int> keys;
        bool sawNoteOn = false;

        template <typename KeyForTime> void collect(const juce::MidiMessageSequence& sequence, KeyForTime keyForTime)
        {
            juce::Array<int> held;
            for (const auto* event : sequence)
            {
                const auto& message = event->message;
                const int key = keyForTime(message.getTimeStamp());
                if (message.isNoteOn())
                {
                    sawNoteOn = true;
                    const int note = message.getNoteNumber();
                    held.addIfNotAlreadyThere(note);
                    if (auto found = notesForKey.find(key); found != notesForKey.end())
                    {
                        found->second.addIfNotAlreadyThere(note);
                    }
                    else
                    {
                        notesForKey[key] = held;
                        keys.add(key);
                    }
                }
                else if (message.isNoteOff())
                {
                    const int note = message.getNoteNumber();
                    held.removeAllInstancesOf(note);
                    if (auto found = notesForKey.find(key); found != notesForKey.end())
                        found->second.removeAllInstancesOf(note);
                }
            }
        }

        /** Sorts the keys and drops every chord whose notes equal those of the chord before it,
            so the earlier one lasts until the next different chord. */
        void sortAndMergeRepeats()
        {
            keys.sort();
            auto sortedNotes = [this](int key)
            {
                auto notes = notesForKey[key];
                notes.sort();
                return notes;
            };
            juce::Array<int> kept;
            for (int i = 0; i < keys.size(); ++i)
                if (i == 0 || sortedNotes(keys[i - 1]) != sortedNotes(keys[i]))
                    kept.add(keys[i]);
            keys = kept;
        }
    };

    /** The time stamp rounded to the nearest grid point, exactly halfway rounding up. */
    int snapToGrid(double time)
    {
        const int whole = (int) time;
        const int below = ChordProgressionModel::gridTicks * (int) (time / ChordProgressionModel::gridTicks);
        return std::abs(below - whole) < std::abs(below + ChordProgressionModel::gridTicks - whole)
                   ? below
                   : below + ChordProgressionModel::gridTicks;
    }
}

//==================================================================================================
// MIDI import, clean-up and scale detection

void ChordProgressionModel::showNotice(bool warningIcon, const juce::String& title, const juce::String& message) const
{
    if (generatorModel != nullptr)
        generatorModel->host.showNotice(
            warningIcon ? GeneratorHost::NoticeIcon::warning : GeneratorHost::NoticeIcon::none, title, message);
}

void ChordProgressionModel::showImportError(const juce::String& message) const
{
    showNotice(true, alertTitleError, message);
}

void ChordProgressionModel::loadChordProgressionFromMidiFile(const juce::String& fullPath)
{
    if (fullPath.isEmpty() || !juce::File::isAbsolutePath(fullPath))
        return;
    // Read with the limit counted while reading: a pipe or a device under the file's name is
    // neither waited on nor read. Everything is read into scratch objects first: a refused file
    // leaves the model as it was.
    juce::MemoryBlock bytes;
    const auto outcome = RegularFile::load(juce::File(fullPath), (size_t) maxMidiFileBytes, bytes);
    if (outcome == RegularFile::Outcome::missing)
        return;
    juce::MidiFile read;
    {
        juce::MemoryInputStream input(bytes, false);
        // The notes are paired once they are taken over, in one pass (see MidiTools).
        if (outcome != RegularFile::Outcome::read || !read.readFrom(input, false))
            return showImportError(couldNotLoadMessage);
    }
    if (read.getTimeFormat() <= 0)
        return showImportError(timeFormatMessage);
    if (read.getNumTracks() == 0)
        return showImportError(noTracksMessage);

    const juce::MidiMessageSequence* chosen = nullptr;
    for (int i = 0; i < read.getNumTracks() && chosen == nullptr; ++i)
        for (const auto* event : *read.getTrack(i))
            if (event->message.isNoteOn() && MidiTools::isNoteOnOrOffWithinRange(event->message))
            {
                chosen = read.getTrack(i);
                break;
            }
    if (chosen == nullptr)
        return showImportError(noNotesMessage);

    const double ticksPerFileTick = read.getTimeFormat() / (double) ticksPerQuarter;
    juce::MidiMessageSequence imported;
    int count = 0;
    // A note whose data bytes are out of range is no note: it is passed over with the note-off it
    // would take.
    for (const auto* event : MidiTools::notesWithinRange(*chosen, false))
    {
        const double tick = std::trunc(event->message.getTimeStamp() / ticksPerFileTick);
        // A progression longer than the generator renders, or a flood of events, is refused as a
        // whole rather than cut somewhere.
        if (!(tick >= 0.0 && tick <= maxProgressionTicks) || ++count > MidiDataModel::maxEvents)
            return showImportError(couldNotLoadMessage);
        auto message = event->message;
        message.setTimeStamp(tick);
        imported.addEvent(message);
    }

    int fileNumerator = 4, fileDenominator = 4;
    MidiTools::getNumeratorAndDenominatorForMidiFile(read, fileNumerator, fileDenominator);
    if (!isAcceptedTimeSignature(fileNumerator, fileDenominator))
        fileNumerator = fileDenominator = 4;

    // The clean-up measures bars in the file's time signature. A progression the model could
    // not keep whole (more events than a progression text holds) is refused, the model as it
    // was: first the cleaned chords, then what the transformation made of them.
    const auto previousNumerator = numerator, previousDenominator = denominator;
    numerator = fileNumerator;
    denominator = fileDenominator;
    MidiTools::updateMatchedPairs(imported);
    auto clean = sanitizeChordProgression(imported);
    if (clean.getNumEvents() > MidiDataModel::maxEvents)
    {
        numerator = previousNumerator;
        denominator = previousDenominator;
        return showImportError(couldNotLoadMessage);
    }

    const auto previousOriginalFile = originalMidiFile;
    const auto previousOriginal = originalMidiFileSequence;
    const auto previousFile = midiFile;
    const auto previousTransformed = midiFileSequence;
    const auto previousNotices = adjustmentNotices;
    originalMidiFile.clear();
    originalMidiFile.setTicksPerQuarterNote(ticksPerQuarter);
    originalMidiFileSequence.swapWith(clean);
    originalMidiFile.addTrack(originalMidiFileSequence);

    transformOriginalWithPotentialMovements();
    if (midiFileSequence.getNumEvents() > MidiDataModel::maxEvents)
    {
        numerator = previousNumerator;
        denominator = previousDenominator;
        originalMidiFile = previousOriginalFile;
        originalMidiFileSequence = previousOriginal;
        midiFile = previousFile;
        midiFileSequence = previousTransformed;
        adjustmentNotices = previousNotices;
        // The transformation played and announced its result; the previous progression returns.
        playTransformedProgression();
        sendMessage(updateMessage);
        return showImportError(couldNotLoadMessage);
    }
    setScaleForOriginalChordProgressionAutomatically();
    sendMessage(availableMessage);
}

juce::MidiMessageSequence ChordProgressionModel::sanitizeChordProgression(juce::MidiMessageSequence sequence) const
{
    sequence.sort();
    MidiTools::updateMatchedPairs(sequence);

    const int barLength = getBarLengthInTicks();
    const int last = sequence.getNumEvents() > 0 ? (int) sequence.getEndTime() : 0;
    // The end of the bar that holds the point one quarter before the last event: a last note-off
    // up to a quarter into a new bar does not add that bar.
    const int end = ((last - ticksPerQuarter) / barLength + 1) * barLength;

    int earliest = last;
    for (const auto* event : sequence)
        earliest = juce::jmin(earliest, snapToGrid(event->message.getTimeStamp()));

    ChordCollection chords;
    chords.collect(sequence, snapToGrid);
    if (!chords.sawNoteOn)
        return sequence;
    chords.sortAndMergeRepeats();

    const int offset = earliest / ticksPerQuarter * ticksPerQuarter;
    juce::MidiMessageSequence clean;
    for (int i = 0; i < chords.keys.size(); ++i)
    {
        const int key = chords.keys[i];
        const int start = key == earliest ? 0 : key;
        int stop = i + 1 < chords.keys.size() ? chords.keys[i + 1] : end;
        if (i + 1 == chords.keys.size() && end < start)
            stop = last;
        // A chord that would end where (or before) it starts has no length to play.
        if (stop <= start)
            continue;
        for (int note : chords.notesForKey[key])
        {
            clean.addEvent(juce::MidiMessage::noteOn(1, note, (juce::uint8) cleanVelocity)
                               .withTimeStamp(juce::jmax(0, start - offset)));
            clean.addEvent(
                juce::MidiMessage::noteOff(1, note, (juce::uint8) 0).withTimeStamp(juce::jmax(0, stop - offset)));
        }
    }
    MidiTools::updateMatchedPairs(clean);
    return clean;
}

void ChordProgressionModel::setScaleForOriginalChordProgressionAutomatically()
{
    const auto suggestions = getSuggestedScaleNamesForChordProgression(nullptr);
    if (suggestions.isEmpty())
    {
        showNotice(false, alertTitleWarning, noScaleMessage);
        return;
    }
    if (generatorModel != nullptr)
        generatorModel->scaleModel.setFromScaleString(suggestions[0]);
}

juce::StringArray
ChordProgressionModel::getSuggestedScaleNamesForChordProgression(const juce::MidiMessageSequence* sequence) const
{
    const auto copy = sequence != nullptr ? *sequence : originalMidiFileSequence;
    ChordCollection chords;
    chords.collect(copy, [](double time) { return (int) time; });
    if (!chords.sawNoteOn)
        return {};
    chords.sortAndMergeRepeats();

    juce::StringArray chordNames;
    juce::Array<juce::Array<int>> chordNotes;
    for (int key : chords.keys)
    {
        chordNames.add(juce::String(key));
        chordNotes.add(chords.notesForKey[key]);
    }

    if (generatorModel != nullptr)
        return generatorModel->scaleModel.getSuggestedScalesForChords(chordNames, chordNotes, false);
    return ScaleModel().getSuggestedScalesForChords(chordNames, chordNotes, false);
}
