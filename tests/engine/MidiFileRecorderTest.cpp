/*
 * Checks a MIDI recorder by replaying scripted note events tick by tick, finalizing it, and
 * reading back the notes and track names of the MIDI file it builds. Performance drives the
 * recorder the way block processing does, advancing the clock before each tick's events. record,
 * notesOf and notesOfFile turn the result into sorted Note values, and roundTrip checks the file
 * as written to and read back from a standard MIDI stream. The tests expect bar trimming,
 * short-note dropping and grid snapping, one track per channel and loop offsets. They also expect
 * clamping of out-of-range input, no allocation while recording, a capacity limit, temporary-file
 * cleanup on destruction, and a hand-over of live recordings from another thread to the message
 * thread.
 */
#include "engine/MidiFileRecorder.h"

#include "support/MessagePump.h"

#include <gtest/gtest.h>

#include <malloc.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>
#include <tuple>
#include <vector>

namespace
{
    /** One note as it should appear in the finished file. */
    struct Note
    {
        // channel is 1-based, as JUCE's getChannel reports it; on and off are tick positions, and
        // off is -1 when the note-on found no matching note-off.
        int channel;
        int note;
        double on;
        double off;

        // Compares the doubles exactly, so expected times must equal the recorded ticks to the
        // last bit; every expectation here uses whole ticks.
        bool operator==(const Note& o) const
        {
            return std::tie(channel, note, on, off) == std::tie(o.channel, o.note, o.on, o.off);
        }
    };

    // Lets gtest print a mismatched Note readably, for example "ch1 note 60 [0, 30]".
    std::ostream& operator<<(std::ostream& os, const Note& n)
    {
        return os << "ch" << n.channel << " note " << n.note << " [" << n.on << ", " << n.off << "]";
    }

    /** A scripted performance: note-ons and note-offs at whole ticks, played into a recorder
        tick by tick up to an end tick, as the block processing does.
    */
    struct Performance
    {
        struct Event
        {
            // Whole tick at which the event is sent; with on false the event is a note-off.
            juce::int64 tick;
            bool on;
            int channel;
            int note;
        };

        std::vector<Event> events;
        // Time signature passed with every advanceToTick; the recorder only takes it while
        // following the host, as the free-phrase test shows.
        int numerator = 4;
        int denominator = 4;

        // Adds a complete note. Events sharing a tick are sent in insertion order, so a note-off
        // added earlier at the same tick goes out before this note-on.
        Performance& note(int channel, int noteNumber, juce::int64 on, juce::int64 off)
        {
            events.push_back({on, true, channel, noteNumber});
            events.push_back({off, false, channel, noteNumber});
            return *this;
        }

        // Leaves the note held, so the recorder has to close it itself at the end.
        Performance& noteOnOnly(int channel, int noteNumber, juce::int64 on)
        {
            events.push_back({on, true, channel, noteNumber});
            return *this;
        }

        // A release with no note-on from this script, to see how stray note-offs are handled.
        Performance& noteOffOnly(int channel, int noteNumber, juce::int64 off)
        {
            events.push_back({off, false, channel, noteNumber});
            return *this;
        }

        // Replays the script as block processing would: for each tick from 0 through endTick
        // inclusive, it advances the clock first, then sends that tick's events stamped 0.0 so
        // they land on the current tick. Events scheduled after endTick are never sent, which is
        // how a note is left sounding.
        void playInto(MidiFileRecorder& recorder, juce::int64 endTick) const
        {
            for (juce::int64 tick = 0; tick <= endTick; ++tick)
            {
                recorder.advanceToTick(tick, numerator, denominator);
                for (auto& e : events)
                {
                    if (e.tick != tick)
                        continue;
                    // Note-ons are sent as a status byte, 0x90 plus the zero-based channel
                    // (channel 10 gives 0x99), while note-offs take the 1-based channel directly.
                    if (e.on)
                        recorder.addNoteOn((juce::uint8)(0x90 + e.channel - 1), e.note, 100, 0.0);
                    else
                        recorder.addNoteOff(e.channel, e.note, 0.0);
                }
            }
        }
    };

    /** The notes of one sequence, ordered by start, then channel and note. */
    std::vector<Note> notesOf(juce::MidiMessageSequence sequence)
    {
        // Links each note-on to its note-off so noteOffObject can be read below.
        sequence.updateMatchedPairs();
        std::vector<Note> notes;
        for (auto* holder : sequence)
        {
            const auto& m = holder->message;
            if (!m.isNoteOn())
                continue;
            const double off = holder->noteOffObject != nullptr ? holder->noteOffObject->message.getTimeStamp() : -1.0;
            notes.push_back({m.getChannel(), m.getNoteNumber(), m.getTimeStamp(), off});
        }
        // Sorting by start, channel and note makes comparisons independent of event order in the
        // track; stable_sort keeps sequence order among identical keys.
        std::stable_sort(notes.begin(), notes.end(),
                         [](const Note& a, const Note& b)
                         { return std::tie(a.on, a.channel, a.note) < std::tie(b.on, b.channel, b.note); });
        return notes;
    }

