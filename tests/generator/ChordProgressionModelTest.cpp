/*
 * Tests the generator's chord-progression model. It covers cleaning a note sequence into block
 * chords on an eighth-note grid, importing standard MIDI files and refusing bad ones, and loading
 * or accepting two-part progression texts. It also covers saving and restoring host state, scale
 * suggestion for the factory progressions, and filing accepted progressions into a shared folder.
 * Small helpers build note sequences and MIDI files and turn the results into compact strings
 * (chord lists, paired event lists), so each expectation is one string comparison. Every test
 * works on the model owned by a new GeneratorFixture, with FakeUserDialogs collecting alerts and a
 * fake player recording what it is handed; broadcast messages are checked only after
 * pumpPendingMessages has run the pending queue.
 */
#include "generator/ChordProgressionModel.h"
#include "app/VersionManager.h"
#include "generator/ChordProgressionFiles.h"
#include "generator/MidiDataModel.h"
#include "persistence/LoadSave.h"
#include "support/FakeUserDialogs.h"
#include "support/MessagePump.h"
#include "support/TestMidi.h"
#include "tests/generator/GeneratorFakes.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

using namespace testing_support;

namespace
{
    // A note number with its start and end in ticks, which sequenceOf turns into a note-on and
    // note-off pair.
    struct Note
    {
        int note;
        double start, end;
    };

    // Builds note-ons of velocity 90 on the given channel. The sanitizer and the import are
    // expected to rewrite both velocity and channel, because chordsOf accepts only velocity 100 on
    // channel 1.
    juce::MidiMessageSequence sequenceOf(const std::vector<Note>& notes, int channel = 1)
    {
        juce::MidiMessageSequence sequence;
        for (const auto& n : notes)
        {
            sequence.addEvent(juce::MidiMessage::noteOn(channel, n.note, (juce::uint8) 90).withTimeStamp(n.start));
            if (n.end >= 0) // a negative end leaves the note without its note-off
                sequence.addEvent(juce::MidiMessage::noteOff(channel, n.note, (juce::uint8) 0).withTimeStamp(n.end));
        }
        // Links each note-on to its note-off through noteOffObject, which chordListOf reads;
        // without this every chord would show "none" as its stop.
        sequence.updateMatchedPairs();
        return sequence;
    }

    /** "start-stop:n1,n2" per chord (notes sharing a start), in time order, chords joined by " ";
        every note-on must have velocity 100 on channel 1. */
    juce::String chordsOf(const juce::MidiMessageSequence& sequence);

    // Walks the note-ons in sequence order and starts a new chord whenever the time stamp changes,
    // so notes form one chord only if their onsets are exactly equal and adjacent. The stop shown
    // is that of the chord's first note. For 48 and 60 both at 0–384 the result is the single item
    // "0-384:48,60".
    juce::StringArray chordListOf(const juce::MidiMessageSequence& sequence)
    {
        juce::StringArray result;
        juce::String current;
        double currentStart = -1.0;
        for (int i = 0; i < sequence.getNumEvents(); ++i)
        {
            const auto* event = sequence.getEventPointer(i);
            if (!event->message.isNoteOn())
                continue;
            // Null when pairing found no note-off for this note-on, which prints as "none".
            const auto* off = event->noteOffObject;
            const auto stop = off != nullptr ? juce::String(off->message.getTimeStamp()) : juce::String("none");
            // Any stray velocity or channel turns the whole result into one message, so the
            // comparison fails with readable text instead of a near match.
            if (event->message.getVelocity() != 100 || event->message.getChannel() != 1)
                return {"unexpected velocity or channel"};
            // An exact double comparison holds here because every time stamp in these tests is a
            // whole tick.
            if (event->message.getTimeStamp() != currentStart)
            {
                if (current.isNotEmpty())
                    result.add(current);
                currentStart = event->message.getTimeStamp();
                current = juce::String(currentStart) + "-" + stop + ":" + juce::String(event->message.getNoteNumber());
            }
            else
            {
                current << "," << event->message.getNoteNumber();
            }
        }
        // The last chord has no later onset to flush it, so it is added after the loop.
        if (current.isNotEmpty())
            result.add(current);
        return result;
    }

    juce::String chordsOf(const juce::MidiMessageSequence& sequence)
    {
        return chordListOf(sequence).joinIntoString(" ");
    }

    juce::String joined(const juce::StringArray& texts)
    {
        return texts.joinIntoString(" ");
    }

    /** Every event of `sequence` in its order, as a progression text writes it: "N60,100:0>2" for a
        note-on whose note-off is the event at index 2 ("-" without one), "n60:96" for a note-off. */
    std::vector<std::string> pairedEventsOf(const juce::MidiMessageSequence& sequence)
    {
        std::vector<std::string> result;
        for (int i = 0; i < sequence.getNumEvents(); ++i)
        {
            const auto& m = sequence.getEventPointer(i)->message;
            // Ticks are cut to int; every tick in these tests is a whole number, so nothing is
            // lost.
            const auto tick = std::to_string((int) m.getTimeStamp());
            if (m.isNoteOn())
            {
                // getIndexOfMatchingKeyUp gives -1 when the note-on has no paired note-off, which
                // prints as "-"; the index is only meaningful on a sequence whose pairs are
                // already matched.
                const int off = sequence.getIndexOfMatchingKeyUp(i);
                result.push_back("N" + std::to_string(m.getNoteNumber()) + "," + std::to_string(m.getVelocity()) + ":" +
                                 tick + ">" + (off >= 0 ? std::to_string(off) : "-"));
            }
            else
            {
                // Any other event is marked "other ", so an unexpected controller or meta event
                // still shows up in the list and breaks the comparison.
                result.push_back((m.isNoteOff() ? "n" : "other ") + std::to_string(m.getNoteNumber()) + ":" + tick);
            }
        }
        return result;
    }

    /** Writes a standard MIDI file with the given tracks into the temporary folder. */
    juce::File writeMidiFile(const juce::String& name, const std::vector<juce::MidiMessageSequence>& tracks,
                             int ticksPerQuarter = 96)
    {
        juce::MidiFile file;
        // The default of 96 ticks per quarter is the resolution the model keeps after import, so
        // files written with it need no rescaling.
        file.setTicksPerQuarterNote(ticksPerQuarter);
        for (const auto& track : tracks)
            file.addTrack(track);
        const auto target = juce::File::getSpecialLocation(juce::File::tempDirectory).getChildFile(name);
        // juce::FileOutputStream writes after the end of an existing file, so the old file is
        // deleted first or the new bytes would follow it.
        target.deleteFile();
        juce::FileOutputStream out(target);
        file.writeTo(out);
        return target;
    }

