// The chord edits of the chord display's menu as pure functions: the note-set edits, the lift of
// the upper notes (never above the highest MIDI note), and the whole edit of a progression.

#include "generator/ChordProgressionEdits.h"
#include "core/MidiTools.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <vector>

namespace
{
    using Edits = ChordProgressionEdits;

    // One chord: its notes are held from tick start to tick end.
    struct HeldChord
    {
        std::vector<int> notes;
        double start, end;
    };

    // Each note gets a note-on (velocity 100) at start and a note-off at end on channel 1.
    // updateMatchedPairs links each pair, so noteOffObject is set for the checks below.
    juce::MidiMessageSequence progressionOf(const std::vector<HeldChord>& chords)
    {
        juce::MidiMessageSequence sequence;
        for (const auto& chord : chords)
            for (int note : chord.notes)
            {
                sequence.addEvent(juce::MidiMessage::noteOn(1, note, (juce::uint8) 100).withTimeStamp(chord.start));
                sequence.addEvent(juce::MidiMessage::noteOff(1, note, (juce::uint8) 0).withTimeStamp(chord.end));
            }
        sequence.updateMatchedPairs();
        return sequence;
    }

    /** The paired notes sounding at `time`, ascending; -1 for a note-on without its note-off. */
    std::vector<int> notesAt(const juce::MidiMessageSequence& sequence, double time)
    {
        std::vector<int> notes;
        // A note sounds if it starts at or before the time and ends strictly after it. At a
        // boundary such as 384, only the chord that starts there is counted.
        for (const auto* holder : sequence)
            if (holder->message.isNoteOn() && holder->message.getTimeStamp() <= time &&
                (holder->noteOffObject == nullptr || time < holder->noteOffObject->message.getTimeStamp()))
                notes.push_back(holder->noteOffObject == nullptr ? -1 : holder->message.getNoteNumber());
        std::sort(notes.begin(), notes.end());
        return notes;
    }

    int noteOnCount(const juce::MidiMessageSequence& sequence)
    {
        int count = 0;
        for (const auto* holder : sequence)
            count += holder->message.isNoteOn() ? 1 : 0;
        return count;
    }

    // Takes its argument by value, so the caller's vector stays in its own order.
    std::vector<int> sorted(std::vector<int> v)
    {
        std::sort(v.begin(), v.end());
        return v;
    }
}