    // Gathers the notes of every track and sorts them once more, so an expectation holds whether
    // or not the recorder splits channels into tracks.
    std::vector<Note> notesOfFile(const juce::MidiFile& file)
    {
        std::vector<Note> all;
        for (int t = 0; t < file.getNumTracks(); ++t)
            for (auto& n : notesOf(*file.getTrack(t)))
                all.push_back(n);
        std::stable_sort(all.begin(), all.end(),
                         [](const Note& a, const Note& b)
                         { return std::tie(a.on, a.channel, a.note) < std::tie(b.on, b.channel, b.note); });
        return all;
    }

    juce::StringArray trackNames(const juce::MidiFile& file)
    {
        juce::StringArray names;
        for (int t = 0; t < file.getNumTracks(); ++t)
        {
            juce::String name = "<none>";
            for (auto* holder : *file.getTrack(t))
                if (holder->message.isTrackNameEvent())
                    name = holder->message.getTextFromTextMetaEvent();
            names.add(name);
        }
        return names;
    }

    /** Writes the file as a standard MIDI file and reads it back. */
    juce::MidiFile roundTrip(const juce::MidiFile& file, int& format)
    {
        juce::MemoryOutputStream out;
        // The argument 1 asks writeTo for a format-1 file; a failure is reported through gtest,
        // and the function still returns whatever it read.
        EXPECT_TRUE(file.writeTo(out, 1));
        // false reads straight from out's buffer without copying; out stays alive until the read
        // below ends.
        juce::MemoryInputStream in(out.getData(), out.getDataSize(), false);
        juce::MidiFile read;
        // format receives the file type read back from the header, so callers can check what was
        // actually written.
        EXPECT_TRUE(read.readFrom(in, true, &format));
        return read;
    }

    // Records a whole script with a fresh recorder: start, play through endTick, finalize, then
    // return the notes of the built file. followHost goes to startRecording and decides whether
    // bar trimming and the host's time signature apply.
    std::vector<Note> record(const Performance& performance, juce::int64 endTick, bool followHost)
    {
        MidiFileRecorder recorder;
        recorder.startRecording(followHost);
        performance.playInto(recorder, endTick);
        recorder.finalize();
        return notesOfFile(recorder.midiFile);
    }
}

// Ticks assume 96 per quarter note, the time format checked elsewhere: a 4/4 bar is 384 ticks, so
// the third bar line is at 1152; 3/4 and 6/8 bars are 288 ticks, putting it at 864.
TEST(MidiFileRecorder, trimsARecordingThatEndsLessThanABeatAfterABarLine)
{
    const struct
    {
        const char* name;
        int numerator, denominator;
        juce::int64 barLine; // the third bar line, where the cut may fall
        juce::int64 endAfterBarLine;
        // Whether a cut at the bar line is expected: the 4/4 rows flip between 95 and 100 ticks
        // after it, and the 3/4 rows at 96.
        bool trimmed;
    } cases[] = {
        {"4/4, 40 ticks after bar 3", 4, 4, 1152, 40, true},
        {"4/4, exactly on the bar line", 4, 4, 1152, 0, true},
        {"4/4, 95 ticks after (still within the beat)", 4, 4, 1152, 95, true},
        {"4/4, 100 ticks after", 4, 4, 1152, 100, false},
        {"6/8 bar of 288 ticks", 6, 8, 864, 40, true},
        {"3/4 bar of 288 ticks", 3, 4, 864, 40, true},
        {"3/4, a beat after", 3, 4, 864, 96, false},
    };
    for (auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        const auto cut = c.barLine;
        // The recording ends endAfterBarLine ticks past the bar line; with 0 it ends exactly on
        // it.
        const auto end = cut + c.endAfterBarLine;
        Performance p;
        p.numerator = c.numerator;
        p.denominator = c.denominator;
        p.note(1, 60, 0, 30);         // well inside: untouched
        p.note(1, 62, cut - 50, end); // crosses the cut
        p.note(1, 64, cut, end);      // starts on the cut
        // Taking the smaller value keeps this note from starting after the last played tick when
        // the recording ends on the bar line.
        p.note(1, 65, cut + 10 > end ? end : cut + 10, end);
        const auto notes = record(p, end, true);

        // The first note ends at 30, which is not one tick after a 24-tick grid line, so no case
        // alters it.
        std::vector<Note> expected{{1, 60, 0, 30}};
        if (c.trimmed)
        {
            // When trimmed, notes starting on or after the cut vanish and the crossing note ends
            // one tick before it; in 4/4 it runs from 1102 to 1151.
            expected.push_back({1, 62, (double) cut - 50, (double) cut - 1});
        }
        else
        {
            expected.push_back({1, 62, (double) cut - 50, (double) end});
            expected.push_back({1, 64, (double) cut, (double) end});
            expected.push_back({1, 65, (double) cut + 10, (double) end});
        }
        EXPECT_EQ(notes, expected);
    }
}