    juce::MidiMessageSequence timeSignature(int numerator, int denominator)
    {
        juce::MidiMessageSequence track;
        // A time signature plus a 500000 µs-per-quarter tempo (120 bpm), used as a track before
        // the chord track from which the import must take the signature.
        track.addEvent(juce::MidiMessage::timeSignatureMetaEvent(numerator, denominator));
        track.addEvent(juce::MidiMessage::tempoMetaEvent(500000));
        return track;
    }

    /** A progression text with the given time signature and chords ("N..." entries). */
    juce::String progressionText(int numerator, int denominator, const juce::String& data, int root = 9, int scale = 1)
    {
        // Lays out the fields the model reads and writes: tempo, numerator "mt", denominator "mb",
        // 96 ticks per quarter, scale root and scale, then the events. With the default root and
        // scale, the loaded scale reads "A Minor", as the review test checks.
        return "bpm:120;mt:" + juce::String(numerator) + ";mb:" + juce::String(denominator) +
               ";tpq:96;sRoot:" + juce::String(root) + ";sScale:" + juce::String(scale) + ";data:" + data + ";";
    }

    // Two three-note chords of 288 ticks each, one 3/4 bar apiece at 96 ticks per quarter. "N"
    // entries are note-ons with a velocity and "n" entries are note-offs.
    const juce::String threeFourChords = "N57,100:0|N60,100:0|N64,100:0|n57:288|n60:288|n64:288|N55,100:288|"
                                         "N59,100:288|N62,100:288|n55:576|n59:576|n62:576|";

    struct ChordProgressionModelTest : ::testing::Test
    {
        // The model under test lives inside the fixture's generator, so the scale, page and hash
        // changes it makes can be checked on the generator.
        ChordProgressionModel& model() { return fixture.generator->chordProgressionModel; }

        // Collects every notice the model shows; the tests clear it before each load they check.
        FakeUserDialogs dialogs;
        GeneratorFixture fixture;
    };
}

//==================================================================================================
// Clean-up

TEST_F(ChordProgressionModelTest, cleanUpMakesBlockChordsOnTheEighthGrid)
{
    struct Case
    {
        const char* what;
        int numerator, denominator;
        std::vector<Note> notes;
        juce::String chords;
    };
    // At 96 ticks per quarter an eighth is 48 ticks, and onsets round to the nearest one, halves
    // up: 23 goes to 0, 24 and 71 go to 48, and 72 goes to 96. The end goes to a bar line, and a
    // 4/4 bar is 384 ticks. A last note-off less than 96 past the line (1620 is 84 past 1536)
    // falls back to it, while 96 or more (1632) extends to the next line, 1920.
    const std::vector<Case> cases{
        {"an onset at 23 snaps to the chord at 0", 4, 4, {{48, 0, 384}, {60, 23, 384}}, "0-384:48,60"},
        {"an onset at 24 snaps to 48", 4, 4, {{48, 0, 24}, {60, 24, 384}}, "0-48:48 48-384:60"},
        {"an onset at 71 snaps to 48", 4, 4, {{48, 0, 71}, {60, 71, 384}}, "0-48:48 48-384:60"},
        {"an onset at 72 snaps to 96", 4, 4, {{48, 0, 72}, {60, 72, 384}}, "0-96:48 96-384:60"},
        {"a chord to 1536 lasts to 1536", 4, 4, {{60, 0, 1536}}, "0-1536:60"},
        {"a chord to 1620 still ends at 1536", 4, 4, {{60, 0, 1620}}, "0-1536:60"},
        {"a chord to 1632 lasts to 1920", 4, 4, {{60, 0, 1632}}, "0-1920:60"},
        {"notes ending on the next grid point leave the next chord",
         4,
         4,
         {{60, 0, 384}, {64, 0, 384}, {62, 384, 768}, {65, 384, 768}},
         "0-384:60,64 384-768:62,65"},
        {"a held bass belongs to every chord it sounds under",
         4,
         4,
         {{36, 0, 1152}, {60, 0, 384}, {64, 384, 768}, {67, 768, 1152}},
         "0-384:36,60 384-768:36,64 768-1152:36,67"},
        {"a repeated chord becomes one",
         4,
         4,
         {{60, 0, 384}, {64, 0, 384}, {60, 384, 768}, {64, 384, 768}, {62, 768, 1152}},
         "0-768:60,64 768-1152:62"},
        {"a progression starting at 100 starts at 0; the end stays where its bar ended",
         4,
         4,
         {{60, 100, 484}, {62, 484, 868}},
         "0-384:60 384-1056:62"},
        {"a start at 144 moves the later chords by 96 only",
         4,
         4,
         {{60, 144, 528}, {62, 528, 912}},
         "0-432:60 432-1056:62"},
        {"3/4 bars are 288 ticks: 576 stays two bars", 3, 4, {{60, 0, 576}}, "0-576:60"},
        {"3/4: a last event at 680 ends the third bar", 3, 4, {{60, 0, 680}}, "0-864:60"},
        {"6/8 bars are 288 ticks", 6, 8, {{60, 0, 400}}, "0-576:60"},
        {"a last chord snapped past the last event and its bar has no length",
         4,
         4,
         {{60, 0, 384}, {62, 410, -1}},
         "0-432:60"},
        {"a last chord past its bar's end lasts to the last event",
         4,
         4,
         {{60, 0, 384}, {62, 410, 470}},
         "0-432:60 432-470:62"},
    };
    for (const auto& c : cases)
    {
        // The numerator and denominator stay set between cases and are read by
        // sanitizeChordProgression to size its bars.
        model().numerator = c.numerator;
        model().denominator = c.denominator;
        EXPECT_EQ(chordsOf(model().sanitizeChordProgression(sequenceOf(c.notes))), c.chords) << c.what;
    }

    // A sequence with no note-on at all: the sanitizer has nothing to snap and is expected to
    // return both events, earliest first.
    juce::MidiMessageSequence withoutNotes;
    withoutNotes.addEvent(juce::MidiMessage::controllerEvent(1, 7, 1).withTimeStamp(50));
    withoutNotes.addEvent(juce::MidiMessage::controllerEvent(1, 7, 2).withTimeStamp(10));
    const auto unchanged = model().sanitizeChordProgression(withoutNotes);
    ASSERT_EQ(unchanged.getNumEvents(), 2);
    EXPECT_EQ(unchanged.getEventTime(0), 10.0) << "sorted, otherwise unchanged";
}

//==================================================================================================
// MIDI import

