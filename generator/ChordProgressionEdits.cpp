/*
 * Implements the chord menu edits in three stages. liftUpperNotes spreads each chord's upper notes
 * away from its bass. editChordNotes changes one chord's note numbers as plain integers.
 * applyMenuItem runs both on a lifted copy, writes the edited numbers back into the chord's
 * events, deletes surplus ones and re-voices the result. The input sequences are only read; all
 * changes go to new sequences.
 */
#include "generator/ChordProgressionEdits.h"

#include "core/MidiTools.h"

#include <algorithm>
#include <map>
#include <set>

juce::MidiMessageSequence ChordProgressionEdits::liftUpperNotes(const juce::MidiMessageSequence& sequence)
{
    // Lowest note-on number for each whole-tick time. Every other note-on at that time is one to
    // lift.
    std::map<int, int> lowestAtTime;
    for (const auto* holder : sequence)
    {
        const auto& m = holder->message;
        if (!m.isNoteOn())
            continue;
        const auto time = (int) m.getTimeStamp();
        auto found = lowestAtTime.find(time);
        if (found == lowestAtTime.end())
            lowestAtTime.emplace(time, m.getNoteNumber());
        else
            found->second = std::min(found->second, m.getNoteNumber());
    }

    // A note-off that belongs to a note-on goes in with its note-on; a lone one stays as it is.
    std::set<const juce::MidiMessageSequence::MidiEventHolder*> pairedNoteOffs;
    // Collected first so the output loop can skip each paired note-off where it stands and add it
    // right after its note-on instead, with the same lift.
    for (const auto* holder : sequence)
        if (holder->message.isNoteOn() && holder->noteOffObject != nullptr)
            pairedNoteOffs.insert(holder->noteOffObject);

    juce::MidiMessageSequence lifted;
    for (const auto* holder : sequence)
    {
        const auto& m = holder->message;
        if (pairedNoteOffs.count(holder) > 0)
            continue;
        // The lookup only runs for note-ons, whose times were all recorded in the first loop, so
        // operator[] adds no entries here.
        if (!m.isNoteOn() || m.getNoteNumber() == lowestAtTime[(int) m.getTimeStamp()])
        {
            lifted.addEvent(m);
            if (m.isNoteOn() && holder->noteOffObject != nullptr)
                lifted.addEvent(holder->noteOffObject->message);
            continue;
        }

        // Worked example: note 110 with lift 24 would give 134, which is above 127, so the lift
        // drops to 12 and the note becomes 122. Note 120 drops through 12 to 0 and stays where it
        // is.
        int lift = upperNoteLift;
        while (lift > 0 && m.getNoteNumber() + lift > highestNote)
            lift -= 12;
        auto on = m;
        on.setNoteNumber(m.getNoteNumber() + lift);
        lifted.addEvent(on);
        if (holder->noteOffObject != nullptr)
        {
            auto off = holder->noteOffObject->message;
            off.setNoteNumber(off.getNoteNumber() + lift);
            lifted.addEvent(off);
        }
    }
    // Events added to a new sequence carry no note-off links, so the pairs are matched again here.
    MidiTools::updateMatchedPairs(lifted);
    return lifted;
}

std::vector<int> ChordProgressionEdits::editChordNotes(std::vector<int> notes, int item, int averageBass)
{
    // Ascending order makes notes[1] the second-lowest note, which is the one invertUp moves.
    if (notes.size() >= 2)
        std::sort(notes.begin(), notes.end());

    const auto removeAll = [&notes](int value)
    { notes.erase(std::remove(notes.begin(), notes.end(), value), notes.end()); };
    const auto addUnlessThere = [&notes](int value)
    {
        if (std::find(notes.begin(), notes.end(), value) == notes.end())
            notes.push_back(value);
    };

    if (!notes.empty())
    {
        if (item == bassOctaveUp || item == bassOctaveDown)
        {
            const int bass = *std::min_element(notes.begin(), notes.end());
            removeAll(bass);
            // Worked example: {48,55,60} with bassOctaveUp removes 48 and would add 60, which is
            // already there, so the chord becomes {55,60}.
            addUnlessThere(bass + (item == bassOctaveUp ? 12 : -12));
        }
        else if (notes.size() >= 2 && item == invertUp)
        {
            const int second = notes[1];
            removeAll(second);
            addUnlessThere(second + 12);
        }
        else if (notes.size() >= 2 && item == invertDown)
        {
            const int highest = *std::max_element(notes.begin(), notes.end());
            removeAll(highest);
            addUnlessThere(highest - 12);
        }
        else if (notes.size() >= 2 && item >= bassNoteC && item <= bassNoteB)
        {
            const int bass = *std::min_element(notes.begin(), notes.end());
            removeAll(bass);
            // Worked example: bassNoteC + 2 with averageBass 45 gives 2 + (45 / 12) * 12 = 2 + 36
            // = 38. The integer division picks the C at or below the average bass.
            addUnlessThere(item - bassNoteC + (averageBass / 12) * 12);
        }
    }

    std::vector<int> result;
    for (int value : notes)
    {
        // Clamping can make two notes equal, for example 132 and 127 both become 127; only the
        // first is kept.
        value = juce::jlimit(0, highestNote, value);
        if (std::find(result.begin(), result.end(), value) == result.end())
            result.push_back(value);
    }
    return result;
}

juce::MidiMessageSequence ChordProgressionEdits::applyMenuItem(const juce::MidiMessageSequence& sequence,
                                                               double positionInTicks, int item)
{
    auto lifted = liftUpperNotes(sequence);

    std::vector<juce::MidiMessageSequence::MidiEventHolder*> chord;
    std::vector<int> notes;
    // Walks from the last event to the first. A note belongs to the chord when it starts at or
    // before the position and its note-off comes after it, so a note ending exactly at the
    // position is left out.
    for (int i = lifted.getNumEvents(); --i >= 0;)
    {
        auto* holder = lifted.getEventPointer(i);
        const auto& m = holder->message;
        if (m.isNoteOn() && holder->noteOffObject != nullptr && m.getTimeStamp() <= positionInTicks &&
            positionInTicks < holder->noteOffObject->message.getTimeStamp())
        {
            chord.push_back(holder);
            notes.push_back(m.getNoteNumber());
        }
    }

    int chords = 0, separatedBassChords = 0, averageBass = 0;
    MidiTools::getChordProgressionStatistics(lifted, chords, separatedBassChords, averageBass);
    const auto edited = editChordNotes(notes, item, averageBass);

    // The edited numbers are handed to the chord's events by index, and each note-off gets the
    // same number as its note-on.
    for (size_t i = 0; i < chord.size() && i < edited.size(); ++i)
    {
        chord[i]->message.setNoteNumber(edited[i] & 0x7f);
        chord[i]->noteOffObject->message.setNoteNumber(edited[i] & 0x7f);
    }
    // The chord lost notes (a moved note landed on one it had): its surplus events go.
    for (size_t i = edited.size(); i < chord.size(); ++i)
    {
        const int index = lifted.getIndexOf(chord[i]);
        if (index >= 0)
            lifted.deleteEvent(index, true);
    }
    MidiTools::updateMatchedPairs(lifted);
    return MidiTools::moveBassAndRestCloseToEachOther(lifted);
}