TEST(MidiFileRecorder, trimsOnlyWhenFollowingTheHostAndNeverBeforeTheFirstBar)
{
    // Ending at 1192 puts this 40 ticks past the 4/4 bar line at 1152, which would be trimmed when
    // following the host; with followHost false the note stays whole.
    Performance p;
    p.note(1, 60, 1100, 1190);
    EXPECT_EQ(record(p, 1192, false), (std::vector<Note>{{1, 60, 1100, 1190}})) << "free phrase";

    Performance shortOne;
    // A recording ending at tick 40 never reaches a bar line, so nothing is cut even when
    // following the host.
    shortOne.note(1, 60, 10, 40);
    EXPECT_EQ(record(shortOne, 40, true), (std::vector<Note>{{1, 60, 10, 40}})) << "shorter than one bar";

    // A free phrase does not take the host's time signature either.
    MidiFileRecorder recorder;
    recorder.startRecording(false);
    // The recorder starts in 4/4 and, while not following the host, ignores the 3/4 passed here.
    recorder.advanceToTick(0, 3, 4);
    EXPECT_EQ(recorder.timeSignatureNumerator, 4);
    // Setting the flag directly makes the next advanceToTick take the host's numerator.
    recorder.followHostTimeSignature = true;
    recorder.advanceToTick(1, 3, 4);
    EXPECT_EQ(recorder.timeSignatureNumerator, 3);
    recorder.advanceToTick(2, 0, 4);
    EXPECT_EQ(recorder.timeSignatureNumerator, 3) << "a numerator of 0 is not a time signature";
}

// Each note is played alone without host following, so no bar trimming applies; playing on 5 ticks
// past the note-off gets the release recorded before finalize.
TEST(MidiFileRecorder, dropsShortNotesAndSnapsNoteOffsOntoTheGrid)
{
    const struct
    {
        juce::int64 on, off;
        bool kept;
        // Note-off expected after snapping: a note-off one tick past a multiple of 24 moves back
        // onto it, so 49 becomes 48.
        double expectedOff;
    } cases[] = {
        {10, 12, false, 0},                        // 2 ticks: dropped
        {10, 13, true, 13},                        // 3 ticks: kept
        {40, 49, true, 48},                        // one tick after the grid line at 48
        {40, 47, true, 47},                        // before the line: unchanged
        {20, 25, true, 24},                        // one tick after 24
        {60, 85, true, 85},                        // one tick after 84, which is not on the 24 grid
        {100, 121, true, 120}, {30, 50, true, 50}, // two ticks after the line: unchanged
    };
    for (auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "note " << c.on << ".." << c.off);
        Performance p;
        p.note(2, 70, c.on, c.off);
        const auto notes = record(p, c.off + 5, false);
        if (c.kept)
            EXPECT_EQ(notes, (std::vector<Note>{{2, 70, (double) c.on, c.expectedOff}}));
        else
            EXPECT_TRUE(notes.empty());
    }
}

// Two channels give a format-1 file with one track per channel, ordered by channel and named "Ch.
// N"; trackName is used for neither.
TEST(MidiFileRecorder, givesEveryChannelItsOwnTrackWhenThereAreSeveral)
{
    MidiFileRecorder recorder;
    recorder.trackName = "Patch name";
    recorder.startRecording(true);
    Performance p;
    // Channel 10 is played first, yet its track comes second.
    p.note(10, 36, 0, 20).note(1, 60, 0, 90).note(10, 38, 48, 70);
    p.playInto(recorder, 100);
    recorder.finalize();

    int format = 0;
    // Checks the file as a reader sees it after writing and reading, not only the object in
    // memory.
    const auto file = roundTrip(recorder.midiFile, format);
    EXPECT_EQ(format, 1);
    // 96 ticks per quarter note, the resolution every tick value in these tests assumes.
    EXPECT_EQ(file.getTimeFormat(), 96);
    ASSERT_EQ(file.getNumTracks(), 2);
    EXPECT_EQ(trackNames(file), juce::StringArray("Ch. 1", "Ch. 10"));
    EXPECT_EQ(notesOf(*file.getTrack(0)), (std::vector<Note>{{1, 60, 0, 90}}));
    EXPECT_EQ(notesOf(*file.getTrack(1)), (std::vector<Note>{{10, 36, 0, 20}, {10, 38, 48, 70}}));
}

TEST(MidiFileRecorder, namesASingleChannelTrackAfterTheTrackNameAndKeepsAppendedEvents)
{
    MidiFileRecorder recorder;
    recorder.trackName = "Patch name";
    recorder.startRecording(true);
    Performance p;
    // One channel only, so the file keeps a single track, named after trackName.
    p.note(3, 60, 0, 380).note(3, 64, 96, 200);
    p.playInto(recorder, 383);
    // The generator marks the end of a render with two pitch-bend events on channel 3's track
    // (here the only channel besides them would make two tracks, so they use channel 3).
    recorder.sequence.addEvent(juce::MidiMessage(0xE2, 0x02, 0x40, 382.0));
    recorder.sequence.addEvent(juce::MidiMessage(0xE2, 0x00, 0x40, 383.0));
    // Events added straight into sequence before finalize end up on the same track as the notes.
    recorder.finalize();

    int format = 0;
    const auto file = roundTrip(recorder.midiFile, format);
    ASSERT_EQ(file.getNumTracks(), 1);
    EXPECT_EQ(trackNames(file), juce::StringArray("Patch name"));
    EXPECT_EQ(notesOf(*file.getTrack(0)), (std::vector<Note>{{3, 60, 0, 380}, {3, 64, 96, 200}}));

    std::vector<std::pair<double, int>> bends;
    for (auto* holder : *file.getTrack(0))
        if (holder->message.isPitchWheel())
            bends.push_back({holder->message.getTimeStamp(), holder->message.getPitchWheelValue()});
    // A pitch-wheel value is the second data byte times 128 plus the first: 0x40 * 128 + 0x02 is
    // 0x2002, and 0x40 * 128 + 0x00 is 0x2000.
    EXPECT_EQ(bends, (std::vector<std::pair<double, int>>{{382.0, 0x2002}, {383.0, 0x2000}}));

    // An empty recording still gives one named track.
    MidiFileRecorder empty;
    // With no trackName set and no notes, the single track is named "Melody".
    empty.startRecording(true);
    empty.finalize();
    ASSERT_EQ(empty.midiFile.getNumTracks(), 1);
    EXPECT_EQ(trackNames(empty.midiFile), juce::StringArray("Melody"));
}

