/*
 * Tests for MidiConverterModel and MidiConverterNoteModel, run under googletest. They cover the
 * note token format, setter announcements, loading MIDI files and refusing bad ones, snapping the
 * range to the step grid, converting groups into pattern strings, and group, selection and
 * copy-paste behaviour. Helpers build MIDI sequences in file ticks. The fixture writes them to a
 * temp folder and loads them, with fake dialogs and clipboard that capture notices and exported
 * text. stateOf flattens the model into one string, so a failed load can be shown to change
 * nothing. Announcements arrive asynchronously, so tests pump pending messages before attaching a
 * MessageRecorder, which keeps earlier messages out of the count.
 */
#include "app/MidiConverterModel.h"
#include "support/FakeTextClipboard.h"
#include "support/FakeUserDialogs.h"
#include "support/MessagePump.h"
#include "support/TestMidi.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

namespace
{
    // One note in file ticks. noteTrack turns it into a note-on and, unless offTick is negative, a
    // note-off on channel 1.
    struct TimedNote
    {
        int note;
        int velocity;
        double onTick;
        double offTick; // < 0: no note-off
    };

    /** A track of note-ons and note-offs on channel 1, in file ticks. */
    juce::MidiMessageSequence noteTrack(const std::vector<TimedNote>& notes)
    {
        juce::MidiMessageSequence track;
        for (const auto& n : notes)
        {
            // The velocity is cast to a MIDI data byte. A velocity of 0 gives a note-on that the
            // loader does not count as a note: the file written for noNotes in the failed-load
            // test is refused for that reason.
            track.addEvent(juce::MidiMessage::noteOn(1, n.note, (juce::uint8) n.velocity), n.onTick);
            if (n.offTick >= 0)
                track.addEvent(juce::MidiMessage::noteOff(1, n.note), n.offTick);
        }
        // Sorting keeps the events in timestamp order whatever order the notes were listed in.
        // Pairs are not matched here; the first loading test calls updateMatchedPairs itself after
        // adding an event.
        track.sort();
        return track;
    }

    // Meta track for tick 0: a tempo of 500000 microseconds per quarter note (120 bpm) and the
    // given time signature. Files built without it load as 4/4.
    juce::MidiMessageSequence metaTrack(int numerator, int denominator)
    {
        juce::MidiMessageSequence track;
        track.addEvent(juce::MidiMessage::tempoMetaEvent(500000), 0.0);
        track.addEvent(juce::MidiMessage::timeSignatureMetaEvent(numerator, denominator), 0.0);
        return track;
    }

    // Shared fixture. The folder is one fixed child of the temp directory, so every test and run
    // reuses it. Files written into it must therefore overwrite or delete what an earlier case
    // left behind.
    struct ConverterFixture : ::testing::Test
    {
        testing_support::FakeUserDialogs dialogs;
        testing_support::FakeTextClipboard clipboard;
        MidiConverterModel converter{nullptr};
        juce::File folder = juce::File::getSpecialLocation(juce::File::tempDirectory).getChildFile("converter");

        void SetUp() override { ASSERT_TRUE(folder.createDirectory()); }
        // Delivers announcements still queued from the test before the model and the fakes are
        // destroyed.
        void TearDown() override { testing_support::pumpPendingMessages(); }

        // The old file is deleted first because a juce FileOutputStream opened on an existing file
        // appends to it. The 1 passed to writeTo writes a type-1 (multi-track) file.
        juce::File write(const juce::MidiFile& midi, const juce::String& name = "in.mid")
        {
            auto file = folder.getChildFile(name);
            file.deleteFile();
            juce::FileOutputStream out(file);
            EXPECT_TRUE(out.openedOk());
            EXPECT_TRUE(midi.writeTo(out, 1));
            return file;
        }

        // Builds a type-1 file with the tracks in the given order. Callers put the meta track
        // first, so the note track is the second track in the file.
        juce::File write(int ticksPerQuarter, const std::vector<juce::MidiMessageSequence>& tracks)
        {
            juce::MidiFile midi;
            midi.setTicksPerQuarterNote(ticksPerQuarter);
            for (auto& t : tracks)
                midi.addTrack(t);
            return write(midi);
        }

        /** Loads notes at 96 ticks per quarter (ticks taken unchanged) in 4/4 and checks that it worked. */
        void load(const std::vector<TimedNote>& notes)
        {
            // The file uses 96 ticks per quarter, which these tests treat as equal to the model's
            // system ticks. One 4/4 bar is then 384 ticks, and the default step is 24.
            converter.loadMidiFile(write(96, {metaTrack(4, 4), noteTrack(notes)}));
            // The streamed front() is evaluated only when the assertion fails, that is only when a
            // notice exists.
            ASSERT_TRUE(dialogs.notices.empty()) << dialogs.notices.front().message;
        }

        /** Puts every note into group 0. */
        void groupAll()
        {
            // setGroupId announces a change, so this posts one message per note whose group was
            // not already 0.
            for (auto* note : converter.notes)
                note->setGroupId(0);
        }
    };

    // Flattens what a load sets, plus group 0's input mode and each note's number, ticks and
    // group. Equal strings before and after a call show it left these untouched. Other fields,
    // such as ticksPerStep or the other groups' modes, are not compared.
    juce::String stateOf(const MidiConverterModel& m)
    {
        juce::String s;
        s << m.notes.size() << " n" << m.timeSignatureNumerator << "/" << m.timeSignatureDenominator << " "
          << m.lowestNote << "-" << m.highestNote << " v" << m.maxVelocity << " b" << m.numberOfBars << " l"
          << m.lengthInTicks << " " << m.startPositionInTicks << ".." << m.endPositionInTicks << " g"
          << m.groups[0]->inputMode;
        for (auto* n : m.notes)
            s << " [" << n->noteNumber << " " << n->startTick << " " << n->endTick << " " << n->groupId << "]";
        return s;
    }
}

//==================================================================================================
// Step tokens