TEST_F(ChordProgressionModelTest, importRescalesTicksTakesTheFirstTrackWithNotesAndPlaysTheResult)
{
    // 480 ticks per quarter; a tempo map in the first track, the chords in the second.
    juce::MidiMessageSequence tempoMap;
    // A tempo-only first track comes before the chords, so the import must pass over tracks
    // without note-ons.
    tempoMap.addEvent(juce::MidiMessage::tempoMetaEvent(400000));
    // The chords are on channel 3 at velocity 90; chordsOf later demands channel 1 and velocity
    // 100, so the import must rewrite both.
    const auto chords =
        sequenceOf({{45, 0, 960}, {60, 0, 960}, {64, 0, 960}, {43, 960, 3840}, {59, 960, 3840}, {62, 960, 3840}}, 3);
    // A third track with a note follows; the later check of a single kept track shows that only
    // the first track with notes is taken. At 480 ticks per quarter, 960 rescales to 960 × 96 /
    // 480 = 192 and 3840 to 768.
    const auto file = writeMidiFile("import.mid", {tempoMap, chords, sequenceOf({{30, 0, 10}})}, 480);

    // Records what the model broadcasts; those messages arrive only once pumpPendingMessages has
    // run, which is why they are checked last.
    MessageRecorder messages(model());
    model().loadChordProgressionFromMidiFile(file.getFullPathName());

    // A sound import raises no notice at all.
    EXPECT_TRUE(dialogs.notices.empty());
    EXPECT_EQ(chordsOf(model().originalMidiFileSequence), "0-192:45,60,64 192-768:43,59,62");
    ASSERT_EQ(model().originalMidiFile.getNumTracks(), 1);
    // The kept file is rewritten at 96 ticks per quarter.
    EXPECT_EQ(model().originalMidiFile.getTimeFormat(), 96);
    ASSERT_EQ(model().midiFile.getNumTracks(), 1);
    EXPECT_EQ(model().midiFile.getTrack(0)->getNumEvents(), model().midiFileSequence.getNumEvents());
    // The player is handed the transformed sequence with every one of its events and a loop value
    // of -1.
    EXPECT_EQ(fixture.player->summary().joinIntoString(","),
              "play " + juce::String(model().midiFileSequence.getNumEvents()) + " loop -1");
    // The scale model has been switched to the model's first scale suggestion.
    EXPECT_EQ(fixture.generator->scaleModel.getScaleNameIncludingRoot(),
              model().getSuggestedScaleNamesForChordProgression(nullptr)[0]);

    pumpPendingMessages();
    EXPECT_EQ(joined(messages.messages), "cpmChordProgressionUpdate cpmChordProgressionAvailable");
    // Importing ends on the review page, as loading a text for review does.
    EXPECT_EQ(fixture.generator->currentPageIndex, GeneratorModel::pageReview);
}

TEST_F(ChordProgressionModelTest, importTakesNoteOffsOfAnyReleaseVelocityAndDropsTheNoteOffOfANoteOnPassedOver)
{
    // C, then F over the C3 held from the first chord, then G, a bar each; every file imports as
    // the clean one does, down to the last chord's bass, G2.
    using testing_support::RawMidiEvent;
    // Status 0x90 is a note-on and 0x80 a note-off on channel 1; the events are written as raw
    // bytes so that any third byte can be used.
    auto ons = [](int tick, std::initializer_list<int> notes, int velocity = 90)
    {
        std::vector<RawMidiEvent> events;
        for (const int note : notes)
            events.push_back({tick, {0x90, (juce::uint8) note, (juce::uint8) velocity}});
        return events;
    };
    auto offs = [](int tick, std::initializer_list<int> notes, int releaseVelocity = 0x40)
    {
        std::vector<RawMidiEvent> events;
        for (const int note : notes)
            events.push_back({tick, {0x80, (juce::uint8) note, (juce::uint8) releaseVelocity}});
        return events;
    };
    auto joinedEvents = [](std::initializer_list<std::vector<RawMidiEvent>> parts)
    {
        std::vector<RawMidiEvent> events;
        for (const auto& part : parts)
            events.insert(events.end(), part.begin(), part.end());
        return events;
    };
    // C3 (48) is struck with the C chord and held under F until 768; the G chord carries its own
    // bass, 43.
    const auto c = {60, 64, 67}, f = {60, 65, 69}, g = {43, 59, 62, 67};
    // The reference file: every note-off has release velocity 0x40, and no note-on overlaps
    // another of its pitch.
    const auto clean = joinedEvents({ons(0, {48}), ons(0, c), offs(384, c), ons(384, f), offs(768, {48}), offs(768, f),
                                     ons(768, g), offs(1152, g)});
    const struct
    {
        const char* name;
        std::vector<RawMidiEvent> events;
    } cases[] = {
        {"E4's note-off at 384 carries 0x90",
         joinedEvents({ons(0, {48}), ons(0, c), offs(384, {60}), offs(384, {64}, 0x90), offs(384, {67}), ons(384, f),
                       offs(768, {48}), offs(768, f), ons(768, g), offs(1152, g)})},
        {"every note-off carries 0xff",
         joinedEvents({ons(0, {48}), ons(0, c), offs(384, c, 0xff), ons(384, f), offs(768, {48}, 0xff),
                       offs(768, f, 0xff), ons(768, g), offs(1152, g, 0xff)})},
        {"a C3 of velocity 0xA0 struck inside the held C3, with its note-off",
         joinedEvents({ons(0, {48}), ons(0, c), ons(192, {48}, 0xa0), offs(240, {48}), offs(384, c), ons(384, f),
                       offs(768, {48}), offs(768, f), ons(768, g), offs(1152, g)})},
    };

    const auto folder = juce::File::getSpecialLocation(juce::File::tempDirectory);
    // Each variant is written over the same path and loaded. The returned text joins the original
    // and transformed chord lists, so both must match the reference.
    auto import = [&](const std::vector<RawMidiEvent>& events)
    {
        const auto bytes = testing_support::rawMidiFile({events});
        const auto file = folder.getChildFile("raw.mid");
        EXPECT_TRUE(file.replaceWithData(bytes.getData(), bytes.getSize()));
        model().loadChordProgressionFromMidiFile(file.getFullPathName());
        return chordsOf(model().originalMidiFileSequence) + " / " + chordsOf(model().midiFileSequence);
    };
    // The reference import fixes what every variant must produce; the prefix check makes sure the
    // reference itself is the three intended bars with C3 kept under F.
    const auto expected = import(clean);
    ASSERT_TRUE(expected.startsWith("0-384:48,60,64,67 384-768:48,60,65,69 768-1152:43,59,62,67 /")) << expected;
    for (const auto& row : cases)
    {
        SCOPED_TRACE(row.name);
        // A release velocity of 0x90 or 0xff must still end its note. The extra C3 struck at 192
        // and released at 240 must leave the held C3 and the chords as they were.
        EXPECT_EQ(import(row.events), expected);
    }
    // None of the variants raises a notice.
    EXPECT_TRUE(dialogs.notices.empty());
}