TEST(MidiFileRecorder, continuesAfterAHostLoopWithTheLastTickRoundedToTwelve)
{
    const struct
    {
        juce::int64 lastTickBeforeLoop;
        juce::int64 expectedOffset;
    } cases[] = {{383, 384}, {377, 372}, {378, 384}, {5, 0}, {6, 12}};
    for (auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "loop from " << c.lastTickBeforeLoop);
        MidiFileRecorder recorder;
        recorder.startRecording(false);
        Performance firstPass;
        firstPass.note(1, 60, 0, 4);
        firstPass.playInto(recorder, c.lastTickBeforeLoop);
        Performance secondPass;
        secondPass.note(1, 62, 10, 40);
        // Starting again from tick 0 moves the clock backwards, which the recorder takes as a
        // loop; it then adds tickOffset to later ticks.
        secondPass.playInto(recorder, 50);
        EXPECT_EQ(recorder.tickOffset, c.expectedOffset);
        recorder.finalize();
        // The second pass's note lands shifted by the offset; with 383 it runs from 394 to 424.
        EXPECT_EQ(notesOfFile(recorder.midiFile),
                  (std::vector<Note>{{1, 60, 0, 4}, {1, 62, 10.0 + c.expectedOffset, 40.0 + c.expectedOffset}}));
    }
}

TEST(MidiFileRecorder, recordsAtTheTickMinusTheTimeStampAndTheStartCorrection)
{
    const struct
    {
        const char* name;
        juce::int64 tick;
        double timeStamp;
        double startCorrection;
        // The recorded start is tick minus timeStamp minus startCorrection: 100 - 0 - (-2) gives
        // 102, while 2 - 5 would give -3 and is clamped to 0.
        double expectedOn;
    } cases[] = {
        {"this tick", 100, 0.0, 0.0, 100},
        {"the tick before", 100, 1.0, 0.0, 99},
        {"the tick after", 100, -1.0, 0.0, 101},
        {"started off the beat", 100, 0.0, -2.0, 102},
        {"before the start is clamped to 0", 2, 5.0, 0.0, 0},
    };
    for (auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        MidiFileRecorder recorder;
        recorder.startRecording(false);
        recorder.startCorrection = c.startCorrection;
        recorder.advanceToTick(c.tick, 4, 4);
        recorder.addNoteOn(0x90, 60, 100, c.timeStamp);
        // The note-off 50 ticks later keeps the note long enough to pass the short-note filter.
        recorder.advanceToTick(c.tick + 50, 4, 4);
        recorder.addNoteOff(1, 60, 0.0);
        recorder.finalize();
        const auto notes = notesOfFile(recorder.midiFile);
        ASSERT_EQ(notes.size(), 1u);
        EXPECT_EQ(notes[0].on, c.expectedOn);
    }
}

TEST(MidiFileRecorder, recordsNothingBeforeTheStartOrWhenNotRecording)
{
    MidiFileRecorder recorder;
    // Before startRecording, a note-on leaves its pitch count at 0.
    recorder.addNoteOn(0x90, 60, 100, 0.0);
    EXPECT_EQ(recorder.noteCounts[60].load(), 0) << "not recording";

    recorder.startRecording(true);
    // Negative ticks are pre-roll: noteOnCount and noteOffCount still go up, but no pitch count
    // changes and nothing reaches the file.
    recorder.advanceToTick(-20, 4, 4); // host pre-roll
    recorder.addNoteOn(0x90, 61, 100, 0.0);
    recorder.addNoteOff(1, 61, 0.0);
    EXPECT_EQ(recorder.noteCounts[61].load(), 0);
    EXPECT_EQ(recorder.noteOnCount, 1);
    EXPECT_EQ(recorder.noteOffCount, 1);
    recorder.advanceToTick(0, 4, 4);
    EXPECT_EQ(recorder.tickOffset, 0) << "the clock moving forward out of the pre-roll is no loop";
    recorder.finalize();
    EXPECT_TRUE(notesOfFile(recorder.midiFile).empty());
}