TEST(ChordProgressionEdits, noteSetEdits)
{
    // The menu item for a note name is bassNoteC plus its pitch class. Seven is G, so an average
    // bass of 43 (pitch class 7) puts the bass at 43 itself.
    constexpr int G = Edits::bassNoteC + 7;
    // Example: invert up on {40, 76, 79} moves the second-lowest note, 76, up an octave to 88,
    // giving {40, 79, 88}.
    struct Case
    {
        const char* name;
        std::vector<int> notes;
        int item;
        int averageBass;
        std::vector<int> expected; // compared as sets: the order is the order of assignment only
    } cases[] = {
        {"bass octave up moves the lowest note", {40, 76, 79}, Edits::bassOctaveUp, 0, {52, 76, 79}},
        {"bass octave down", {40, 76, 79}, Edits::bassOctaveDown, 0, {28, 76, 79}},
        {"bass octave up onto a note already there merges", {40, 52, 79}, Edits::bassOctaveUp, 0, {52, 79}},
        {"bass octave up works on a single note", {40}, Edits::bassOctaveUp, 0, {52}},
        {"invert up moves the second-lowest note", {40, 76, 79}, Edits::invertUp, 0, {40, 79, 88}},
        {"invert up onto a note already there drops it", {40, 76, 88}, Edits::invertUp, 0, {40, 88}},
        {"invert down moves the highest note", {40, 76, 79}, Edits::invertDown, 0, {40, 67, 76}},
        {"invert up on a single note changes nothing", {40}, Edits::invertUp, 0, {40}},
        {"invert down on a single note changes nothing", {40}, Edits::invertDown, 0, {40}},
        {"a note name puts the bass in the average bass octave", {40, 76, 79}, G, 43, {43, 76, 79}},
        {"no average bass: the pitch class itself", {40, 76, 79}, G, 0, {7, 76, 79}},
        {"a note name on a single note changes nothing", {40}, G, 43, {40}},
        {"an unsorted chord is sorted first", {79, 40, 76}, Edits::invertUp, 0, {40, 79, 88}},
        {"down below 0 is clamped", {5, 60}, Edits::bassOctaveDown, 0, {0, 60}},
        {"up above 127 is clamped and merged", {120, 127}, Edits::bassOctaveUp, 0, {127}},
        {"no notes: nothing", {}, Edits::bassOctaveUp, 0, {}},
        {"a dismissed menu changes nothing", {40, 76}, Edits::none, 0, {40, 76}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        const auto result = Edits::editChordNotes(c.notes, c.item, c.averageBass);
        EXPECT_EQ(sorted(result), c.expected);
        // A move onto an existing note must merge rather than duplicate, as in {40, 52, 79} → {52,
        // 79}.
        EXPECT_EQ(std::set<int>(result.begin(), result.end()).size(), result.size()) << "each note once";
    }
}

// Upper notes go up 24 semitones. If that passes 127 they go up 12 instead, and if that also
// passes 127 they stay. Example: 110 + 24 = 134, so 110 + 12 = 122.
TEST(ChordProgressionEdits, upperNotesAreLiftedTwoOctavesButNeverAbove127)
{
    struct Case
    {
        const char* name;
        std::vector<int> chord;
        std::vector<int> expected;
    } cases[] = {
        {"two octaves up", {40, 52, 55}, {40, 76, 79}},
        {"one octave where two would pass 127", {40, 100, 110}, {40, 124, 122}},
        {"not at all where one would pass 127", {40, 120}, {40, 120}},
        {"exactly 127 after two octaves", {40, 103}, {40, 127}},
        {"a single note is its own bass", {60}, {60}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // A single chord from tick 0 to 384. Only the pitches may change, never the number of
        // notes or their end.
        const auto lifted = Edits::liftUpperNotes(progressionOf({{c.chord, 0, 384}}));
        EXPECT_EQ(notesAt(lifted, 0), sorted(c.expected));
        EXPECT_EQ(noteOnCount(lifted), (int) c.chord.size());
        for (const auto* holder : lifted)
        {
            if (holder->message.isNoteOn())
            {
                ASSERT_NE(holder->noteOffObject, nullptr) << "note-offs move with their notes";
                EXPECT_EQ(holder->noteOffObject->message.getNoteNumber(), holder->message.getNoteNumber());
                EXPECT_EQ(holder->noteOffObject->message.getTimeStamp(), 384.0);
            }
        }
    }
}

TEST(ChordProgressionEdits, theLowestNoteOfEachTimeStaysAndOtherEventsAreKept)
{
    // Two chords with a controller at tick 10. After lifting, the first chord is 43 with 55 + 24 =
    // 79 and 59 + 24 = 83.
    auto sequence = progressionOf({{{43, 55, 59}, 0, 384}, {{36, 48, 52}, 384, 768}});
    sequence.addEvent(juce::MidiMessage::controllerEvent(1, 7, 100).withTimeStamp(10));
    // Adding the controller needs the pairs matched again before the sequence is passed on.
    sequence.updateMatchedPairs();
    const auto lifted = Edits::liftUpperNotes(sequence);
    EXPECT_EQ(notesAt(lifted, 0), (std::vector<int>{43, 79, 83}));
    EXPECT_EQ(notesAt(lifted, 400), (std::vector<int>{36, 72, 76}));
    int controllers = 0;
    for (const auto* holder : lifted)
        controllers += holder->message.isController() ? 1 : 0;
    EXPECT_EQ(controllers, 1);
    // No events are added or dropped, so the controller survives with the notes.
    EXPECT_EQ(lifted.getNumEvents(), sequence.getNumEvents());
}

TEST(ChordProgressionEdits, aMenuEditChangesOnlyTheChordUnderThePositionThenRevoices)
{
    const auto original = progressionOf({{{40, 52, 55}, 0, 384}, {{45, 57, 60}, 384, 768}});

    // "Bass note one octave up" on the first chord: 40 becomes 52, and the re-voicing brings the
    // lifted upper notes (76, 79) back near the new bass.
    const auto edited = Edits::applyMenuItem(original, 100.0, Edits::bassOctaveUp);
    // Position 100 lies inside the first chord (ticks 0–384), so only that chord is edited.
    const auto first = notesAt(edited, 0);
    ASSERT_EQ(first.size(), 3u);
    EXPECT_EQ(first[0], 52) << "the new bass";
    EXPECT_EQ(first[1] % 12, 76 % 12);
    EXPECT_EQ(first[2] % 12, 79 % 12);
    // The re-voicing keeps the first upper note within maxUpperNoteDistance of the bass, plus one
    // octave of room.
    EXPECT_LE(first[1] - first[0], MidiTools::maxUpperNoteDistance + 12);
    // Tick 400 lies inside the second chord (384–768).
    const auto second = notesAt(edited, 400);
    ASSERT_EQ(second.size(), 3u);
    EXPECT_EQ(second[0], 45) << "the other chord keeps its bass";
    EXPECT_EQ(second[1] % 12, 57 % 12);

    // The same edit through the un-revoiced path gives the same pitch classes.
    EXPECT_EQ(sorted(Edits::editChordNotes({40, 76, 79}, Edits::bassOctaveUp, 0)), (std::vector<int>{52, 76, 79}));
}

TEST(ChordProgressionEdits, aMoveOntoAnExistingNoteRemovesOneNoteEventWithItsNoteOff)
{
    // With the upper notes lifted to 76 and 88, invert up moves 76 onto 88. That merges two notes
    // into one, as in the noteSetEdits case.
    const auto original = progressionOf({{{40, 52, 64}, 0, 384}});
    const auto edited = Edits::applyMenuItem(original, 0.0, Edits::invertUp);
    EXPECT_EQ(noteOnCount(edited), 2);
    // One note-on and its note-off must both go, leaving two pairs.
    EXPECT_EQ(edited.getNumEvents(), 4) << "two notes, each with its note-off";
    for (const auto* holder : edited)
    {
        if (holder->message.isNoteOn())
        {
            EXPECT_NE(holder->noteOffObject, nullptr);
        }
    }
}

TEST(ChordProgressionEdits, anEditOnAnEmptyPartOnlyLiftsAndRevoices)
{
    const auto original = progressionOf({{{40, 52, 55}, 0, 384}});
    // Position 500 is past the only chord's end at 384, so there is nothing to edit.
    const auto edited = Edits::applyMenuItem(original, 500.0, Edits::invertUp);
    EXPECT_EQ(edited.getNumEvents(), original.getNumEvents());
    // The expected result is the original after only the lift and the re-voicing.
    EXPECT_EQ(notesAt(edited, 0),
              notesAt(MidiTools::moveBassAndRestCloseToEachOther(Edits::liftUpperNotes(original)), 0));
}
