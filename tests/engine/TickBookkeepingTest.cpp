/*
 * Checks TickBookkeeping::sort, which takes one tick's owned MIDI events and sorts them against
 * the PlayingNotes map of sounding notes. The sets are note-offs, note-ons, colliding note-ons and
 * notes started and stopped within the tick, and the map is updated too. Each case seeds the map,
 * sorts, then reads every set in the order forEach visits it. Owners are told apart by sequencer
 * address and pattern number, and all events use channel 1.
 */
#include "engine/TickBookkeeping.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
    // Stand-ins for two sequencers: only their addresses are compared.
    Sequencer* const first = reinterpret_cast<Sequencer*>(0x1000);
    Sequencer* const second = reinterpret_cast<Sequencer*>(0x2000);
    // Events carry channel 1 unless they say otherwise.
    constexpr int patternA = 100000;
    constexpr int patternB = 100001;

    MidiMessageOwner on(Sequencer* owner, int pattern, int note, double stamp = 0.0)
    {
        // Velocity 100 makes a true note-on. Stamps default to 0 for note-ons and -1 for
        // note-offs.
        return {owner, pattern, juce::MidiMessage(0x90, note, 100, stamp)};
    }

    MidiMessageOwner off(Sequencer* owner, int pattern, int note, double stamp = -1.0)
    {
        return {owner, pattern, juce::MidiMessage(0x80, note, 0, stamp)};
    }

    std::vector<int> notesOf(const TickBookkeeping::EventSet& set)
    {
        std::vector<int> notes;
        // Notes are collected in visiting order, which the expected vectors rely on.
        set.forEach([&notes](const ChannelNotePair& pair, int) { notes.push_back(pair.note); });
        return notes;
    }
}

TEST(TickBookkeeping, sortsOneTicksEventsAgainstTheSoundingNotes)
{
    const struct
    {
        const char* name;
        std::vector<MidiMessageOwner> sounding;
        std::vector<MidiMessageOwner> events;
        std::vector<int> noteOffs;
        std::vector<int> noteOns;
        std::vector<int> colliding;
        std::vector<int> startedAndStopped;
        std::vector<int> soundingAfter;
    } cases[] = {
        {"a new note sounds", {}, {on(first, patternA, 60)}, {}, {60}, {}, {}, {60}},
        {"its owner ends it", {on(first, patternA, 60)}, {off(first, patternA, 60)}, {60}, {}, {}, {}, {}},
        {"another pattern's note-off is dropped",
         {on(first, patternA, 60)},
         {off(first, patternB, 60), off(second, patternA, 60)},
         {},
         {},
         {},
         {},
         {60}},
        {"a second owner retriggers the note",
         {on(first, patternA, 60)},
         {on(second, patternA, 60)},
         {60},
         {60},
         {},
         {},
         {60}},
        {"stopped and started again: the note-on waits",
         {on(first, patternA, 60)},
         {off(first, patternA, 60), on(second, patternB, 60)},
         {60},
         {60},
         {60},
         {},
         {60}},
        {"started and stopped by its owner within the tick",
         {},
         {on(first, patternA, 60, 12.0), off(first, patternA, 60, 0.0), on(first, patternA, 72)},
         {},
         {60, 72},
         {},
         {60},
         {72}},
        {"a note-on in note-off form (velocity 0) ends a note",
         {on(first, patternA, 64)},
         {{first, patternA, juce::MidiMessage(0x90, 64, 0, 0.0)}},
         {64},
         {},
         {},
         {},
         {}},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        TickBookkeeping bookkeeping(64);
        TickBookkeeping::PlayingNotes playing(64);
        for (const auto& note : c.sounding)
            playing.set({1, note.message.getNoteNumber()}, note);
        juce::Array<MidiMessageOwner> events;
        for (const auto& event : c.events)
            events.add(event);

        // A note-off counts only when both sequencer and pattern match the sounding note's owner.
        // A note-on from another owner for a sounding note becomes an off followed by an on.
        bookkeeping.sort(events, playing);

        EXPECT_EQ(notesOf(bookkeeping.getNoteOffs()), c.noteOffs);
        EXPECT_EQ(notesOf(bookkeeping.getNoteOns()), c.noteOns);
        std::vector<int> colliding;
        // Collision is checked only for notes that got a note-on.
        for (int note : c.noteOns)
            if (bookkeeping.collides({1, note}))
                colliding.push_back(note);
        EXPECT_EQ(colliding, c.colliding);
        EXPECT_EQ(notesOf(bookkeeping.getStartedAndStopped()), c.startedAndStopped);
        std::vector<int> soundingAfter;
        playing.forEach([&soundingAfter](const ChannelNotePair& pair, const MidiMessageOwner&)
                        { soundingAfter.push_back(pair.note); });
        EXPECT_EQ(soundingAfter, c.soundingAfter);
    }
}

TEST(TickBookkeeping, aNoteOnThatFindsNoRoomIsLeftOutRatherThanLeftHanging)
{
    // The map holds two notes here, so the third note-on has nowhere to be recorded.
    TickBookkeeping bookkeeping(8);
    TickBookkeeping::PlayingNotes playing(2);
    juce::Array<MidiMessageOwner> events;
    for (int note : {60, 61, 62})
        events.add(on(first, patternA, note));
    bookkeeping.sort(events, playing);
    // Note 62 is dropped from the note-ons instead of being sent with no entry for its later
    // note-off.
    EXPECT_EQ(notesOf(bookkeeping.getNoteOns()), (std::vector<int>{60, 61}));
    EXPECT_EQ(playing.size(), 2);
}