TEST(MidiFileRecorder, closesEveryNoteStillSoundingAtTheEnd)
{
    // Equal numbers of note-ons and note-offs, yet note 60 is still sounding: the stray
    // note-off of note 72 must not hide it.
    Performance p;
    // Note 60 is expected to end at 300, the last played tick, while 64 keeps its own release at
    // 40.
    p.noteOnOnly(1, 60, 10).note(1, 64, 20, 40).noteOffOnly(1, 72, 50);
    EXPECT_EQ(record(p, 300, false), (std::vector<Note>{{1, 60, 10, 300}, {1, 64, 20, 40}}));

    // Closed at the end before the bar trimming moves the note-off back to the cut.
    Performance held;
    held.noteOnOnly(1, 60, 1100);
    // The end at 1192 is 40 ticks past the bar line at 1152, so the held note is expected to end
    // at 1151, one tick before the cut.
    EXPECT_EQ(record(held, 1192, true), (std::vector<Note>{{1, 60, 1100, 1151}}));

    // A note stamped for the tick after the last one ends where it starts, and is dropped.
    MidiFileRecorder recorder;
    recorder.startRecording(false);
    recorder.advanceToTick(200, 4, 4);
    recorder.addNoteOn(0x90, 60, 100, -1.0);
    recorder.finalize();
    EXPECT_TRUE(notesOfFile(recorder.midiFile).empty());
    // finalize returns the pitch count to 0 even though no note reaches the file.
    EXPECT_EQ(recorder.noteCounts[60].load(), 0);
}

TEST(MidiFileRecorder, writesOneNoteOffForEachNoteOnWhateverTheEngineEnds)
{
    // The events of the file in order, per track: "+" note-on, "-" note-off, with tick and note.
    const auto eventsOf = [](const juce::MidiFile& file)
    {
        // Builds text such as "+60@0 -60@96" across the tracks in order, so the test sees event
        // order within a tick, which the Note comparison hides.
        juce::String text;
        for (int t = 0; t < file.getNumTracks(); ++t)
            for (auto* holder : *file.getTrack(t))
                if (holder->message.isNoteOnOrOff())
                    text << (holder->message.isNoteOn() ? "+" : "-") << holder->message.getNoteNumber() << "@"
                         << (int) holder->message.getTimeStamp() << " ";
        return text.trim();
    };
    struct Case
    {
        const char* what;
        Performance performance;
        const char* file;
    };
    // The expected files follow a per-pitch, per-channel count. A release while the count is 0 is
    // ignored. A strike on a later tick while the pitch sounds writes a note-off and a new note-on
    // there. The note ends only when the last voice lets go.
    const std::vector<Case> cases{
        {"a note-off before any note-on", Performance().noteOffOnly(1, 62, 0).note(1, 62, 0, 96), "+62@0 -62@96"},
        {"a note-off of a pitch that never sounded", Performance().note(1, 60, 0, 96).noteOffOnly(1, 64, 48),
         "+60@0 -60@96"},
        // A pitch sounds while any voice holds it; the second voice strikes it again.
        {"two voices on one pitch, the second ending last", Performance().note(1, 60, 0, 96).note(1, 60, 48, 192),
         "+60@0 -60@48 +60@48 -60@192"},
        {"two voices on one pitch, the first ending last", Performance().note(1, 60, 0, 192).note(1, 60, 48, 96),
         "+60@0 -60@48 +60@48 -60@192"},
        {"two voices striking one pitch together", Performance().note(1, 60, 0, 96).note(1, 60, 0, 48), "+60@0 -60@96"},
        {"one pitch on two channels stays two notes", Performance().note(1, 60, 0, 96).note(2, 60, 48, 192),
         "+60@0 -60@96 +60@48 -60@192"},
    };
    for (const auto& c : cases)
    {
        MidiFileRecorder recorder;
        recorder.startRecording(false);
        c.performance.playInto(recorder, 300);
        recorder.finalize();
        int format = 0;
        EXPECT_EQ(eventsOf(roundTrip(recorder.midiFile, format)), c.file) << c.what;
    }
}

TEST(MidiFileRecorder, keepsNoteNumbersChannelsAndVelocitiesInRange)
{
    MidiFileRecorder recorder;
    recorder.startRecording(false);
    recorder.advanceToTick(0, 4, 4);
    // 0xB4 is not a note-on status, yet its low nibble still selects channel 5; note 200 is masked
    // to 72, and velocity 300 is written as 127.
    recorder.addNoteOn(0xB4, 200, 300, 0.0); // wrong status kind, note and velocity out of range
    // -1 masked with 0x7F becomes 127, as the second assertion below checks.
    recorder.addNoteOn(0x90, -1, 100, 0.0);
    EXPECT_EQ(recorder.noteCounts[200 & 0x7F].load(), 1);
    EXPECT_EQ(recorder.noteCounts[127].load(), 1);
    recorder.addNoteOff(1, 5, 0.0); // never sounded
    EXPECT_EQ(recorder.noteCounts[5].load(), 0) << "counts never go below 0";
    recorder.addNoteOn(0x90, 40, 100, 0.0);
    // 0x9F carries channel 16.
    recorder.addNoteOn(0x9F, 41, 100, 0.0);
    recorder.advanceToTick(10, 4, 4);
    recorder.addNoteOff(0, 40, 0.0);  // channel 0 or less is channel 1
    recorder.addNoteOff(99, 41, 0.0); // above 16 is channel 16
    // Note-offs are masked the same way: 200 closes 72 on channel 5, and -1 closes 127 on channel
    // 1.
    recorder.addNoteOff(5, 200, 0.0);
    recorder.addNoteOff(1, -1, 0.0);
    recorder.finalize();

    std::vector<int> velocities;
    // The sequence still holds the recorded events after finalize; the first note-on is the one
    // sent with 0xB4.
    for (auto* holder : recorder.sequence)
        if (holder->message.isNoteOn())
            velocities.push_back(holder->message.getVelocity());
    EXPECT_EQ(velocities, (std::vector<int>{127, 100, 100, 100}));
    EXPECT_EQ(notesOfFile(recorder.midiFile),
              (std::vector<Note>{{1, 40, 0, 10}, {1, 127, 0, 10}, {5, 72, 0, 10}, {16, 41, 0, 10}}));
}

