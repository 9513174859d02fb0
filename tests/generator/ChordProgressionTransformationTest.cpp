// The transformed progression: every chord gets a bass of its own (rendered through the built-in
// bass page, or added per chord), placed around the target bass note.

#include "RenderFixture.h"
#include "core/MidiTools.h"
#include "support/FakeUserDialogs.h"

#include <gtest/gtest.h>

#include <map>

using namespace testing_support;

namespace
{
    /** The lowest note of each chord (note-ons sharing a whole tick). */
    std::map<int, int> bassPerChord(const juce::MidiMessageSequence& sequence)
    {
        // A std::map keeps the ticks in ascending order. That lets the check below pair the n-th
        // entry with the n-th chord of the case.
        std::map<int, int> basses;
        for (const auto* holder : sequence)
            if (holder->message.isNoteOn())
            {
                // The timestamp is cut to whole ticks, so note-ons that sound together at one tick
                // fall into one entry.
                const int tick = (int) holder->message.getTimeStamp();
                const auto found = basses.find(tick);
                // The first note-on at a tick seeds the entry and later ones keep the minimum. For
                // example, {36, 60, 64, 67} at tick 0 ends as 36.
                basses[tick] = found == basses.end() ? holder->message.getNoteNumber()
                                                     : std::min(found->second, holder->message.getNoteNumber());
            }
        return basses;
    }
}

// Three progressions are covered: none of the chords has a bass, two of four have one, and all
// have one. Each case expects its own adjustment notice, and an empty notice when nothing is
// added.
TEST(ChordProgressionTransformationTest, everyChordEndsWithABassOfItsOwnNearTheTarget)
{
    struct Case
    {
        const char* what;
        std::vector<Chord> chords;
        const char* notice;
    };
    const Case cases[] = {
        {"plain triads get dedicated basses from the bass page",
         {{0, 384, {60, 64, 67}}, {384, 768, {57, 60, 64}}, {768, 1152, {53, 57, 60}}, {1152, 1536, {55, 59, 62}}},
         "Added dedicated bass notes."},
        {"two of four chords have a bass: the others get one",
         {{0, 384, {36, 60, 64, 67}},
          {384, 768, {57, 60, 64}},
          {768, 1152, {29, 53, 57, 60}},
          {1152, 1536, {55, 59, 62}}},
         "Added bass notes to some chords."},
        {"every chord has a bass: nothing is added",
         {{0, 384, {36, 60, 64, 67}}, {384, 768, {33, 57, 60, 64}}, {768, 1152, {29, 53, 57, 60}}},
         ""},
    };
    for (const auto& c : cases)
    {
        FakeUserDialogs dialogs;
        RenderFixture fixture;
        auto& model = fixture.generator->chordProgressionModel;
        // The progression is set both as the sequence and as a one-track file at 96 ticks per
        // quarter. The file is cleared first so it holds only this track.
        model.originalMidiFileSequence = chordSequence(c.chords);
        model.originalMidiFile.clear();
        model.originalMidiFile.setTicksPerQuarterNote(96);
        model.originalMidiFile.addTrack(model.originalMidiFileSequence);

        model.transformOriginalWithPotentialMovements();

        EXPECT_EQ(model.adjustmentNotices.joinIntoString(" "), c.notice) << c.what;
        int chords = 0, separateBass = 0, averageBass = 0;
        // The three counts come back through the reference arguments.
        MidiTools::getChordProgressionStatistics(model.midiFileSequence, chords, separateBass, averageBass);
        EXPECT_EQ(chords, (int) c.chords.size()) << c.what;
        EXPECT_EQ(separateBass, chords) << c.what;
        // The average bass may lie up to 6 semitones either side of the target.
        EXPECT_NEAR(averageBass, model.targetBassNote, 6) << c.what;

        // The bass keeps each chord's root pitch class (the lowest note of the original, or the
        // added bass of a triad in root position).
        const auto basses = bassPerChord(model.midiFileSequence);
        // This is an ASSERT so the index loop below never reads past the end of c.chords.
        ASSERT_EQ(basses.size(), c.chords.size()) << c.what;
        size_t i = 0;
        for (const auto& [tick, bass] : basses)
        {
            EXPECT_EQ(tick, c.chords[i].start) << c.what;
            // Only pitch classes are compared. For the chord {57, 60, 64}, 57 % 12 is 9, so any
            // bass of pitch class 9, such as 45, passes.
            EXPECT_EQ(bass % 12, c.chords[i].notes.front() % 12) << c.what << " chord " << i;
            ++i;
        }
        ASSERT_EQ(model.midiFile.getNumTracks(), 1);
        // Exactly one play is expected: the whole transformed sequence, not looped.
        EXPECT_EQ(fixture.player->summary().joinIntoString(","),
                  "play " + juce::String(model.midiFileSequence.getNumEvents()) + " loop -1")
            << c.what;
    }
}