TEST_F(ChordProgressionModelTest, importTakesTheFileTimeSignatureWhenItIsSound)
{
    // One chord whose last note-off lies at 300: its bar ends the progression.
    struct Case
    {
        int numerator, denominator;
        int expectedNumerator, expectedDenominator;
        juce::String chords;
    };
    // A bar is numerator × 384 / denominator ticks. 3/4 and 6/8 give 288, so a note-off at 300
    // lies 12 past the line and ends at 288; 7/8 gives 336 and 5/4 gives 480, which already cover
    // 300. 64/64 is still taken, at 384 a bar, while 65/4, 3/128 and 0/4 fall back to 4/4, where
    // 300 ends at 384.
    const std::vector<Case> cases{
        {3, 4, 3, 4, "0-288:48,60"},   {6, 8, 6, 8, "0-288:48,60"},     {7, 8, 7, 8, "0-336:48,60"},
        {5, 4, 5, 4, "0-480:48,60"},   {64, 64, 64, 64, "0-384:48,60"}, {65, 4, 4, 4, "0-384:48,60"},
        {3, 128, 4, 4, "0-384:48,60"}, {0, 4, 4, 4, "0-384:48,60"},
    };
    for (const auto& c : cases)
    {
        // Written at the default 96 ticks per quarter, so the ticks need no rescaling.
        const auto file = writeMidiFile(
            "signature.mid", {timeSignature(c.numerator, c.denominator), sequenceOf({{48, 0, 300}, {60, 0, 300}})});
        model().loadChordProgressionFromMidiFile(file.getFullPathName());
        EXPECT_EQ(model().numerator, c.expectedNumerator) << c.numerator << "/" << c.denominator;
        EXPECT_EQ(model().denominator, c.expectedDenominator) << c.numerator << "/" << c.denominator;
        EXPECT_EQ(chordsOf(model().originalMidiFileSequence), c.chords) << c.numerator << "/" << c.denominator;
    }

    // A zero numerator in the raw bytes (the framework's writer cannot make one) falls back too.
    const auto malformed = juce::File(LARKMOOR_TEST_DATA_DIR).getChildFile("malformedTimeSignature.mid");
    ASSERT_TRUE(malformed.existsAsFile());
    model().loadChordProgressionFromMidiFile(malformed.getFullPathName());
    // Instead of a fixed signature, the test checks only that whatever the model ended with passes
    // its own acceptance check.
    EXPECT_TRUE(ChordProgressionModel::isAcceptedTimeSignature(model().numerator, model().denominator));
}

TEST_F(ChordProgressionModelTest, refusedFilesShowTheirAlertAndChangeNothing)
{
    // A 3/4 progression is accepted first, so that every refused file can be checked against it:
    // its chords, its transformed sequence and its numerator of 3 must survive.
    model().loadChordProgressionFromDataString(
        progressionText(3, 4, threeFourChords) + "^" + progressionText(3, 4, threeFourChords), true);
    pumpPendingMessages();
    const auto originalBefore = chordsOf(model().originalMidiFileSequence);
    const auto transformedBefore = chordsOf(model().midiFileSequence);
    ASSERT_EQ(originalBefore, "0-288:57,60,64 288-576:55,59,62");

    const auto folder = juce::File::getSpecialLocation(juce::File::tempDirectory);
    auto rawFile = [&](const juce::String& name, const juce::MemoryBlock& bytes)
    {
        const auto file = folder.getChildFile(name);
        file.replaceWithData(bytes.getData(), bytes.getSize());
        return file;
    };
    // A pipe would block the reading, a device or a file of /proc feed bytes without end.
    auto specialFile = [&](const juce::String& name, const char* linkTarget)
    {
        const auto file = folder.getChildFile(name);
        const auto path = file.getFullPathName().toRawUTF8();
        // symlink and mkfifo return 0 on success; a name left over from an earlier run would make
        // them fail, hence the deletions at the end of the test.
        EXPECT_EQ(linkTarget != nullptr ? symlink(linkTarget, path) : mkfifo(path, 0644), 0) << name;
        return file;
    };
    juce::MidiFile smpte;
    // 25 frames per second with 40 ticks per frame, a frame-based time format that the model
    // refuses.
    smpte.setSmpteTimeFormat(25, 40);
    smpte.addTrack(sequenceOf({{60, 0, 100}}));
    const auto smpteFile = folder.getChildFile("smpte.mid");
    {
        juce::FileOutputStream out(smpteFile);
        smpte.writeTo(out);
    }
    juce::MidiMessageSequence onlyMeta;
    onlyMeta.addEvent(juce::MidiMessage::tempoMetaEvent(500000));
    juce::MemoryBlock huge;
    // One byte over maxMidiFileBytes, zero-filled.
    huge.setSize((size_t) ChordProgressionModel::maxMidiFileBytes + 1, true);
    const char header[] = "MThd\0\0\0\6\0\1\0\0\0\x60"; // type 1, no tracks

    struct Case
    {
        const char* what;
        juce::File file;
        juce::String alert;
    };
    // Each case names the alert it must raise. A file that cannot be read as MIDI, is too large,
    // is not a regular file, or runs past maxProgressionTicks all share couldNotLoadMessage.
    const std::vector<Case> cases{
        {"not a MIDI file", rawFile("text.mid", juce::MemoryBlock("hello", 5)),
         ChordProgressionModel::couldNotLoadMessage},
        {"frames instead of ticks", smpteFile, ChordProgressionModel::timeFormatMessage},
        {"no tracks", rawFile("empty.mid", juce::MemoryBlock(header, 14)), ChordProgressionModel::noTracksMessage},
        {"no notes", writeMidiFile("meta.mid", {onlyMeta}), ChordProgressionModel::noNotesMessage},
        {"no note-on above velocity 0",
         writeMidiFile("quiet.mid", {[]
                                     {
                                         // The only note-on has velocity 0, which counts as no
                                         // note at all.
                                         juce::MidiMessageSequence s;
                                         s.addEvent(juce::MidiMessage::noteOn(1, 60, (juce::uint8) 0));
                                         return s;
                                     }()}),
         ChordProgressionModel::noNotesMessage},
        {"too large", rawFile("huge.mid", huge), ChordProgressionModel::couldNotLoadMessage},
        {"a named pipe", specialFile("pipe.mid", nullptr), ChordProgressionModel::couldNotLoadMessage},
        {"a link to a device", specialFile("zero.mid", "/dev/zero"), ChordProgressionModel::couldNotLoadMessage},
        {"a link into /proc", specialFile("pagemap.mid", "/proc/self/pagemap"),
         ChordProgressionModel::couldNotLoadMessage},
        {"time stamps beyond the limit",
         writeMidiFile("long.mid",
                       {sequenceOf({{60, 0, 96}, {62, 96, ChordProgressionModel::maxProgressionTicks + 1.0}})}),
         ChordProgressionModel::couldNotLoadMessage},
    };

    MessageRecorder messages(model());
    for (const auto& c : cases)
    {
        dialogs.notices.clear();
        fixture.player->handed.clear();
        model().loadChordProgressionFromMidiFile(c.file.getFullPathName());
        // Exactly one alert per refused file, titled "Error" and shown with the warning icon.
        ASSERT_EQ(dialogs.notices.size(), 1u) << c.what;
        EXPECT_EQ(dialogs.notices[0].title, "Error") << c.what;
        EXPECT_EQ(dialogs.notices[0].message, c.alert) << c.what;
        EXPECT_EQ(dialogs.notices[0].icon, UserDialogs::Icon::warning) << c.what;
        EXPECT_EQ(chordsOf(model().originalMidiFileSequence), originalBefore) << c.what;
        EXPECT_EQ(chordsOf(model().midiFileSequence), transformedBefore) << c.what;
        // The refused file's time signature must not reach the model.
        EXPECT_EQ(model().numerator, 3) << c.what;
        EXPECT_TRUE(fixture.player->handed.empty()) << c.what;
    }

    // Paths that name no file are ignored without a word.
    dialogs.notices.clear();
    // An empty path, a folder, a missing file and a relative path, each expected to pass without
    // any notice.
    for (auto path : {juce::String(), folder.getFullPathName(), folder.getChildFile("missing.mid").getFullPathName(),
                      juce::String("relative/file.mid")})
        model().loadChordProgressionFromMidiFile(path);
    EXPECT_TRUE(dialogs.notices.empty());

    pumpPendingMessages();
    // No load in this test, whether refused or ignored, broadcasts anything.
    EXPECT_TRUE(messages.messages.isEmpty());
    // These special files stay in the temporary folder; removing them lets symlink and mkfifo
    // succeed on the next run.
    for (const char* name : {"pipe.mid", "zero.mid", "pagemap.mid"})
        folder.getChildFile(name).deleteFile();
}