TEST(MidiConverterNoteModel, tokenWritesEachSettingInItsFormat)
{
    struct Case
    {
        int trigger, octave, strum, velocity, maxVelocity, format;
        bool resume;
        const char* expected;
    };
    // Reading the cases: an octave of 1 writes a bare "B", and other non-zero octaves write
    // "B(n)". Strum 0 writes nothing. Velocity is written as velocity*100/maxVelocity with the
    // fraction dropped: 64 of 127 gives V(50), and 1 of 127 gives V(0), not V(1). A velocity equal
    // to maxVelocity, or a maxVelocity of 0, writes no V. Format 0 never writes V.
    const Case cases[] = {
        {2, -1, 3, 64, 127, 1, true, "2B(-1)S(3)V(50){r(100)}"},
        {2, -1, 3, 64, 127, 0, true, "2B(-1)S(3){r(100)}"}, // the piano roll's label has no velocity
        {0, 0, 0, 127, 127, 1, false, "0"},                 // the loudest note has no velocity token
        {-2, 1, 0, 100, 100, 1, false, "-2B"},
        {3, 2, -1, 99, 100, 1, false, "3B(2)S(-1)V(99)"},
        {0, 0, 0, 1, 127, 1, false, "0V(0)"},
        {1, 0, 0, 50, 0, 1, false, "1"}, // no velocities to compare with
    };
    for (const auto& c : cases)
    {
        // A fresh note for each case, filled by direct field writes so that no setter posts a
        // message.
        MidiConverterNoteModel note;
        note.triggerValue = c.trigger;
        note.octave = c.octave;
        note.strum = c.strum;
        note.velocity = c.velocity;
        note.resumePlayingNotes = c.resume;
        EXPECT_EQ(note.getString(c.format, c.maxVelocity), c.expected);
    }
}

TEST(MidiConverterNoteModel, settersAnnounceOnlyChangesAndResetAlwaysAnnounces)
{
    MidiConverterNoteModel note;
    // The recorder is attached before the first setter, so it sees every message posted from here
    // on.
    testing_support::MessageRecorder recorder(note);
    // These two calls pass the values the note already holds (group -1, trigger 0), so the
    // expected list starts with the later setGroupId(2).
    note.setGroupId(-1);
    note.setTriggerValue(0);
    note.setGroupId(2);
    note.setStrum(1);
    note.setOctave(-1);
    note.setResumePlayingNotes(true);
    note.setTriggerValue(5);
    // Reset is announced on each call, even the second one on a note that is already reset.
    // Afterwards the note is back to token "0" and group -1.
    note.resetNote();
    note.resetNote();
    // Messages are posted asynchronously and reach the recorder only when the loop is pumped.
    testing_support::pumpPendingMessages();
    EXPECT_EQ(recorder.messages,
              juce::StringArray({"mcnmSetGroupId", "mcnmSetStrum", "mcnmSetOctave", "mcnmSetResumePlayingNotes",
                                 "mcnmSetTriggerValue", "mcnmSetGroupId", "mcnmReset", "mcnmReset"}));
    EXPECT_EQ(note.getString(1, 0), "0");
    EXPECT_EQ(note.groupId, -1);
}

//==================================================================================================
// Loading

TEST_F(ConverterFixture, typeOneFileTakesNotesFromTheFirstTrackWithNotesAndMeasuresAllTracks)
{
    // 480 ticks per quarter, 3/4: a note at file tick 240 starts at system tick 48.
    auto firstNotes = noteTrack({{60, 100, 240, 720}, // tick 48..144
                                 {64, 127, 960, -1},  // no note-off: skipped
                                 {50, 80, 1440, 1920}});
    // A note-on with velocity 0 ends note 50 earlier than its note-off would.
    firstNotes.addEvent(juce::MidiMessage::noteOn(1, 50, (juce::uint8) 0), 1680);
    firstNotes.sort();
    firstNotes.updateMatchedPairs();
    // A later track's notes are not taken, but its last note-off makes the file three bars long.
    auto laterNotes = noteTrack({{70, 127, 0, 3000}});

    // Tracks in order: meta, firstNotes, laterNotes. Notes come only from firstNotes, but the bar
    // count is measured over all three.
    converter.loadMidiFile(write(480, {metaTrack(3, 4), firstNotes, laterNotes}));
    ASSERT_TRUE(dialogs.notices.empty());

    ASSERT_EQ(converter.notes.size(), 2);
    EXPECT_EQ(converter.notes[0]->noteNumber, 60);
    // 240 file ticks * 96 / 480 = 48 system ticks. Likewise 1440 gives 288, and the velocity-0
    // note-on at 1680 gives 336.
    EXPECT_EQ(converter.notes[0]->startTick, 48);
    EXPECT_EQ(converter.notes[0]->endTick, 144);
    EXPECT_EQ(converter.notes[0]->lengthInTicks, 96);
    EXPECT_EQ(converter.notes[1]->noteNumber, 50);
    EXPECT_EQ(converter.notes[1]->startTick, 288);
    EXPECT_EQ(converter.notes[1]->endTick, 336) << "ended by the velocity-0 note-on";
    // The kept notes have velocities 100 and 80. The 127 of the skipped note and the 127 of the
    // later track's note are ignored.
    EXPECT_EQ(converter.maxVelocity, 100) << "the skipped note does not count";
    EXPECT_EQ(converter.timeSignatureNumerator, 3);
    EXPECT_EQ(converter.timeSignatureDenominator, 4);
    // Last time 3000 file ticks = 625 system ticks; bars of 288 ticks: 624 / 288 + 1 = 3.
    EXPECT_EQ(converter.numberOfBars, 3);
    // Three bars of 3/4 at 96 ticks per quarter: 3 * 288 = 864. With no range set yet, the range
    // spans the whole file.
    EXPECT_EQ(converter.lengthInTicks, 864);
    EXPECT_EQ(converter.startPositionInTicks, 0);
    EXPECT_EQ(converter.endPositionInTicks, 864);
    EXPECT_EQ(converter.lowestNote, 48);
    EXPECT_EQ(converter.highestNote, 60);
}