TEST(MidiFileRecorder, startsCleanAfterAnAbandonedRecording)
{
    MidiFileRecorder recorder;
    // Fields set before startRecording that the reset has to keep.
    recorder.trackName = "Kept";
    recorder.temporaryFiles.add("/nonexistent/file.mid");
    recorder.startRecording(true);
    Performance abandoned;
    abandoned.noteOnOnly(1, 50, 10).note(2, 52, 20, 30).noteOnOnly(1, 53, 40);
    abandoned.playInto(recorder, 700);
    // Leftovers from the abandoned take: a 3/4 signature, an extra pitch-bend, a start correction,
    // and a tick offset from jumping back from 700 to 0.
    recorder.takeTimeSignature(3, 4);
    recorder.sequence.addEvent(juce::MidiMessage(0xE0, 0, 0x40, 5.0));
    recorder.startCorrection = -2.0;
    recorder.advanceToTick(0, 3, 4); // loops: the offset grows

    // Restarting without finalize clears all of that, along with held notes 50 and 53 and their
    // counts, while trackName and temporaryFiles stay.
    recorder.startRecording(true);
    EXPECT_EQ(recorder.tickOffset, 0);
    EXPECT_EQ(recorder.lastTick, 0);
    EXPECT_EQ(recorder.startCorrection, 0.0);
    EXPECT_EQ(recorder.timeSignatureNumerator, 4);
    EXPECT_EQ(recorder.noteCounts[50].load(), 0);
    EXPECT_EQ(recorder.sequence.getNumEvents(), 0);
    EXPECT_EQ(recorder.trackName, "Kept");
    EXPECT_EQ(recorder.temporaryFiles.size(), 1);

    Performance fresh;
    fresh.note(1, 60, 0, 90);
    fresh.playInto(recorder, 100);
    recorder.finalize();
    EXPECT_EQ(notesOfFile(recorder.midiFile), (std::vector<Note>{{1, 60, 0, 90}}));
    EXPECT_EQ(recorder.midiFile.getNumTracks(), 1);
    // Three events mean nothing from the abandoned take, the pitch-bend included, reached the new
    // file.
    EXPECT_EQ(recorder.midiFile.getTrack(0)->getNumEvents(), 3) << "note-on, note-off, track name";
}

TEST(MidiFileRecorder, announcesResetNotesAndFinalizeAndFinalizesOnce)
{
    MidiFileRecorder recorder;
    // Captures what the recorder posts, so the test can count the messages by name after pumping.
    testing_support::MessageRecorder messages(recorder);

    recorder.startRecording(false);
    // startRecording posts one "midiFileRecorderReset", which is delivered only once the message
    // loop is pumped.
    EXPECT_TRUE(testing_support::pumpMessagesUntil([&] { return messages.count("midiFileRecorderReset") == 1; }));
    EXPECT_FALSE(recorder.finalized);

    recorder.advanceToTick(0, 4, 4);
    recorder.addNoteOn(0x90, 60, 100, 0.0);
    // Each note-on and note-off is expected to post a "noteChange".
    EXPECT_TRUE(testing_support::pumpMessagesUntil([&] { return messages.count("noteChange") == 1; }));
    recorder.advanceToTick(50, 4, 4);
    recorder.addNoteOff(1, 60, 0.0);
    EXPECT_TRUE(testing_support::pumpMessagesUntil([&] { return messages.count("noteChange") == 2; }));

    recorder.finalize();
    EXPECT_TRUE(recorder.finalized);
    EXPECT_FALSE(recorder.recording);
    const auto eventsAfterFirst = recorder.midiFile.getTrack(0)->getNumEvents();
    // A second finalize leaves the track's events unchanged and posts no second message, which the
    // last pump confirms.
    recorder.finalize();
    EXPECT_EQ(recorder.midiFile.getTrack(0)->getNumEvents(), eventsAfterFirst);
    EXPECT_TRUE(testing_support::pumpMessagesUntil([&] { return messages.count("midiFileRecorderFinalize") == 1; }));
    testing_support::pumpPendingMessages();
    EXPECT_EQ(messages.count("midiFileRecorderFinalize"), 1);
    EXPECT_EQ(messages.count("midiFileRecorderReset"), 1);
}

