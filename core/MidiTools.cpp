#include "core/MidiTools.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <set>
#include <utility>
#include <vector>

namespace
{
    constexpr int semitonesPerOctave = 12;

    bool isChordNote(const juce::MidiMessage& message)
    {
        return message.isNoteOn(false);
    }

    /** The whole time a note belongs to. Kept as a double so that any time stamp, however
        large, maps to a key without overflow. */
    double wholeTime(const juce::MidiMessage& message)
    {
        return std::trunc(message.getTimeStamp());
    }

    /** The distinct note numbers of every chord, keyed by whole time. */
    std::map<double, std::set<int>> collectChords(const juce::MidiMessageSequence& sequence)
    {
        std::map<double, std::set<int>> chords;
        for (auto* holder : sequence)
            if (isChordNote(holder->message))
                chords[wholeTime(holder->message)].insert(holder->message.getNoteNumber());
        return chords;
    }

    bool isUsableTimeSignature(const juce::MidiMessage& message)
    {
        if (message.getMetaEventType() != MidiTools::timeSignatureMetaType || message.getMetaEventLength() < 2)
            return false;
        const auto* data = message.getMetaEventData();
        return data[0] > 0 && data[1] <= MidiTools::maxDenominatorExponent;
    }
}

void MidiTools::getNumeratorAndDenominatorForMidiFile(const juce::MidiFile& file, int& numerator, int& denominator)
{
    numerator = 4;
    denominator = 4;

    // addEvent keeps time order and puts an event after those with the same time, so an
    // earlier track wins a tie.
    juce::MidiMessageSequence timeSignatures;
    for (int track = 0; track < file.getNumTracks(); ++track)
        for (auto* holder : *file.getTrack(track))
            if (isUsableTimeSignature(holder->message))
                timeSignatures.addEvent(holder->message);

    if (timeSignatures.getNumEvents() == 0)
        return;

    const auto* data = timeSignatures.getEventPointer(0)->message.getMetaEventData();
    numerator = data[0];
    denominator = 1 << data[1];
}

juce::MidiMessageSequence MidiTools::moveBassAndRestCloseToEachOther(juce::MidiMessageSequence sequence)
{
    const auto chords = collectChords(sequence);

    int move = -1;
    for (const auto& [time, notes] : chords)
    {
        const int bass = *notes.begin();
        if (notes.size() < 2)
            continue;
        const int distance = *std::next(notes.begin()) - bass;
        const int octaves =
            std::max(0, (distance - maxUpperNoteDistance + semitonesPerOctave - 1) / semitonesPerOctave);
        const int chordMove = octaves * semitonesPerOctave;
        move = move < 0 ? chordMove : std::min(move, chordMove);
    }

    // The copy keeps the input's note-on/note-off pairs at the same indices.
    juce::MidiMessageSequence result(sequence);
    if (move <= 0)
        return result;

    for (int i = 0; i < sequence.getNumEvents(); ++i)
    {
        const auto& message = sequence.getEventPointer(i)->message;
        if (!isChordNote(message))
            continue;
        const int bass = *chords.at(wholeTime(message)).begin();
        const int note = message.getNoteNumber();
        if (note == bass)
            continue;

        const int newNote = note - move;
        result.getEventPointer(i)->message.setNoteNumber(newNote);
        const int noteOffIndex = sequence.getIndexOfMatchingKeyUp(i);
        if (noteOffIndex >= 0)
            result.getEventPointer(noteOffIndex)->message.setNoteNumber(newNote);
    }
    MidiTools::updateMatchedPairs(result);
    return result;
}

void MidiTools::getChordProgressionStatistics(juce::MidiMessageSequence sequence, int& numChords,
                                              int& numSeparatedBassChords, int& averageBass)
{
    const auto chords = collectChords(sequence);
    numChords = (int) chords.size();
    numSeparatedBassChords = 0;

    long long bassSum = 0;
    for (const auto& [time, notes] : chords)
    {
        if ((int) notes.size() < minNotesForSeparatedBass)
            continue;
        const int lowest = *notes.begin();
        if (*std::next(notes.begin()) - lowest >= minSeparatedBassGap)
        {
            ++numSeparatedBassChords;
            bassSum += lowest;
        }
    }
    if (numSeparatedBassChords > 0)
        averageBass = (int) (bassSum / numSeparatedBassChords);
}