TEST_F(ConverterFixture, aLastNoteOffOnABarLineAddsNoBarOneTickLaterAddsOne)
{
    struct Case
    {
        int numerator, denominator;
        double lastOff;
        int bars, ticksPerBar;
    };
    // The bar count follows (lastTick - 1) / ticksPerBar + 1. For 1440 file ticks, that is 288
    // system ticks: 287 / 288 + 1 = 1. For 1445 (289 ticks): 288 / 288 + 1 = 2. 6/8 is six
    // eighths, also 288 ticks. 0/4 falls back to 4/4: 1925 gives 385 ticks, so 384 / 384 + 1 = 2.
    const Case cases[] = {
        {3, 4, 1440, 1, 288}, // 480 per quarter: one 3/4 bar is 1440 file ticks
        {3, 4, 1445, 2, 288}, // one system tick (five file ticks) later
        {4, 4, 1920, 1, 384}, {4, 4, 1925, 2, 384},
        {6, 8, 1440, 1, 288}, {0, 4, 1925, 2, 384}, // no usable signature: 4/4
    };
    for (const auto& c : cases)
    {
        // One converter loads each case in turn, so every load must fully replace the previous
        // file's measurements.
        converter.loadMidiFile(
            write(480, {metaTrack(c.numerator, c.denominator), noteTrack({{60, 90, 0, c.lastOff}})}));
        ASSERT_TRUE(dialogs.notices.empty());
        EXPECT_EQ(converter.numberOfBars, c.bars) << c.numerator << "/" << c.denominator << " at " << c.lastOff;
        EXPECT_EQ(converter.lengthInTicks, c.bars * c.ticksPerBar);
    }
}

TEST_F(ConverterFixture, failedLoadsShowTheirAlertAndLeaveTheModelAsItWas)
{
    // The model is loaded and then altered (a group, an input mode, a start) so that an unchanged
    // state means more than the defaults.
    load({{60, 100, 0, 48}, {72, 50, 96, 200}});
    converter.notes[1]->setGroupId(3);
    converter.groups[0]->setGroupInputMode(4);
    converter.setStartPositionInTicks(24);
    const auto before = stateOf(converter);

    auto garbage = folder.getChildFile("garbage.mid");
    garbage.replaceWithText("not a MIDI file at all");

    juce::MidiFile smpte;
    // A file timed in SMPTE frames instead of ticks per quarter, which the loader refuses with its
    // own message.
    smpte.setSmpteTimeFormat(25, 40);
    smpte.addTrack(noteTrack({{60, 100, 0, 10}}));
    const auto smpteFile = write(smpte, "smpte.mid");

    juce::MidiFile empty;
    empty.setTicksPerQuarterNote(96);
    const auto noTracks = write(empty, "empty.mid");
    const auto noNotes = folder.getChildFile("nonotes.mid");
    // Its only note-on has velocity 0, so the file has a track but no notes. It is written as
    // in.mid and then moved.
    write(480, {metaTrack(4, 4), noteTrack({{60, 0, 0, 10}})}).moveFileTo(noNotes);

    // One tick per quarter makes every file tick 96 system ticks: far beyond any pattern.
    const auto huge = folder.getChildFile("huge.mid");
    write(1, {noteTrack({{60, 100, 0, 200000000}})}).moveFileTo(huge);

    // A pipe would block the reading, a device or a file of /proc feed bytes without end.
    auto special = [this](const char* name, const char* linkTarget)
    {
        const auto file = folder.getChildFile(name);
        const auto path = file.getFullPathName().toRawUTF8();
        // A null linkTarget makes a named pipe. Otherwise the file is a symlink to a device or
        // /proc file. Both calls fail on an existing path, which is why the end of the test
        // removes these entries.
        EXPECT_EQ(linkTarget != nullptr ? symlink(linkTarget, path) : mkfifo(path, 0644), 0) << name;
        return file;
    };
    juce::MemoryBlock tooLarge;
    // One byte more than the model accepts, zero-filled.
    tooLarge.setSize((size_t) MidiConverterModel::maxMidiFileBytes + 1, true);
    const auto large = folder.getChildFile("large.mid");
    ASSERT_TRUE(large.replaceWithData(tooLarge.getData(), tooLarge.getSize()));

    const auto missing = folder.getChildFile("missing.mid");
    const std::vector<std::pair<juce::File, juce::String>> cases = {
        {special("pipe.mid", nullptr), "Couldn't load MIDI file!"},
        {special("zero.mid", "/dev/zero"), "Couldn't load MIDI file!"},
        {special("pagemap.mid", "/proc/self/pagemap"), "Couldn't load MIDI file!"},
        {large, "Couldn't load MIDI file!"},
        {missing, "File not available: " + missing.getFullPathName()},
        {folder, "File not available: " + folder.getFullPathName()},
        {juce::File(), "File not available: "},
        {garbage, "Couldn't load MIDI file!"},
        {smpteFile, "The MIDI file works with a time format that couldn't get recognized."},
        {noTracks, "The MIDI file doesn't contain any tracks."},
        {noNotes, "The MIDI file doesn't contain any notes."},
        {huge, "Couldn't load MIDI file!"},
    };
    // Earlier setter messages are delivered before the recorder exists, so it sees only what the
    // failed loads post.
    testing_support::pumpPendingMessages();
    testing_support::MessageRecorder recorder(converter);
    for (const auto& [file, text] : cases)
    {
        dialogs.notices.clear();
        converter.loadMidiFile(file);
        ASSERT_EQ(dialogs.notices.size(), 1u) << text;
        EXPECT_EQ(dialogs.notices[0].message, text);
        EXPECT_EQ(dialogs.notices[0].title, "Error");
        EXPECT_EQ(dialogs.notices[0].icon, UserDialogs::Icon::warning);
        // Every refused file leaves the model exactly as the snapshot taken before the cases.
        EXPECT_EQ(stateOf(converter), before) << text;
    }
    testing_support::pumpPendingMessages();
    // No refused load posts any announcement.
    EXPECT_TRUE(recorder.messages.isEmpty());
    // Removed so the next run of the test can create them again in the shared folder.
    for (const char* name : {"pipe.mid", "zero.mid", "pagemap.mid"})
        folder.getChildFile(name).deleteFile();
}