TEST(MidiFileRecorder, recordingAllocatesNothingOnceStarted)
{
    MidiFileRecorder recorder;
    recorder.startRecording(true);
    recorder.advanceToTick(0, 4, 4);
    recorder.addNoteOn(0x90, 60, 100, 0.0); // first message post may set up the queue
    recorder.addNoteOff(1, 60, 0.0);

    // Small blocks come from the heap, large ones are mapped separately: count both.
    const auto allocatedBytes = [] { return mallinfo2().uordblks + mallinfo2().hblkhd; };
    // Measured after the warm-up note, so one-time setup is not counted; any storage kept from the
    // loop would raise the total.
    const auto before = allocatedBytes();
    // 3999 ticks, each with a note-on on channel 2 and a note-off on channel 2 stamped one tick
    // back.
    for (juce::int64 tick = 1; tick < 4000; ++tick)
    {
        recorder.advanceToTick(tick, 4, 4);
        recorder.addNoteOn(0x91, (int) (tick % 100), 90, 0.0);
        recorder.addNoteOff(2, (int) ((tick + 50) % 100), 1.0);
    }
    EXPECT_EQ(allocatedBytes(), before);

    recorder.finalize();
    EXPECT_GT(recorder.sequence.getNumEvents(), 7000);
}

TEST(MidiFileRecorder, dropsEventsBeyondItsCapacityButStillClosesNotes)
{
    MidiFileRecorder recorder;
    recorder.startRecording(false);
    juce::int64 tick = 0;
    // Stores maxRecordedEvents / 2 - 1 pairs of 3-tick notes four ticks apart, leaving room for
    // the two note-ons below, as the count for 61 confirms.
    for (int i = 0; i < MidiFileRecorder::maxRecordedEvents / 2 - 1; ++i, tick += 4)
    {
        recorder.advanceToTick(tick, 4, 4);
        recorder.addNoteOn(0x90, 10, 100, 0.0);
        recorder.advanceToTick(tick + 3, 4, 4);
        recorder.addNoteOff(1, 10, 0.0);
    }
    recorder.advanceToTick(tick, 4, 4);
    recorder.addNoteOn(0x90, 60, 100, 0.0);
    recorder.addNoteOn(0x90, 61, 100, 0.0); // the last event that fits
    EXPECT_EQ(recorder.noteCounts[61].load(), 1);
    recorder.advanceToTick(tick + 40, 4, 4);
    // With the store full, this note-off is dropped and note 62 is not counted; finalize still
    // closes 60 and 61 at the last tick, tick + 40.
    recorder.addNoteOff(1, 60, 0.0); // no room left
    recorder.addNoteOn(0x90, 62, 100, 0.0);
    EXPECT_EQ(recorder.noteCounts[62].load(), 0);
    recorder.finalize();

    std::vector<Note> last;
    // The many note-10 notes are left out, so only the last two are compared.
    for (auto& n : notesOfFile(recorder.midiFile))
        if (n.note != 10)
            last.push_back(n);
    EXPECT_EQ(last, (std::vector<Note>{{1, 60, (double) tick, tick + 40.0}, {1, 61, (double) tick, tick + 40.0}}));
}

TEST(MidiFileRecorder, deletesItsTemporaryFilesOnlyInsideTheTemporaryFolder)
{
    const auto tempRoot = juce::File::getSpecialLocation(juce::File::tempDirectory);
    // One file sits inside the temp folder. The other sits in a sibling folder whose path begins
    // with the temp folder's path text but is not inside it.
    const auto inside = tempRoot.getChildFile("midi-1a2b.mid");
    const auto outsideFolder = tempRoot.getSiblingFile(tempRoot.getFileName() + "-outside");
    ASSERT_TRUE(outsideFolder.createDirectory());
    const auto outside = outsideFolder.getChildFile("keep.mid");
    ASSERT_TRUE(inside.replaceWithText("x"));
    ASSERT_TRUE(outside.replaceWithText("x"));

    {
        // The recorder is destroyed at the closing brace, which is when the listed files are
        // handled; the list also holds an empty path, a relative path and a missing file.
        MidiFileRecorder recorder;
        for (auto& path : {inside.getFullPathName(), outside.getFullPathName(), juce::String(),
                           juce::String("relative.mid"), tempRoot.getChildFile("gone.mid").getFullPathName()})
            recorder.temporaryFiles.add(path);
    }
    EXPECT_FALSE(inside.exists());
    EXPECT_TRUE(outside.exists());
    // Removes the sibling folder the test made, since the recorder is expected to leave it alone.
    outsideFolder.deleteRecursively();
}