TEST_F(ChordProgressionModelTest, aProgressionWithoutFittingScaleWarnsAndKeepsTheScale)
{
    // All twelve pitches from 60 to 71 sound in one chord, which the test expects no scale to fit.
    std::vector<Note> cluster;
    for (int note = 60; note < 72; ++note)
        cluster.push_back({note, 0, 384});
    // A known scale is set first so the test can see that it is left alone.
    fixture.generator->scaleModel.setFromScaleString("D Dorian");
    model().loadChordProgressionFromMidiFile(writeMidiFile("cluster.mid", {sequenceOf(cluster)}).getFullPathName());

    ASSERT_EQ(dialogs.notices.size(), 1u);
    EXPECT_EQ(dialogs.notices[0].title, "Warning");
    EXPECT_EQ(dialogs.notices[0].message, ChordProgressionModel::noScaleMessage);
    // The warning carries no icon, unlike the error alerts.
    EXPECT_EQ(dialogs.notices[0].icon, UserDialogs::Icon::none);
    EXPECT_EQ(fixture.generator->scaleModel.getScaleNameIncludingRoot(), "D Dorian");
    // Twelve note-ons and twelve note-offs.
    EXPECT_EQ(model().originalMidiFileSequence.getNumEvents(), 24) << "the import itself succeeded";
}

//==================================================================================================
// Chord progression texts and the state

TEST_F(ChordProgressionModelTest, loadingATextForReviewPlaysItAndAsksForReview)
{
    // "^" separates the original part from the transformed one. They differ here (57 against 45),
    // so the test can tell which sequence each part ends up in.
    const auto text = progressionText(4, 4, "N57,100:0|n57:384|") + "^" + progressionText(4, 4, "N45,100:0|n45:384|");
    MessageRecorder messages(model());
    // Passing false loads for review: the transformed part is played, and the chord hash stays 0
    // until the progression is accepted.
    model().loadChordProgressionFromDataString(text, false);

    EXPECT_EQ(chordsOf(model().originalMidiFileSequence), "0-384:57");
    EXPECT_EQ(chordsOf(model().midiFileSequence), "0-384:45");
    EXPECT_EQ(fixture.generator->scaleModel.getScaleNameIncludingRoot(), "A Minor") << "the scale comes from the text";
    // "play 2" means the two events of the transformed sequence.
    EXPECT_EQ(joined(fixture.player->summary()), "play 2 loop -1");
    EXPECT_EQ(fixture.generator->hashCodeForChordsAndScale, 0);

    pumpPendingMessages();
    EXPECT_EQ(joined(messages.messages), "cpmChordProgressionUpdate cpmChordProgressionAvailable");
    EXPECT_EQ(fixture.generator->currentPageIndex, GeneratorModel::pageReview);
}

TEST_F(ChordProgressionModelTest, acceptingATextSetsTheChordHashAndPlaysNothing)
{
    const auto text = progressionText(4, 4, "N57,100:0|n57:384|") + "^" + progressionText(4, 4, "N45,100:0|n45:384|");
    MessageRecorder messages(model());
    // The surrounding spaces are trimmed, since the text read back has none.
    model().loadChordProgressionFromDataString("  " + text + "  ", true);

    EXPECT_EQ(model().getChordProgressionDataString(), text);
    // Acceptance stores the hash of the whole two-part text, the same value ChordProgressionFiles
    // computes.
    EXPECT_EQ(fixture.generator->hashCodeForChordsAndScale, ChordProgressionFiles::getChordHash(text));
    EXPECT_NE(fixture.generator->hashCodeForChordsAndScale, 0);

    pumpPendingMessages();
    EXPECT_EQ(joined(messages.messages), "cpmTransformedChordProgressionIsOK");
    EXPECT_EQ(fixture.generator->currentPageIndex, GeneratorModel::pagePatches);
    EXPECT_EQ(joined(fixture.player->summary()), "stop") << "only the page switch stops playback";
}

TEST_F(ChordProgressionModelTest, textsWithoutTwoPartsAreIgnored)
{
    const auto one = progressionText(4, 4, "N57,100:0|n57:384|");
    MessageRecorder messages(model());
    // An empty text, a single part, an empty or blank second part, and an empty first part: none
    // of them loads anything, plays or broadcasts.
    for (auto text : {juce::String(), one, one + "^", one + "^   ", "^" + one})
        model().loadChordProgressionFromDataString(text, false);
    EXPECT_EQ(model().originalMidiFileSequence.getNumEvents(), 0);
    EXPECT_TRUE(fixture.player->handed.empty());
    pumpPendingMessages();
    EXPECT_TRUE(messages.messages.isEmpty());

    // A third part is ignored.
    model().loadChordProgressionFromDataString(one + "^" + one + "^garbage", true);
    // Only the first two parts are read, giving the one note-on and one note-off of the original
    // part.
    EXPECT_EQ(model().originalMidiFileSequence.getNumEvents(), 2);
}