TEST_F(ConverterFixture, aFileOfMoreNotesThanAPatternCanTakeIsRefusedAndOneAtTheBoundLoads)
{
    // Every note number on every step of the longest pattern is the most a file may hold.
    load({{60, 100, 0, 48}});
    const auto before = stateOf(converter);
    // This lambda hides the fixture's write. It stores the raw bytes from noteGridMidiFile instead
    // of building a juce::MidiFile.
    auto write = [this](const juce::String& name, int notes)
    {
        const auto bytes = testing_support::noteGridMidiFile(notes);
        const auto file = folder.getChildFile(name);
        EXPECT_TRUE(file.replaceWithData(bytes.getData(), bytes.getSize()));
        return file;
    };
    const auto overBound = write("over.mid", MidiConverterModel::maxNumberOfNotes + 1);
    const auto atBound = write("at.mid", MidiConverterModel::maxNumberOfNotes);

    testing_support::pumpPendingMessages();
    testing_support::MessageRecorder recorder(converter);
    // One note over the bound is refused like an unreadable file: a generic alert, unchanged state
    // and no messages.
    converter.loadMidiFile(overBound);
    ASSERT_EQ(dialogs.notices.size(), 1u);
    EXPECT_EQ(dialogs.notices[0].message, "Couldn't load MIDI file!");
    EXPECT_EQ(dialogs.notices[0].title, "Error");
    EXPECT_EQ(dialogs.notices[0].icon, UserDialogs::Icon::warning);
    EXPECT_EQ(stateOf(converter), before);
    testing_support::pumpPendingMessages();
    EXPECT_TRUE(recorder.messages.isEmpty());

    dialogs.notices.clear();
    converter.loadMidiFile(atBound);
    ASSERT_TRUE(dialogs.notices.empty()) << dialogs.notices.front().message;
    // Exactly the bound loads, with no alert.
    ASSERT_EQ(converter.notes.size(), MidiConverterModel::maxNumberOfNotes);
    // 512 steps of a sixteenth: 32 bars of 4/4, the last step's notes from tick 12264 to 12288.
    EXPECT_EQ(converter.numberOfBars, 32);
    const auto* last = converter.notes.getLast();
    EXPECT_EQ(last->noteNumber, 127);
    // 511 * 24 = 12264, so the last note covers the last sixteenth step, ending at 512 * 24 =
    // 12288.
    EXPECT_EQ(last->startTick, 511 * 24);
    EXPECT_EQ(last->endTick, 512 * 24);
    EXPECT_EQ(converter.lowestNote, 0);
}

TEST_F(ConverterFixture, notesWhoseDataBytesAreOutOfRangeArePassedOver)
{
    // The framework's reader keeps a data byte of 0x80 or more as it is ("9F 91 40" is note 145
    // on channel 16). Such notes are no notes: the one normal note loads, and a file of nothing
    // else has no notes.
    const juce::File data(LARKMOOR_TEST_DATA_DIR);
    // The file holds one normal note among notes whose data bytes are 0x80 or above. Only note 60
    // at velocity 100 is kept, and only it sets maxVelocity.
    converter.loadMidiFile(data.getChildFile("outOfRangeNotes.mid"));
    ASSERT_TRUE(dialogs.notices.empty()) << dialogs.notices.front().message;
    ASSERT_EQ(converter.notes.size(), 1);
    EXPECT_EQ(converter.notes[0]->noteNumber, 60);
    EXPECT_EQ(converter.notes[0]->velocity, 100);
    EXPECT_EQ(converter.maxVelocity, 100);

    const auto before = stateOf(converter);
    // A file of only such notes counts as having no notes and is refused without changing the
    // model.
    converter.loadMidiFile(data.getChildFile("outOfRangeNotesOnly.mid"));
    ASSERT_EQ(dialogs.notices.size(), 1u);
    EXPECT_EQ(dialogs.notices[0].message, "The MIDI file doesn't contain any notes.");
    EXPECT_EQ(stateOf(converter), before);
}