bool MidiTools::isBlackKey(int note)
{
    return note >= 0 && juce::MidiMessage::isMidiNoteBlack(note);
}

bool MidiTools::isNoteOnOrOffWithinRange(const juce::MidiMessage& message)
{
    constexpr int dataByteEnd = 0x80;
    return message.isNoteOnOrOff() && message.getRawDataSize() == 3 && message.getNoteNumber() < dataByteEnd &&
           (message.isNoteOff() || message.getVelocity() < dataByteEnd);
}

juce::MidiMessageSequence MidiTools::notesWithinRange(const juce::MidiMessageSequence& track, bool keepOtherEvents)
{
    // For each channel and note below 0x80: whether a note-on of it was passed over and waits for
    // the note-off it would take.
    constexpr int channels = 16, notes = 128;
    std::vector<bool> passedOver((size_t) (channels * notes), false);
    auto keyOf = [](const juce::MidiMessage& message)
    { return (size_t) ((message.getChannel() - 1) * notes + message.getNoteNumber()); };

    juce::MidiMessageSequence result;
    for (const auto* holder : track)
    {
        const auto& message = holder->message;
        if (!message.isNoteOnOrOff())
        {
            if (keepOtherEvents)
                result.addEvent(message);
            continue;
        }
        const bool taken = isNoteOnOrOffWithinRange(message);
        // A note number of 0x80 or more pairs only with its own kind, which is passed over too.
        if (message.getRawDataSize() != 3 || message.getNoteNumber() >= notes)
            continue;
        const auto key = keyOf(message);
        if (message.isNoteOn())
            passedOver[key] = !taken;
        else if (passedOver[key])
        {
            passedOver[key] = false;
            continue;
        }
        if (taken)
            result.addEvent(message);
    }
    return result;
}

void MidiTools::updateMatchedPairs(juce::MidiMessageSequence& sequence)
{
    const int count = sequence.getNumEvents();
    for (int i = 1; i < count; ++i)
        if (sequence.getEventTime(i) < sequence.getEventTime(i - 1))
        {
            // Only a sequence in time order can be rebuilt by appending; no reader here makes
            // another, but the framework's pairing serves one all the same.
            sequence.updateMatchedPairs();
            return;
        }

    // A note is told apart by its channel and number, as the framework's pairing does. For each,
    // the position (in the paired sequence) of the note-on still waiting for its note-off. The
    // framework's MIDI file reader keeps a data byte of 0x80 or more as it is, so a note number
    // read from a file may be anything a byte holds: the table has a place for every one.
    constexpr int channels = 16, notes = 256, none = -1;
    std::vector<int> waiting((size_t) (channels * notes), none);
    auto keyOf = [](const juce::MidiMessage& message)
    {
        const int channel = message.getChannel(), note = message.getNoteNumber();
        return channel >= 1 && channel <= channels && note >= 0 && note < notes ? (channel - 1) * notes + note : none;
    };

    juce::MidiMessageSequence paired;
    std::vector<std::pair<int, int>> links; // note-on and note-off positions in `paired`
    links.reserve((size_t) count);
    for (int i = 0; i < count; ++i)
    {
        const auto& message = sequence.getEventPointer(i)->message;
        const bool noteOn = message.isNoteOn();
        const int key = noteOn || message.isNoteOff() ? keyOf(message) : none;
        if (key != none)
        {
            auto& pending = waiting[(size_t) key];
            if (pending != none)
            {
                if (noteOn)
                {
                    // Events of equal time are appended after each other, so the note-off lands
                    // just before the note-on that ends the note.
                    // The bytes the framework's note-off of this channel and note has (its note
                    // number masked to 7 bits), made without its assertion on the range.
                    paired.addEvent(juce::MidiMessage(0x80 | (message.getChannel() - 1), message.getNoteNumber() & 0x7f,
                                                      0, message.getTimeStamp()));
                }
                links.emplace_back(pending, paired.getNumEvents() - (noteOn ? 1 : 0));
                pending = none;
            }
            if (noteOn)
                pending = paired.getNumEvents();
        }
        paired.addEvent(message);
    }

    // Every event of `paired` is new and linked to nothing yet.
    for (const auto& [on, off] : links)
        paired.getEventPointer(on)->noteOffObject = paired.getEventPointer(off);
    sequence.swapWith(paired);
}