TEST_F(ChordProgressionModelTest, aThreeFourProgressionKeepsItsBarsAndHashThroughFilesAndState)
{
    // The same text on both sides, accepted so that the hash is set and can be compared after a
    // restore.
    const auto text = progressionText(3, 4, threeFourChords) + "^" + progressionText(3, 4, threeFourChords);
    model().loadChordProgressionFromDataString(text, true);
    ASSERT_EQ(model().numerator, 3);
    // 3 × 384 / 4 = 288 ticks per bar.
    ASSERT_EQ(model().getBarLengthInTicks(), 288);
    const int hash = fixture.generator->hashCodeForChordsAndScale;
    EXPECT_EQ(model().getChordProgressionDataString(), text);

    // Into a fresh instance through the host state.
    const auto state = fixture.generator->getXmlFromModel();
    GeneratorFixture restored;
    restored.generator->setModelFromXml(state.get());
    auto& other = restored.generator->chordProgressionModel;
    EXPECT_EQ(other.numerator, 3);
    EXPECT_EQ(other.denominator, 4);
    EXPECT_EQ(chordsOf(other.midiFileSequence), chordsOf(model().midiFileSequence));
    EXPECT_EQ(chordsOf(other.originalMidiFileSequence), chordsOf(model().originalMidiFileSequence));
    EXPECT_EQ(ChordProgressionFiles::getChordHash(other.getChordProgressionDataString()), hash);

    // Time signatures the model cannot use fall back to 4/4.
    for (auto [numerator, denominator] : {std::pair{0, 4}, {3, 0}, {3, 6}, {100, 4}, {-3, 4}})
    {
        model().loadChordProgressionFromDataString(progressionText(numerator, denominator, threeFourChords) + "^" +
                                                       progressionText(numerator, denominator, threeFourChords),
                                                   false);
        EXPECT_EQ(model().numerator, 4) << numerator << "/" << denominator;
        EXPECT_EQ(model().denominator, 4) << numerator << "/" << denominator;
    }
}

TEST_F(ChordProgressionModelTest, stateElementRoundTripAndForeignElements)
{
    model().loadChordProgressionFromDataString(
        progressionText(4, 4, "N57,100:0|n57:384|") + "^" + progressionText(4, 4, "N45,90:0|n45:384|"), false);
    const auto element = model().getXmlFromModel();
    ASSERT_EQ(element->getTagName(), "chordProgression");
    // The stored texts are expected in exactly this form: the scale fields are those the model
    // writes, not those of the loaded text, and the velocity of 90 is kept.
    EXPECT_EQ(element->getStringAttribute("midiFile"),
              "bpm:120;mt:4;mb:4;tpq:96;sRoot:0;sScale:2;data:N45,90:0|n45:384|;");
    EXPECT_EQ(element->getStringAttribute("originalMidiFile"),
              "bpm:120;mt:4;mb:4;tpq:96;sRoot:0;sScale:2;data:N57,100:0|n57:384|;");

    fixture.player->handed.clear();
    MessageRecorder messages(model());
    // A different tag, even one with a midiFile attribute, and a null element are both ignored, so
    // the two events loaded above stay.
    juce::XmlElement foreign("somethingElse");
    foreign.setAttribute("midiFile", "data:N60,100:0|;");
    model().setModelFromXml(&foreign);
    model().setModelFromXml(nullptr);
    EXPECT_EQ(model().midiFileSequence.getNumEvents(), 2);

    // The tag matches regardless of case, and an element with only a transformed text leaves the
    // original sequence empty.
    juce::XmlElement upper("CHORDPROGRESSION");
    upper.setAttribute("midiFile", "data:N60,100:0|n60:96|;");
    model().setModelFromXml(&upper);
    EXPECT_EQ(chordsOf(model().midiFileSequence), "0-96:60");
    EXPECT_EQ(model().originalMidiFileSequence.getNumEvents(), 0);
    EXPECT_TRUE(fixture.player->handed.empty()) << "a restored progression is not played";
    pumpPendingMessages();
    // A restore broadcasts only cpmSetModelFromXml, with neither the review nor the acceptance
    // messages.
    EXPECT_EQ(joined(messages.messages), "cpmSetModelFromXml");
}

TEST_F(ChordProgressionModelTest, aProgressionTheModelHoldsComesBackWholeFromItsStateAndLargerOnesAreRefused)
{
    // Built as standard strings: appending to a framework string copies the whole text each time.
    auto text = [](const std::string& data) { return "bpm:120;mt:4;mb:4;tpq:96;sRoot:0;sScale:1;data:" + data + ";"; };
    // Joins the two texts with "^" and converts to a framework string only once, at the end.
    auto cps = [](const std::string& original, const std::string& transformed)
    { return juce::String(original + "^" + transformed); };

    // At the limit: notes one after another, each paired with its own note-off. (Each text this
    // long takes a while to read in the sanitizer build; the original stays short.)
    const std::string small = "N60,100:0|n60:96|";
    std::string atLimit;
    // For each i, note 48 + i mod 24 is on at tick i and off at i + 1, so no two notes of one
    // pitch overlap and pairing adds nothing: maxEvents / 2 notes give maxEvents events.
    for (int i = 0; i < MidiDataModel::maxEvents / 2; ++i)
        atLimit += "N" + std::to_string(48 + i % 24) + ",100:" + std::to_string(i) + "|n" +
                   std::to_string(48 + i % 24) + ":" + std::to_string(i + 1) + "|";
    model().loadChordProgressionFromDataString(cps(text(small), text(atLimit)), true);
    ASSERT_EQ(model().midiFileSequence.getNumEvents(), MidiDataModel::maxEvents);
    const auto loaded = model().getChordProgressionDataString();
    const auto state = model().getXmlFromModel();
    // init empties the model, so the counts that follow can only come from the restored state.
    model().init();
    model().setModelFromXml(state.get());
    EXPECT_EQ(model().midiFileSequence.getNumEvents(), MidiDataModel::maxEvents);
    EXPECT_EQ(model().getChordProgressionDataString(), loaded);

    // Over the limit: more entries than the limit, or fewer that pairing makes more (one pitch
    // piled on two ticks: a note-off goes before every note-on but the last). Each is refused
    // with its alert and the progression held stays.
    const std::string overLimit = atLimit + "N60,100:1|n60:2|";
    std::string piled;
    // 33912 note-ons at 0 plus 66088 note-offs at 1 make 100000 entries. The note-offs inserted
    // before every note-on but the last add 33911 more events.
    for (int i = 0; i < 33912; ++i)
        piled += "N60,100:0|";
    for (int i = 0; i < 66088; ++i)
        piled += "n60:1|";
    // A short progression is accepted first; its text is what each refused load must leave in
    // place.
    model().loadChordProgressionFromDataString(cps(text(small), text(small)), true);
    const auto before = model().getChordProgressionDataString();
    const struct
    {
        const char* what;
        juce::String cpsText;
    } refused[] = {
        {"too many entries", cps(text(small), text(overLimit))},
        {"one pitch piled on two ticks", cps(text(piled), text(small))},
    };
    for (const auto& c : refused)
    {
        dialogs.notices.clear();
        model().loadChordProgressionFromDataString(c.cpsText, false);
        ASSERT_EQ(dialogs.notices.size(), 1u) << c.what;
        EXPECT_EQ(dialogs.notices[0].title, "Error") << c.what;
        // Both texts get the same tooManyNotesMessage, whether the excess lies in the original
        // part or in the transformed one.
        EXPECT_EQ(dialogs.notices[0].message, ChordProgressionModel::tooManyNotesMessage) << c.what;
        EXPECT_EQ(model().getChordProgressionDataString(), before) << c.what;
    }

    // A state beyond the limit cannot come from the model: neither part of it is restored.
    juce::XmlElement tooLarge(ChordProgressionModel::xmlTag);
    tooLarge.setAttribute(ChordProgressionModel::xmlOriginalAttribute, text(small));
    tooLarge.setAttribute(ChordProgressionModel::xmlTransformedAttribute, text(piled));
    model().setModelFromXml(&tooLarge);
    EXPECT_EQ(model().midiFileSequence.getNumEvents(), 0);
    EXPECT_EQ(model().originalMidiFileSequence.getNumEvents(), 0);
}