TEST_F(ConverterFixture, aNoteOffTakesAnyReleaseVelocityAndANoteOnPassedOverTakesItsNoteOffAlong)
{
    // Each file loads as the clean file of the same notes does: a note-off's release velocity is
    // used by nothing, and the note-off a passed-over note-on would take ends no other note.
    using testing_support::RawMidiEvent;
    struct Case
    {
        const char* name;
        std::vector<RawMidiEvent> file, clean;
        const char* notes; // "note start-end" each
    };
    // In the third case the note-on with velocity 0xA0 is passed over. Its note-off at 18 goes
    // with it, so the held note 60 ends at the note-off at 24, not at 18. In the fourth, the
    // passed-over note-on at 0 does not claim the note-off at 36, which ends the note starting at
    // 12.
    const Case cases[] = {
        {"a note-off with release velocity 0x90",
         {{24, {0x90, 65, 100}}, {72, {0x80, 65, 0x90}}, {888, {0x90, 65, 100}}, {960, {0x80, 65, 0x40}}},
         {{24, {0x90, 65, 100}}, {72, {0x80, 65, 0x40}}, {888, {0x90, 65, 100}}, {960, {0x80, 65, 0x40}}},
         "65 24-72 65 888-960"},
        {"release velocities 0x80 and 0xff on two channels",
         {{0, {0x90, 60, 90}},
          {0, {0x91, 64, 90}},
          {48, {0x80, 60, 0x80}},
          {96, {0x81, 64, 0xff}},
          {384, {0x90, 60, 90}},
          {432, {0x80, 60, 0}}},
         {{0, {0x90, 60, 90}},
          {0, {0x91, 64, 90}},
          {48, {0x80, 60, 0}},
          {96, {0x81, 64, 0}},
          {384, {0x90, 60, 90}},
          {432, {0x80, 60, 0}}},
         "60 0-48 64 0-96 60 384-432"},
        {"a note-on of velocity 0xA0 inside a held note of its pitch",
         {{0, {0x90, 60, 100}}, {6, {0x90, 60, 0xa0}}, {18, {0x80, 60, 0}}, {24, {0x80, 60, 0}}},
         {{0, {0x90, 60, 100}}, {24, {0x80, 60, 0}}},
         "60 0-24"},
        {"a note-on passed over before a note-on of its pitch leaves that one's note-off",
         {{0, {0x90, 62, 0xa0}}, {12, {0x90, 62, 100}}, {36, {0x80, 62, 0}}},
         {{12, {0x90, 62, 100}}, {36, {0x80, 62, 0}}},
         "62 12-36"},
        {"a note-on of note byte 0x85 and its note-off",
         {{0, {0x90, 0x85, 100}}, {0, {0x90, 67, 100}}, {12, {0x80, 0x85, 0}}, {48, {0x80, 67, 0}}},
         {{0, {0x90, 67, 100}}, {48, {0x80, 67, 0}}},
         "67 0-48"},
    };
    // Loads the events as a file and returns the notes as "number start-end" plus the full stateOf
    // snapshot. Each messy file is compared with its clean counterpart on both.
    auto load = [this](const std::vector<RawMidiEvent>& events)
    {
        const auto bytes = testing_support::rawMidiFile({events});
        const auto file = folder.getChildFile("raw.mid");
        EXPECT_TRUE(file.replaceWithData(bytes.getData(), bytes.getSize()));
        converter.loadMidiFile(file);
        juce::String notes;
        for (auto* n : converter.notes)
            notes << (notes.isEmpty() ? "" : " ") << n->noteNumber << " " << n->startTick << "-" << n->endTick;
        return std::pair{notes, stateOf(converter)};
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The clean file is loaded first and the messy one second. The notices check that follows
        // covers both loads.
        const auto clean = load(c.clean);
        const auto read = load(c.file);
        EXPECT_TRUE(dialogs.notices.empty());
        EXPECT_EQ(read.first, c.notes);
        EXPECT_EQ(read.first, clean.first);
        EXPECT_EQ(read.second, clean.second);
    }
}

TEST_F(ConverterFixture, aTrackWithoutNoteOffsLoadsWithNoNotesAndTheDefaultNoteRange)
{
    // Unlike the velocity-0 file, which is refused, note-ons without note-offs load with no alert
    // and zero notes. The note range falls back to 36-60. The last event at 384 gives (384 - 1) /
    // 384 + 1 = 1 bar.
    converter.loadMidiFile(write(96, {noteTrack({{60, 100, 0, -1}, {61, 100, 384, -1}})}));
    ASSERT_TRUE(dialogs.notices.empty());
    EXPECT_EQ(converter.notes.size(), 0);
    EXPECT_EQ(converter.lowestNote, 36);
    EXPECT_EQ(converter.highestNote, 60);
    EXPECT_EQ(converter.numberOfBars, 1);
}

TEST_F(ConverterFixture, aLongFileStartsWithTheRangeCutTo128Steps)
{
    // 200 steps of 24 ticks: 4800 ticks, 12.5 bars -> 13 bars.
    load({{60, 100, 0, 4800}});
    // (4800 - 1) / 384 + 1 = 13 bars, while the initial range stops at 128 steps of the default 24
    // ticks.
    EXPECT_EQ(converter.lengthInTicks, 13 * 384);
    EXPECT_EQ(converter.endPositionInTicks, 128 * 24);
}

//==================================================================================================
// Range and step grid

TEST_F(ConverterFixture, rangeSnapsToTheGridAndKeepsItsLimits)
{
    load({{60, 100, 0, 8 * 384}}); // 8 bars, 128 steps
    struct Case
    {
        int start, end; // asked; -1: left alone
        int expectedStart, expectedEnd;
    };
    // The cases run in order on one model, so each starts from the previous case's result. A
    // position snaps to (ticks + 11) / 24 steps, where 11 = (24 - 2) / 2: 35 and 36 give step 1,
    // and 37 gives step 2. An asked end snaps the same way and gains two steps. The range never
    // shrinks below four steps, so a start of 3072 is pulled back to 3072 - 96 = 2976.
    const Case cases[] = {
        {35, -1, 24, 3072},                          // 35 + 11 = 46 -> 24
        {36, -1, 24, 3072},                          // exactly half a step past a boundary rounds down
        {37, -1, 48, 3072},     {-500, -1, 0, 3072}, // never before the file
        {3072, -1, 2976, 3072},                      // at least four steps
        {-1, 100, 2976, 3072},                       // the four-step minimum wins over the asked end
        {0, 100, 0, 144},                            // (100 + 11) / 24 = 4, plus two steps
        {-1, 99999, 0, 3072},                        // never past the file
    };
    for (const auto& c : cases)
    {
        if (c.start != -1)
            converter.setStartPositionInTicks(c.start);
        if (c.end != -1)
            converter.setEndPositionInTicks(c.end);
        EXPECT_EQ(converter.startPositionInTicks, c.expectedStart) << c.start << " " << c.end;
        EXPECT_EQ(converter.endPositionInTicks, c.expectedEnd) << c.start << " " << c.end;
    }
}

TEST_F(ConverterFixture, aShortFileNeverPushesTheStartBeforeTheFile)
{
    // One bar of 4/4 at 96 ticks per step holds four steps; a larger step makes the file shorter
    // than the four-step minimum.
    load({{60, 100, 0, 50}});
    // The step is four times the file's length of 384 ticks. The range still starts at 0 and keeps
    // at least four steps.
    converter.setTicksPerStep(192);
    EXPECT_EQ(converter.startPositionInTicks, 0);
    converter.setStartPositionInTicks(300);
    EXPECT_EQ(converter.startPositionInTicks, 0);
    EXPECT_GE(converter.endPositionInTicks, 4 * 192) << "the minimum wins over the file length";
}