TEST(MidiFileRecorder, aLiveRecordingHandedOverBuildsTheSameFileOnTheMessageThread)
{
    // A live engine on another thread hands its recording over; the message thread builds the
    // file. Every cleaning step must come out as when the recording thread builds it itself.
    Performance trimmed;
    // Covers each cleaning step. Note 67 lasts one tick and is dropped. Note 62's release at 385
    // snaps to 384. Note 64 on channel 2 is held from 1100 and ends at 1151 once the recording
    // stops at 1192.
    trimmed.note(1, 60, 0, 100).noteOnOnly(2, 64, 1100).note(1, 67, 200, 201).note(1, 62, 300, 385);
    Performance open;
    // A held note, a lone note-off and channels 1 and 3, played without host following.
    open.noteOnOnly(1, 60, 10).note(3, 64, 20, 40).noteOffOnly(1, 72, 50);
    const struct
    {
        const char* name;
        const Performance* performance;
        juce::int64 endTick;
        bool followHost;
    } cases[] = {{"trimmed to the bar, short note, snapped note-off", &trimmed, 1192, true},
                 {"open notes closed at the end, several channels", &open, 300, false}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        MidiFileRecorder builtInPlace;
        builtInPlace.startRecording(c.followHost);
        c.performance->playInto(builtInPlace, c.endTick);
        builtInPlace.finalize();

        MidiFileRecorder recorder;
        // Builds an earlier file first, so the test can check that the live thread leaves it in
        // place.
        recorder.startRecording(false);
        Performance earlier;
        earlier.note(1, 40, 0, 10);
        earlier.playInto(recorder, 20);
        recorder.finalize(); // a file from before, which the live start must empty

        // The live start, the playing and finishLiveRecording all run on the other thread; the
        // file is built later on the message thread.
        std::thread live(
            [&]
            {
                recorder.startLiveRecording(c.followHost);
                c.performance->playInto(recorder, c.endTick);
                recorder.finishLiveRecording();
            });
        live.join();
        // After the hand-over the recorder is not recording, every pitch count is back to 0, and
        // midiFile still holds the earlier file.
        EXPECT_FALSE(recorder.recording.load());
        EXPECT_EQ(notesOfFile(recorder.midiFile), (std::vector<Note>{{1, 40, 0, 10}}))
            << "the message thread's file is untouched until it takes the recording over";
        for (int note = 0; note < MidiFileRecorder::numNoteNumbers; ++note)
            EXPECT_EQ(recorder.noteCounts[(size_t) note].load(), 0) << note;

        // Pumping lets the message thread take the recording over; both builds must then match
        // note for note and name for name.
        EXPECT_TRUE(testing_support::pumpMessagesUntil([&] { return recorder.finalized.load(); }));
        EXPECT_EQ(notesOfFile(recorder.midiFile), notesOfFile(builtInPlace.midiFile));
        EXPECT_EQ(trackNames(recorder.midiFile), trackNames(builtInPlace.midiFile));
    }
}

TEST(MidiFileRecorder, aLiveStartEmptiesTheFileOnTheMessageThreadAndANewHandOverReplacesAWaitingOne)
{
    MidiFileRecorder recorder;
    recorder.startRecording(false);
    Performance earlier;
    earlier.note(1, 40, 0, 10);
    earlier.playInto(recorder, 20);
    recorder.finalize();
    // A path to watch: it stays until the message thread takes a recording over, then it is
    // cleared.
    recorder.lastFile = "/tmp/earlier.mid";

    Performance first;
    first.note(1, 50, 0, 30);
    Performance second;
    second.note(1, 55, 0, 40);
    std::thread live(
        [&]
        {
            recorder.startLiveRecording(false);
            first.playInto(recorder, 50);
            recorder.finishLiveRecording();
            recorder.startLiveRecording(false);
            second.playInto(recorder, 60);
            recorder.finishLiveRecording(); // the first one was not taken over yet
        });
    live.join();
    EXPECT_EQ(recorder.lastFile, "/tmp/earlier.mid");
    // Called directly instead of pumping; the file ends up holding only the second recording, note
    // 55.
    recorder.takeOverFinishedRecordings();
    EXPECT_EQ(recorder.lastFile, "");
    EXPECT_TRUE(recorder.finalized.load());
    EXPECT_EQ(notesOfFile(recorder.midiFile), (std::vector<Note>{{1, 55, 0, 40}}));

    // Nothing more to take over: the file stays.
    recorder.takeOverFinishedRecordings();
    EXPECT_EQ(notesOfFile(recorder.midiFile), (std::vector<Note>{{1, 55, 0, 40}}));
}

TEST(MidiFileRecorder, aLiveRecordingThatEndsWhileThePreviousOneIsBuiltIsBuiltNext)
{
    // The message thread builds a long recording; meanwhile the live thread ends a short one,
    // which must not be lost: the file ends up holding it.
    Performance longOne;
    // 8000 notes over 16 channels and 100 pitches, starting at ticks 0, 10, 20, 30 and 40, 1600
    // per tick, with no channel and pitch pair repeated within a tick; each lasts 5 ticks.
    for (int i = 0; i < 8000; ++i)
    {
        const juce::int64 on = (i / 1600) * 10;
        longOne.note(1 + i % 16, 20 + (i / 16) % 100, on, on + 5);
    }
    Performance shortOne;
    shortOne.note(1, 77, 0, 30);

    MidiFileRecorder recorder;
    std::atomic<bool> longOneEnded{false};
    std::atomic<bool> building{false};
    std::thread live(
        [&]
        {
            recorder.startLiveRecording(false);
            longOne.playInto(recorder, 60);
            recorder.finishLiveRecording();
            longOneEnded = true;
            // Waits until this thread is about to build the long recording, then sleeps briefly so
            // the short recording is likely to end while that build runs.
            while (!building.load())
                std::this_thread::yield();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            recorder.startLiveRecording(false);
            shortOne.playInto(recorder, 40);
            recorder.finishLiveRecording();
        });
    while (!longOneEnded.load())
        std::this_thread::yield();
    building = true;
    // Builds the long recording here while the live thread records the short one.
    recorder.takeOverFinishedRecordings(); // builds the long one, which takes a while
    live.join();

    const std::vector<Note> expected{{1, 77, 0, 30}};
    // The short recording arrives through the message loop afterwards; the test pumps until the
    // file holds exactly note 77.
    EXPECT_TRUE(testing_support::pumpMessagesUntil([&] { return notesOfFile(recorder.midiFile) == expected; }))
        << notesOfFile(recorder.midiFile).size() << " notes in the file";
}