TEST_F(ChordProgressionModelTest, aTextInSeveralPiecesReadsInTimeOrderEqualTicksInTheOrderOfTheText)
{
    // A text may give its events in several "data" pieces that overlap in time. They are read as
    // one list in time order, events of one tick in the order of the text (an earlier piece's
    // first), and then paired: a note-on takes the next note-off of its note, or ends where the
    // next note-on of its note starts.
    const struct
    {
        const char* what;
        const char* text;
        std::vector<std::string> events;
    } cases[] = {
        {"equal ticks across pieces",
         "data:N60,100:0|N64,100:0|n60:96|n64:96|;data:N67,90:0|n67:96|N62,80:96|n62:192|;",
         {"N60,100:0>3", "N64,100:0>4", "N67,90:0>5", "n60:96", "n64:96", "n67:96", "N62,80:96>7", "n62:192"}},
        {"a later piece's note-off at the tick of an earlier piece's note-on of its note",
         "data:N60,100:96|n60:192|;data:N60,90:0|n60:96|;",
         {"N60,90:0>1", "n60:96", "N60,100:96>3", "n60:96", "n60:192"}},
        {"an earlier piece's note-off at the tick of a later piece's note-on of its note",
         "data:N60,100:0|n60:96|;data:N60,90:96|n60:192|;",
         {"N60,100:0>1", "n60:96", "N60,90:96>3", "n60:192"}},
        {"notes of one pitch from two pieces overlapping",
         "data:N60,100:0|n60:192|;data:N60,90:96|n60:288|;",
         {"N60,100:0>1", "n60:96", "N60,90:96>3", "n60:192", "n60:288"}},
        {"note-offs written before note-ons of their tick, in both pieces",
         "data:n62:48|N62,100:48|N62,100:0|;data:n62:48|N62,70:0|;",
         {"N62,100:0>1", "n62:0", "N62,70:0>3", "n62:48", "N62,100:48>5", "n62:48"}},
        {"note-ons and note-offs of one tick from three pieces",
         "data:N48,100:0|;data:n48:0|;data:N48,60:0|n48:0|;",
         {"N48,100:0>1", "n48:0", "N48,60:0>3", "n48:0"}},
        {"time stamps brought into range meet the other piece's",
         "data:N60,100:0|n60:99999999|;data:N64,100:-5|n64:98304|;",
         {"N60,100:0>2", "N64,100:0>3", "n60:98304", "n64:98304"}},
        {"twelve note-ons and a later piece's note-offs of them at their tick (too many to stay in order by chance)",
         "data:N60,100:0|N61,100:0|N62,100:0|N63,100:0|N64,100:0|N65,100:0|"
         "N66,100:0|N67,100:0|N68,100:0|N69,100:0|N70,100:0|N71,100:0|;"
         "data:n60:0|n61:0|n62:0|n63:0|n64:0|n65:0|n66:0|n67:0|n68:0|n69:0|n70:0|n71:0|;",
         {"N60,100:0>12", "N61,100:0>13", "N62,100:0>14", "N63,100:0>15", "N64,100:0>16", "N65,100:0>17",
          "N66,100:0>18", "N67,100:0>19", "N68,100:0>20", "N69,100:0>21", "N70,100:0>22", "N71,100:0>23",
          "n60:0",        "n61:0",        "n62:0",        "n63:0",        "n64:0",        "n65:0",
          "n66:0",        "n67:0",        "n68:0",        "n69:0",        "n70:0",        "n71:0"}},
        {"empty pieces and other fields between pieces",
         "data:;bpm:100;data:N60,100:5|;mt:3;data:n60:5|N60,100:0|;",
         {"N60,100:0>1", "n60:5", "N60,100:5>3", "n60:5"}},
    };

    const auto file =
        juce::File::getSpecialLocation(juce::File::tempDirectory).getChildFile("pieces").withFileExtension(".cps");
    for (const auto& c : cases)
    {
        // A ".cps" file opened from the recent list: read, loaded and accepted.
        const juce::String text(c.text);
        // partSeparator joins the text with itself, so the original and transformed sequences must
        // both read the same way.
        ASSERT_TRUE(ChordProgressionFiles::writeFile(file, text + ChordProgressionModel::partSeparator + text));
        juce::String read;
        ASSERT_EQ(ChordProgressionFiles::readFile(file, read), RegularFile::Outcome::read) << c.what;
        model().loadChordProgressionFromDataString(read, true);
        // In the first case the merged list holds the three note-ons of tick 0 at indices 0 to 2.
        // At 96 come the first piece's n60 and n64 (3 and 4), then the second piece's n67 (5) and
        // N62 (6), so N60 pairs with index 3.
        EXPECT_EQ(pairedEventsOf(model().originalMidiFileSequence), c.events) << c.what;
        EXPECT_EQ(pairedEventsOf(model().midiFileSequence), c.events) << c.what;

        // The same texts in the generator's state of a host project.
        juce::XmlElement state(GeneratorModel::xmlTag);
        // The same text goes into both attributes of a chords element nested in a generator
        // element, the form a host project's state takes.
        auto* chords = state.createNewChildElement(ChordProgressionModel::xmlTag);
        chords->setAttribute(ChordProgressionModel::xmlTransformedAttribute, text);
        chords->setAttribute(ChordProgressionModel::xmlOriginalAttribute, text);
        // init runs first so that a match cannot be left over from the file load above.
        model().init();
        fixture.generator->setModelFromXml(&state);
        EXPECT_EQ(pairedEventsOf(model().originalMidiFileSequence), c.events) << c.what << " (state)";
        EXPECT_EQ(pairedEventsOf(model().midiFileSequence), c.events) << c.what << " (state)";
    }
}