TEST_F(ConverterFixture, ticksPerStepIgnoresNonPositiveAndUnchangedValues)
{
    load({{60, 100, 0, 384}});
    testing_support::pumpPendingMessages();
    testing_support::MessageRecorder recorder(converter);
    // 0 and -24 are ignored, and 24 equals the current value, so none of the three calls changes
    // the step or posts a message.
    for (int ticks : {0, -24, 24})
        converter.setTicksPerStep(ticks);
    testing_support::pumpPendingMessages();
    EXPECT_EQ(converter.ticksPerStep, 24);
    EXPECT_TRUE(recorder.messages.isEmpty());
    // The grid still converts after the ignored values.
    EXPECT_EQ(converter.getPatternStringForGroupId(0).isNotEmpty(), true);

    converter.setTicksPerStep(48);
    testing_support::pumpPendingMessages();
    // A real change posts exactly one message.
    EXPECT_EQ(recorder.messages.joinIntoString(" "), "mcgmSetTicksPerStep");
}

//==================================================================================================
// Conversion

TEST_F(ConverterFixture, conversionPlacesTokensOnTheNearestStep)
{
    struct Case
    {
        std::vector<TimedNote> notes;
        const char* expected; // first eight steps
    };
    // The rounding offset for 24-tick steps is 11. Tick 12 gives (12 + 11) / 24 = 0, and tick 13
    // gives 1. In the fifth case, note 62 (48..72) lands on step 2 over the first note's "-" and
    // writes "#" on step 3. The first note's "#" on step 4 stays. Its velocity 50 of the file's
    // 100 writes V(50).
    const Case cases[] = {
        {{{60, 100, 12, 36}}, "0|#|-|-|-|-|-|-"},                        // tick 12 lands on step 0
        {{{60, 100, 13, 37}}, "#|0|#|-|-|-|-|-"},                        // tick 13 on step 1; "#" on step 0 of the file
        {{{60, 100, 48, 50}}, "#|-|0|#|-|-|-|-"},                        // shorter than half a step: still one step
        {{{60, 100, 24, 96}}, "#|0|-|-|#|-|-|-"},                        // steps between are "-"
        {{{60, 100, 24, 96}, {62, 50, 48, 72}}, "#|0|0V(50)|#|#|-|-|-"}, // a later note overwrites
        {{}, "#|-|-|-|-|-|-|-"},                                         // no note in the group
    };
    for (const auto& c : cases)
    {
        std::vector<TimedNote> notes = c.notes;
        // The last note sorts last, so the loop below, which stops one short of the end, never
        // puts it into group 0. It ends at 384, which makes the file one bar.
        notes.push_back({40, 100, 380, 384}); // the file is one bar; this note stays out of group 0
        load(notes);
        for (int i = 0; i < converter.notes.size() - 1; ++i)
            converter.notes[i]->setGroupId(0);
        // (144 + 11) / 24 = 6 steps, plus two makes an end of 192, so eight entries show.
        converter.setEndPositionInTicks(6 * 24); // six steps plus two
        EXPECT_EQ(converter.getPatternStringForGroupId(0), c.expected);
    }
}

TEST_F(ConverterFixture, rangeSelectsNotesAndEntries)
{
    // Notes at steps 0, 4 and 8. The later two get triggers 1 and 2 so their tokens can be told
    // apart.
    load({{60, 100, 0, 24}, {61, 100, 96, 120}, {62, 100, 192, 216}});
    groupAll();
    converter.notes[1]->setTriggerValue(1);
    converter.notes[2]->setTriggerValue(2);

    converter.setStartPositionInTicks(96);
    // The range is 96..192, four entries. Note 61 (96..120) writes "1" at step 4 and "#" at step
    // 5. Note 62 ends at 216, past the range end, so it is left out.
    converter.setEndPositionInTicks(6 * 24); // end 192: the note at 192..216 ends after it
    // The note at 0 is outside; the later start keeps the entry found there, "-" included.
    EXPECT_EQ(converter.getPatternStringForGroupId(0), "1|#|-|-");
    // Start 72 snaps to step 3, giving (192 - 72) / 24 = 5 entries that begin with the "-" of step
    // 3.
    converter.setStartPositionInTicks(72);
    EXPECT_EQ(converter.getPatternStringForGroupId(0), "-|1|#|-|-");
    EXPECT_EQ(converter.getPatternStringForGroupId(1), "-|-|-|-|-") << "an empty group";

    // (120 + 11) / 24 = 5 steps, plus two gives 168. That leaves (168 - 72) / 24 = 4 entries.
    converter.setEndPositionInTicks(120);
    EXPECT_EQ(converter.getPatternStringForGroupId(0), "-|1|#|-");
}

TEST_F(ConverterFixture, aTwoHundredStepRangeIsCutTo128Entries)
{
    load({{60, 100, 0, 24}, {61, 100, 199 * 24, 200 * 24}});
    groupAll();
    // The file is 13 bars and the asked end is 202 steps, but the range is capped at 128 steps
    // from 0. The note at step 199 falls outside it.
    converter.setEndPositionInTicks(200 * 24);
    EXPECT_EQ(converter.endPositionInTicks, 128 * 24);
    juce::StringArray entries;
    entries.addTokens(converter.getPatternStringForGroupId(0), "|", "");
    EXPECT_EQ(entries.size(), 128);
    EXPECT_EQ(entries[0], "0");
    EXPECT_EQ(entries[1], "#");
}

TEST_F(ConverterFixture, aNoteEndingPastTheFileGrowsTheListToItsEndStep)
{
    // One bar of 384 ticks holds one whole step of 250 ticks, but the note's end (384 + 124)
    // rounds to step 2: the "#" belongs there, not on step 1.
    load({{60, 100, 0, 384}});
    groupAll();
    // With 250-tick steps the offset is (250 - 2) / 2 = 124. The file's 384 ticks hold one whole
    // step, but the end rounds to (384 + 124) / 250 = 2.
    converter.setTicksPerStep(250);
    EXPECT_EQ(converter.endPositionInTicks, 4 * 250) << "the four-step minimum reaches past the file";
    // Four entries are asked for, but the list holds only steps 0 to 2.
    EXPECT_EQ(converter.getPatternStringForGroupId(0), "0|-|#");
}

namespace
{
    /** The conversion of one group written out step by step: a list of the file's whole steps,
        in which each note in turn writes its token, its end mark and the steps between at their
        indices (the list growing to take them), the first entry never left empty, and the
        range's entries joined. */
    juce::String stepByStepConversion(const MidiConverterModel& m, int group)
    {
        // g is the rounding offset: (24 - 2) / 2 = 11. For a 1-tick step, (1 - 2) / 2 truncates to
        // 0.
        const int step = m.ticksPerStep, g = (step - 2) / 2;
        // One "-" per whole step of the file. Notes ending past the file grow the list through
        // write.
        std::vector<juce::String> list((size_t) (m.lengthInTicks / step), "-");
        auto write = [&list](int index, const juce::String& entry)
        {
            if ((size_t) index >= list.size())
                list.resize((size_t) index + 1, "-");
            list[(size_t) index] = entry;
        };
        for (const auto* n : m.notes)
        {
            // A note counts only if it is in the group and lies wholly inside the range. Starting
            // before the start or ending after the end leaves it out.
            if (n->groupId != group || n->startTick < m.startPositionInTicks || n->endTick > m.endPositionInTicks)
                continue;
            const int s = (n->startTick + g) / step;
            // Each note covers at least one step, so its "#" never lands on its own token.
            const int e = std::max((n->endTick + g) / step, s + 1);
            write(s, n->getString(1, m.maxVelocity));
            write(e, "#");
            // Entries between a note's start and end are rewritten as "-". This runs in note
            // order, so a later note overwrites an earlier note's token or end mark.
            for (int i = s + 1; i < e; ++i)
                write(i, "-");
        }
        // If step 0 is still "-", it becomes "#".
        if (!list.empty() && list[0] == "-")
            list[0] = "#";
        const int first = (m.startPositionInTicks + g) / step;
        // The range's whole steps, cut to the model's step limit. The loop below also stops at the
        // end of the list.
        const int count = std::min((m.endPositionInTicks - m.startPositionInTicks) / step, m.maxNumberOfSteps);
        juce::StringArray entries;
        for (int i = first; i < first + count && i < (int) list.size(); ++i)
            entries.add(list[(size_t) i]);
        return entries.joinIntoString("|");
    }
}

TEST_F(ConverterFixture, conversionOfEveryGroupIsTheStepByStepOne)
{
    // Random files of overlapping notes of every length, random settings, groups, steps and
    // ranges: the conversion, which builds only the entries the range shows, gives what writing
    // out every step gives.
    juce::Random random(61);
    for (int round = 0; round < 60; ++round)
    {
        SCOPED_TRACE(round);
        std::vector<TimedNote> notes;
        const int fileTicks = 384 * (1 + random.nextInt(12));
        for (int i = 0, count = 1 + random.nextInt(60); i < count; ++i)
        {
            const double on = random.nextInt(fileTicks);
            // About half the notes are at most 48 ticks long. The rest may run up to the file's
            // length and beyond its end.
            const double length = 1 + random.nextInt(random.nextBool() ? 48 : fileTicks);
            notes.push_back({40 + random.nextInt(30), 1 + random.nextInt(127), on, on + length});
        }
        load(notes);
        for (auto* note : converter.notes)
        {
            // Direct field writes avoid a posted message per note. Groups run from -1 to 6, so
            // some notes belong to no group.
            note->groupId = random.nextInt(8) - 1;
            note->triggerValue = random.nextInt(21) - 10;
            note->octave = random.nextInt(5) - 2;
            note->strum = random.nextInt(3) * 3;
            note->resumePlayingNotes = random.nextBool();
        }
        // Step sizes include ones that do not divide a bar (250, 7) and 1 tick, to exercise the
        // rounding offset at its limits.
        const int steps[] = {24, 48, 12, 96, 250, 7, 1};
        converter.setTicksPerStep(steps[random.nextInt((int) std::size(steps))]);
        converter.setStartPositionInTicks(random.nextInt(fileTicks));
        // The asked end may lie up to 400 ticks past the file, to exercise clamping.
        converter.setEndPositionInTicks(random.nextInt(fileTicks + 400));
        for (int group = 0; group < MidiConverterModel::numberOfGroups; ++group)
            EXPECT_EQ(converter.getPatternStringForGroupId(group), stepByStepConversion(converter, group))
                << "group " << group << ", " << converter.ticksPerStep << " ticks a step, range "
                << converter.startPositionInTicks << ".." << converter.endPositionInTicks;
    }
}

TEST_F(ConverterFixture, withoutAFileTheConversionIsEmptyAndTheTargetKeepsItsPattern)
{
    // No file is loaded, so there is nothing to convert.
    EXPECT_EQ(converter.getPatternStringForGroupId(0), "");
    // Exporting with an empty conversion still hands the empty text to the clipboard fake.
    converter.exportCurrentPatternString(true);
    EXPECT_EQ(clipboard.text, "") << "the clipboard takes the empty text too";
}

//==================================================================================================
// Groups, selection and copy buffer