//==================================================================================================
// Scale detection on the factory progressions

TEST_F(ChordProgressionModelTest, factoryProgressionsGetTheScaleTheirNamesSay)
{
    // copyFiles installs the factory data into the default product folder; exactly 25 progressions
    // are expected there.
    ASSERT_TRUE(VersionManager(VersionManager::getDefaultProductFolder()).copyFiles(nullptr).wasOk());
    const auto files = VersionManager::getDefaultProductFolder()
                           .getChildFile("data")
                           .getChildFile("chord progressions")
                           .findChildFiles(juce::File::findFiles, false, "*.cps");
    ASSERT_EQ(files.size(), 25);

    for (const auto& file : files)
    {
        // Each factory file must have exactly two parts around "^".
        const auto parts = juce::StringArray::fromTokens(file.loadFileAsString(), "^", "");
        ASSERT_EQ(parts.size(), 2) << file.getFileName();
        MidiDataModel original;
        original.setFromString(parts[0]);
        // Pairs the parsed notes, as the sequences the model holds are paired.
        original.sequence.updateMatchedPairs();
        const auto declared = original.scale.getScaleNameIncludingRoot();
        // The scale name without its root, such as "Minor" out of "A Minor", must appear between
        // spaces in the file name.
        const auto scaleName = declared.fromFirstOccurrenceOf(" ", false, false);
        EXPECT_TRUE(file.getFileName().contains(" " + scaleName + " ")) << file.getFileName() << ": " << declared;

        const auto suggested = model().getSuggestedScaleNamesForChordProgression(&original.sequence);
        ASSERT_FALSE(suggested.isEmpty()) << file.getFileName();
        // The model's best suggestion for the original chords must be exactly the declared root
        // and scale.
        EXPECT_EQ(suggested[0], declared) << file.getFileName();
    }
}

//==================================================================================================
// Filing accepted progressions

TEST_F(ChordProgressionModelTest, anAcceptedProgressionIsFiledOnceUnderItsDateScaleAndChordCount)
{
    // The shared folder for recent progressions must exist before the first filing.
    const auto& folder = LoadSave::lastChordProgressionsDirectoryShared();
    ASSERT_TRUE(folder.isDirectory());
    const auto text = progressionText(3, 4, threeFourChords) + "^" + progressionText(3, 4, threeFourChords);
    model().loadChordProgressionFromDataString(text, true);
    // juce::Time counts months from zero, so the filed name's month field is one above the month
    // argument here; the final true marks local time.
    const juce::Time first(2021, 4, 23, 14, 5, 0, 0, true);

    ASSERT_TRUE(model().fileInRecentChordProgressions(first));
    // The name is built from the time, the scale name and the chord count (2 here), with the
    // ".cps" extension, and the file holds the full two-part text.
    const auto filed = folder.getChildFile("2021-05-23 14##05 A Minor (2 chords).cps");
    ASSERT_TRUE(filed.existsAsFile());
    EXPECT_EQ(filed.loadFileAsString(), text);

    // The same progression a minute later: the newest file already holds it.
    EXPECT_TRUE(model().fileInRecentChordProgressions(first + juce::RelativeTime::minutes(1)));
    EXPECT_EQ(ChordProgressionModel::getListOfLastChordProgressions().size(), 1);

    // A single chord, another progression.
    model().loadChordProgressionFromDataString(
        progressionText(4, 4, "N57,100:0|n57:384|") + "^" + progressionText(4, 4, "N45,100:0|n45:384|"), true);
    EXPECT_TRUE(model().fileInRecentChordProgressions(first + juce::RelativeTime::minutes(2)));
    EXPECT_EQ(
        ChordProgressionModel::getListOfLastChordProgressions(),
        juce::StringArray({"2021-05-23 14##05 A Minor (2 chords).cps", "2021-05-23 14##07 A Minor (1 chord).cps"}));

    // With the folder gone, filing fails and returns false.
    folder.deleteRecursively();
    EXPECT_FALSE(model().fileInRecentChordProgressions(first)) << "no shared folder: nothing is filed";
}

TEST_F(ChordProgressionModelTest, aDifferentProgressionUnderAnExistingNameTakesTheNextNumberedName)
{
    const auto& folder = LoadSave::lastChordProgressionsDirectoryShared();
    ASSERT_TRUE(folder.isDirectory());
    // All three are filed in the same minute, so they compete for one base name.
    const juce::Time now(2021, 4, 23, 14, 5, 0, 0, true);
    const auto textOf = [](const juce::String& chords)
    { return progressionText(4, 4, chords) + "^" + progressionText(4, 4, chords); };
    // Three different one-chord progressions in A minor, accepted in the same minute.
    const juce::String texts[] = {textOf("N57,100:0|n57:384|"), textOf("N60,100:0|n60:384|"),
                                  textOf("N64,100:0|n64:384|")};
    // The second and third progressions take " 2" and " 3" after the base name, and each file
    // keeps its own text.
    const juce::String names[] = {"2021-05-23 14##05 A Minor (1 chord).cps",
                                  "2021-05-23 14##05 A Minor (1 chord) 2.cps",
                                  "2021-05-23 14##05 A Minor (1 chord) 3.cps"};
    for (int i = 0; i < 3; ++i)
    {
        model().loadChordProgressionFromDataString(texts[i], true);
        ASSERT_TRUE(model().fileInRecentChordProgressions(now)) << i;
    }
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(folder.getChildFile(names[i]).loadFileAsString(), texts[i]) << "nothing overwritten: " << i;

    // Filing one of them again finds it under its numbered name and writes nothing new.
    model().loadChordProgressionFromDataString(texts[1], true);
    EXPECT_TRUE(model().fileInRecentChordProgressions(now));
    EXPECT_EQ(ChordProgressionModel::getListOfLastChordProgressions().size(), 3);

    // A folder of that name is passed over like a used name.
    folder.getChildFile("2021-05-23 14##06 A Minor (1 chord).cps").createDirectory();
    EXPECT_TRUE(model().fileInRecentChordProgressions(now + juce::RelativeTime::minutes(1)));
    EXPECT_EQ(folder.getChildFile("2021-05-23 14##06 A Minor (1 chord) 2.cps").loadFileAsString(), texts[1]);
}