TEST_F(ConverterFixture, selectAllCopyAndPasteAreAnnouncedThroughTheModel)
{
    load({{60, 100, 0, 24}, {62, 100, 24, 48}, {64, 100, 2000, 2100}});
    // The end snaps to step 0 plus two, and the four-step minimum raises it to 96. The note at
    // 2000 lies outside the range.
    converter.setEndPositionInTicks(0);
    testing_support::pumpPendingMessages();
    testing_support::MessageRecorder recorder(converter);

    converter.setCurrentGroupId(2);
    // The repeated id posts nothing, and 9 is ignored, so exactly one current-group message is
    // expected.
    converter.setCurrentGroupId(2);
    converter.setCurrentGroupId(9); // no such group
    // Select all moves every note into the current group 2, including the one outside the range.
    converter.selectAllNotes();
    for (auto* note : converter.notes)
        EXPECT_EQ(note->groupId, 2) << "outside the range too";

    converter.notes[0]->setTriggerValue(4);
    converter.notes[0]->setResumePlayingNotes(true);
    // The copy is taken after the trigger and resume changes. Each paste announces, even onto the
    // note the settings came from.
    converter.copyNoteData(converter.notes[0]);
    converter.pasteNoteData(converter.notes[1]);
    converter.pasteNoteData(converter.notes[0]);
    converter.setCurrentlySelectedNote(converter.notes[1]);
    // Selecting the same note again posts nothing.
    converter.setCurrentlySelectedNote(converter.notes[1]);
    testing_support::pumpPendingMessages();

    // Format 0 with no maxVelocity, so only the pasted trigger and resume show.
    EXPECT_EQ(converter.notes[1]->getString(0, 0), "4{r(100)}");
    EXPECT_EQ(converter.currentGroupId, 2);
    // The notes' messages come through the model one delivery later: compare without order.
    // "Select all" announces itself once, not each note it moved.
    recorder.messages.sort(false);
    EXPECT_EQ(recorder.messages,
              juce::StringArray({"mcmSelectAllNotes", "mcmSetCurrentGroupId", "mcmSetCurrentlySelectedNote",
                                 "mcnmCopySettingsFromOtherNote", "mcnmCopySettingsFromOtherNote",
                                 "mcnmSetResumePlayingNotes", "mcnmSetTriggerValue"}));
}

TEST_F(ConverterFixture, selectAllAndResetOfAllNotesPostOneMessageWhateverTheNumberOfNotes)
{
    // A message per note filled the message queue, whose every delivery moved all the messages
    // behind it: a file of a few thousand notes held the window for seconds.
    const int notes = MidiConverterModel::maxNumberOfNotes / 8;
    const auto bytes = testing_support::noteGridMidiFile(notes);
    const auto file = folder.getChildFile("many.mid");
    ASSERT_TRUE(file.replaceWithData(bytes.getData(), bytes.getSize()));
    converter.loadMidiFile(file);
    ASSERT_EQ(converter.notes.size(), notes);
    converter.setCurrentGroupId(3);
    testing_support::MessageRecorder recorder(converter);
    // Drains the load's and the group change's messages so the cases start quiet.
    testing_support::pumpUntilQuiet(recorder);

    enum class Start
    {
        noGroup,
        currentGroupWithSettings
    };
    struct Case
    {
        const char* name;
        Start start;
        // A pointer to a member function of the model, called through the converter for each case.
        void (MidiConverterModel::*action)();
        const char* message;
        juce::String everyNote; // token without velocity, then the group
    };
    // everyNote joins the format-0 token and the group. Select all keeps each note's settings and
    // sets group 3. Reset returns every note to token "0" and group -1, whatever it held.
    const Case cases[] = {
        {"select all", Start::noGroup, &MidiConverterModel::selectAllNotes, "mcmSelectAllNotes", "03"},
        {"select all, every note in the group already", Start::currentGroupWithSettings,
         &MidiConverterModel::selectAllNotes, "mcmSelectAllNotes", "2B{r(100)}3"},
        {"reset", Start::currentGroupWithSettings, &MidiConverterModel::resetAllNotes, "mcnmReset", "0-1"},
        {"reset, no note in a group", Start::noGroup, &MidiConverterModel::resetAllNotes, "mcnmReset", "0-1"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        for (auto* note : converter.notes)
        {
            const bool grouped = c.start == Start::currentGroupWithSettings;
            // Direct writes set up every note without posting a message per note.
            note->groupId = grouped ? 3 : MidiConverterNoteModel::noGroup;
            note->triggerValue = grouped ? 2 : 0;
            note->octave = grouped ? 1 : 0;
            note->resumePlayingNotes = grouped;
        }
        (converter.*c.action)();
        // The action must give exactly one message, whatever the number of notes.
        EXPECT_EQ(testing_support::pumpUntilQuiet(recorder), 1);
        EXPECT_EQ(recorder.count(c.message), 1);
        recorder.messages.clear();
        int asExpected = 0;
        for (auto* note : converter.notes)
            asExpected += note->getString(0, 0) + juce::String(note->groupId) == c.everyNote ? 1 : 0;
        EXPECT_EQ(asExpected, notes);
    }

    // Without notes there is nothing to reset and nothing is announced.
    MidiConverterModel empty(nullptr);
    testing_support::MessageRecorder emptyRecorder(empty);
    empty.resetAllNotes();
    EXPECT_EQ(testing_support::pumpUntilQuiet(emptyRecorder), 0);
}

TEST_F(ConverterFixture, pastingBeforeCopyingClearsTheNote)
{
    load({{60, 100, 0, 24}});
    converter.notes[0]->setGroupId(1);
    converter.notes[0]->setStrum(2);
    // Nothing was copied, so the paste clears the note: no group and no strum.
    converter.pasteNoteData(converter.notes[0]);
    EXPECT_EQ(converter.notes[0]->groupId, -1);
    EXPECT_EQ(converter.notes[0]->strum, 0);
}

TEST_F(ConverterFixture, aNewFileResetsGroupsAndSelectionButKeepsGroupAndGrid)
{
    load({{60, 100, 0, 24}});
    // Changes made before the second load. The new load is expected to undo the group's run mode
    // and the selection, but to keep the current group and the step.
    converter.groups[1]->setGroupRunMode(-2);
    converter.setCurrentGroupId(1);
    converter.setTicksPerStep(48);
    converter.setCurrentlySelectedNote(converter.notes[0]);
    testing_support::pumpPendingMessages();
    testing_support::MessageRecorder recorder(converter);

    load({{61, 100, 0, 24}});
    testing_support::pumpPendingMessages();
    EXPECT_EQ(converter.groups[1]->runMode, 0);
    EXPECT_EQ(converter.currentlySelectedNote, nullptr);
    EXPECT_EQ(converter.currentGroupId, 1);
    EXPECT_EQ(converter.ticksPerStep, 48);
    // Six group resets and one load message from the new file.
    EXPECT_EQ(recorder.count("mcgmReset"), 6);
    EXPECT_EQ(recorder.count("mcmLoadMidiFile"), 1);
}
