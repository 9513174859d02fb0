/*
 * Checks the MIDI helpers against inputs built in memory. Standard MIDI files are assembled byte
 * by byte and read back through juce::MidiFile, so malformed time-signature events can be placed
 * exactly. Chord sequences get a paired note-off noteLength after each note-on, and the helpers
 * reduce results to note sets per whole time and check that the pairs survive. The last test runs
 * the framework's pairing and MidiTools::updateMatchedPairs side by side on identical events.
 */
#include "core/MidiTools.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <set>
#include <vector>

namespace
{
    using Bytes = std::vector<juce::uint8>;

    struct TimedEvent
    {
        int tick;
        Bytes bytes;
    };

    // Writes a MIDI variable-length quantity: seven bits per byte, most significant group first,
    // with 0x80 set on every byte but the last. For 200 the loop collects 0x48 then 0x81, and the
    // reversed copy writes 0x81 0x48; zero writes the single byte 0x00.
    void appendVariableLength(Bytes& out, int value)
    {
        // The lowest seven bits are collected first and written last, so this is the one byte
        // without the continuation bit.
        Bytes reversed{(juce::uint8)(value & 0x7f)};
        for (value >>= 7; value > 0; value >>= 7)
            reversed.push_back((juce::uint8)((value & 0x7f) | 0x80));
        out.insert(out.end(), reversed.rbegin(), reversed.rend());
    }

    // Writes the low numBytes bytes of value, most significant first; 96 over two bytes gives 0x00
    // 0x60.
    void appendBigEndian(Bytes& out, juce::uint32 value, int numBytes)
    {
        for (int i = numBytes - 1; i >= 0; --i)
            out.push_back((juce::uint8)(value >> (8 * i)));
    }

    /** A format-1 standard MIDI file at 96 ticks per quarter, one chunk per track; events must
        be in time order within a track. `withEndOfTrack` false leaves the last event as the
        final bytes of its chunk. */
    juce::MidiFile makeMidiFile(const std::vector<std::vector<TimedEvent>>& tracks, bool withEndOfTrack = true)
    {
        Bytes file{'M', 'T', 'h', 'd'};
        appendBigEndian(file, 6, 4);
        appendBigEndian(file, 1, 2);
        appendBigEndian(file, (juce::uint32) tracks.size(), 2);
        appendBigEndian(file, 96, 2);
        for (const auto& track : tracks)
        {
            Bytes body;
            // Deltas are taken from the previous event in the same track, so an event earlier than
            // the one before it would give a negative delta.
            int lastTick = 0;
            for (const auto& event : track)
            {
                appendVariableLength(body, event.tick - lastTick);
                lastTick = event.tick;
                body.insert(body.end(), event.bytes.begin(), event.bytes.end());
            }
            if (withEndOfTrack)
                body.insert(body.end(), {0x00, 0xff, 0x2f, 0x00});
            file.insert(file.end(), {'M', 'T', 'r', 'k'});
            appendBigEndian(file, (juce::uint32) body.size(), 4);
            file.insert(file.end(), body.begin(), body.end());
        }

        juce::MidiFile midiFile;
        // The stream reads straight from the vector without a copy; both live until the read below
        // is done.
        juce::MemoryInputStream stream(file.data(), file.size(), false);
        // EXPECT rather than ASSERT, because gtest's fatal assertions only compile in functions
        // returning void; a failed read still returns the file.
        EXPECT_TRUE(midiFile.readFrom(stream));
        return midiFile;
    }

    TimedEvent timeSignature(int tick, int numerator, int exponent)
    {
        // Meta event FF 58 with four data bytes: the numerator, then the denominator as a
        // power-of-two exponent, then two fixed trailing fields.
        return {tick, {0xff, 0x58, 0x04, (juce::uint8) numerator, (juce::uint8) exponent, 0x18, 0x08}};
    }

    TimedEvent note(int tick, int noteNumber)
    {
        // Note-on on channel 1 at velocity 100; these files need no note-offs because only time
        // signatures are read from them.
        return {tick, {0x90, (juce::uint8) noteNumber, 100}};
    }

    struct Chord
    {
        double time;
        std::vector<int> notes;
    };

    constexpr double noteLength = 90.0;

    /** Note-ons at each chord's time, note-offs `noteLength` later, paired. Each note of a
        chord has its own channel so that a repeated pitch pairs with its own note-off. */
    juce::MidiMessageSequence makeSequence(const std::vector<Chord>& chords)
    {
        juce::MidiMessageSequence sequence;
        for (const auto& chord : chords)
            for (size_t i = 0; i < chord.notes.size(); ++i)
            {
                // The first note of a chord gets channel 1, the second channel 2 and so on,
                // wrapping after 16.
                const int channel = (int) i % 16 + 1;
                sequence.addEvent(juce::MidiMessage::noteOn(channel, chord.notes[i], (juce::uint8) 100), chord.time);
                sequence.addEvent(juce::MidiMessage::noteOff(channel, chord.notes[i]), chord.time + noteLength);
            }
        sequence.updateMatchedPairs();
        return sequence;
    }

    using NotesByWholeTime = std::map<int, std::multiset<int>>;

    /** The note-on numbers of a sequence per whole time. */
    NotesByWholeTime notesByWholeTime(const juce::MidiMessageSequence& sequence)
    {
        NotesByWholeTime result;
        // Timestamps are truncated to whole times, and the multiset keeps repeated pitches;
        // note-ons of velocity 0 are not counted as note-ons here.
        for (auto* holder : sequence)
            if (holder->message.isNoteOn())
                result[(int) holder->message.getTimeStamp()].insert(holder->message.getNoteNumber());
        return result;
    }

    /** The chords' notes per whole time with every note above its whole time's bass lowered
        by `upperMove`. */
    NotesByWholeTime expectedNotes(const std::vector<Chord>& chords, int upperMove)
    {
        NotesByWholeTime original;
        for (const auto& chord : chords)
            original[(int) chord.time].insert(chord.notes.begin(), chord.notes.end());
        NotesByWholeTime result;
        for (const auto& [time, notes] : original)
            for (int n : notes)
                result[time].insert(n == *notes.begin() ? n : n - upperMove);
        return result;
    }

    bool sameBytes(const juce::MidiMessage& a, const juce::MidiMessage& b)
    {
        return a.getRawDataSize() == b.getRawDataSize() &&
               std::memcmp(a.getRawData(), b.getRawData(), (size_t) a.getRawDataSize()) == 0;
    }

    /** Every note-on has a note-off partner with the same note number. */
    void expectPairedWithSameNotes(const juce::MidiMessageSequence& sequence)
    {
        for (int i = 0; i < sequence.getNumEvents(); ++i)
        {
            const auto& message = sequence.getEventPointer(i)->message;
            if (!message.isNoteOn())
                continue;
            // Minus one means no partner. The fatal failure returns from this helper only, so the
            // remaining note-ons go unchecked while the calling test goes on.
            const int off = sequence.getIndexOfMatchingKeyUp(i);
            ASSERT_GE(off, 0) << "note-on " << i << " lost its note-off";
            EXPECT_EQ(sequence.getEventPointer(off)->message.getNoteNumber(), message.getNoteNumber());
            // The note-off must keep its exact distance from its note-on, so moving may change
            // note numbers but not times.
            EXPECT_DOUBLE_EQ(sequence.getEventPointer(off)->message.getTimeStamp(),
                             message.getTimeStamp() + noteLength);
        }
    }
}

TEST(MidiTools, timeSignatureIsTheEarliestUsableOneOrFourFour)
{
    // Meta event with length 1 and a single data byte, which is too short for a time signature.
    const Bytes shortEvent{0xff, 0x58, 0x01, 0x06};
    const Bytes emptyEvent{0xff, 0x58, 0x00};
    // Length 2 carrying numerator 5 and exponent 2, which the cases treat as a full 5/4.
    const Bytes twoByteEvent{0xff, 0x58, 0x02, 0x05, 0x02};

    // Exponent 2 means a denominator of 4 and exponent 3 means 8. Exponents above 7 and zero
    // numerators are skipped. An unusable event does not block a later usable one: in the last
    // case, 7/8 at tick 384 wins over the malformed events at tick 0.
    const struct
    {
        const char* name;
        std::vector<std::vector<TimedEvent>> tracks;
        int numerator;
        int denominator;
    } cases[] = {
        {"no time signature", {{note(0, 60)}}, 4, 4},
        {"no tracks", {}, 4, 4},
        {"six eight", {{timeSignature(0, 6, 3), note(0, 60)}}, 6, 8},
        {"earliest across tracks", {{timeSignature(96, 3, 2)}, {timeSignature(0, 6, 3)}}, 6, 8},
        {"earlier track wins a tie", {{timeSignature(0, 3, 2)}, {timeSignature(0, 5, 4)}}, 3, 4},
        {"later change in the same track ignored", {{timeSignature(0, 7, 3), timeSignature(384, 2, 2)}}, 7, 8},
        {"one data byte is skipped", {{{0, shortEvent}, note(0, 60)}}, 4, 4},
        {"no data bytes is skipped", {{{0, emptyEvent}}}, 4, 4},
        {"two data bytes are enough", {{{0, twoByteEvent}}}, 5, 4},
        {"exponent above seven is skipped", {{timeSignature(0, 3, 8)}}, 4, 4},
        {"huge exponent is skipped", {{timeSignature(0, 3, 200)}}, 4, 4},
        {"exponent seven is the largest", {{timeSignature(0, 9, 7)}}, 9, 128},
        {"zero numerator is skipped", {{timeSignature(0, 0, 2)}}, 4, 4},
        {"malformed first, usable later",
         {{{0, shortEvent}, timeSignature(384, 7, 3)}, {timeSignature(0, 3, 9)}},
         7,
         8},
    };
    for (const auto& c : cases)
    {
        const auto file = makeMidiFile(c.tracks);
        // 99 differs from every expected value, so each case shows that both outputs are written,
        // the 4/4 fallback included.
        int numerator = 99, denominator = 99;
        MidiTools::getNumeratorAndDenominatorForMidiFile(file, numerator, denominator);
        EXPECT_EQ(numerator, c.numerator) << c.name;
        EXPECT_EQ(denominator, c.denominator) << c.name;
    }
}

TEST(MidiTools, timeSignatureCutOffByTheEndOfTheTrackIsSkipped)
{
    // The event claims four data bytes but the track chunk ends after the first one.
    const auto file = makeMidiFile({{note(0, 60), {96, {0xff, 0x58, 0x04, 0x03}}}}, false);
    // The outputs start at 0, so 4/4 must be written by the function rather than left over in the
    // variables.
    int numerator = 0, denominator = 0;
    MidiTools::getNumeratorAndDenominatorForMidiFile(file, numerator, denominator);
    EXPECT_EQ(numerator, 4);
    EXPECT_EQ(denominator, 4);
}

TEST(MidiTools, malformedTimeSignatureFileKeepsFourFour)
{
    const auto path = juce::File(LARKMOOR_TEST_DATA_DIR).getChildFile("malformedTimeSignature.mid");
    juce::FileInputStream stream(path);
    // Missing test data fails here with the path shown, rather than as a wrong time signature.
    ASSERT_TRUE(stream.openedOk()) << path.getFullPathName();
    juce::MidiFile file;
    ASSERT_TRUE(file.readFrom(stream));
    ASSERT_EQ(file.getNumTracks(), 2);

    int numerator = 0, denominator = 0;
    MidiTools::getNumeratorAndDenominatorForMidiFile(file, numerator, denominator);
    EXPECT_EQ(numerator, 4);
    EXPECT_EQ(denominator, 4);
}

TEST(MidiTools, upperNotesMoveByTheSmallestWholeOctaveNeed)
{
    // The expected moves fit one rule: the smallest multiple of 12 that brings the lowest upper
    // note within 17 semitones of its bass, with the smallest such move over all chords applied to
    // every chord. For 40 under 70 the gap is 30; a move of 12 leaves 18 and a move of 24 leaves
    // 6, so the move is two octaves. With no upper notes at all, the move is 0.
    const struct
    {
        const char* name;
        std::vector<Chord> chords;
        int move;
    } cases[] = {
        {"C2 under C4 needs one octave", {{0, {36, 60, 64, 67}}}, 12},
        {"17 semitones needs no move", {{0, {40, 57, 61}}}, 0},
        {"18 semitones needs one octave", {{0, {40, 58, 62}}}, 12},
        {"29 semitones needs one octave", {{0, {40, 69, 72}}}, 12},
        {"30 semitones needs two octaves", {{0, {40, 70, 74}}}, 24},
        {"the chord needing the least decides", {{0, {40, 70, 74}}, {384, {38, 60, 65}}}, 12},
        {"one close chord keeps all in place", {{0, {36, 72, 76}}, {384, {36, 48, 52}}, {768, {31, 70}}}, 0},
        {"single notes are copied unchanged", {{0, {60}}, {96, {90}}, {192, {30}}}, 0},
        {"a note equal to the bass is no upper note", {{0, {36, 36, 60}}}, 12},
        {"fractional times share their whole time", {{0.0, {36}}, {0.75, {60, 64}}}, 12},
    };
    for (const auto& c : cases)
    {
        const auto input = makeSequence(c.chords);
        const auto result = MidiTools::moveBassAndRestCloseToEachOther(input);
        // Results are compared as note sets per whole time, so the order of notes within a time
        // does not matter.
        EXPECT_EQ(notesByWholeTime(result), expectedNotes(c.chords, c.move)) << c.name;
        EXPECT_EQ(result.getNumEvents(), input.getNumEvents()) << c.name;
        // Each moved note-on must still find a note-off with its new number.
        expectPairedWithSameNotes(result);
    }
}

TEST(MidiTools, movingKeepsEveryOtherEventInPlace)
{
    // A single chord whose upper notes 60 and 64 sit 24 semitones above the bass 36, so they and
    // their note-offs are expected one octave lower.
    auto input = makeSequence({{0, {36, 60, 64}}});
    input.addEvent(juce::MidiMessage::controllerEvent(1, 7, 100), 0.0);
    input.addEvent(juce::MidiMessage::tempoMetaEvent(500000), 0.0);
    // A note-on without velocity is a note-off: it is neither the chord's bass nor moved.
    input.addEvent(juce::MidiMessage::noteOn(1, 20, (juce::uint8) 0), 0.0);
    // A note-off without a note-on keeps its number.
    input.addEvent(juce::MidiMessage::noteOff(1, 64), 200.0);
    input.updateMatchedPairs();

    const auto result = MidiTools::moveBassAndRestCloseToEachOther(input);
    // Events are compared index by index, so the result must keep the input's order.
    ASSERT_EQ(result.getNumEvents(), input.getNumEvents());
    for (int i = 0; i < input.getNumEvents(); ++i)
    {
        const auto& before = input.getEventPointer(i)->message;
        const auto& after = result.getEventPointer(i)->message;
        EXPECT_DOUBLE_EQ(after.getTimeStamp(), before.getTimeStamp()) << i;
        // isNoteOff(false) leaves out the silent note-on, and the unpaired note-off at 200 comes
        // after the chord's note-offs at 90.
        const bool movedNote = (before.isNoteOn() || before.isNoteOff(false)) && before.getNoteNumber() > 36 &&
                               before.getTimeStamp() < 200.0;
        if (movedNote)
            EXPECT_EQ(after.getNoteNumber(), before.getNoteNumber() - 12) << i;
        else
            EXPECT_TRUE(sameBytes(after, before)) << i << " " << before.getDescription();
    }
    expectPairedWithSameNotes(result);
}

TEST(MidiTools, chordStatisticsCountChordsAndSeparatedBasses)
{
    // The cases count a chord as separated when it has at least four distinct pitches and its bass
    // lies at least six semitones below the next pitch; averageBass is the truncated mean of the
    // separated basses. In the first case the gaps are 19, 12 and 19, and the last chord has only
    // three notes, so three chords count and (36 + 36 + 38) / 3 truncates to 36.
    const struct
    {
        const char* name;
        std::vector<Chord> chords;
        int numChords;
        int numSeparated;
        int averageBass;
    } cases[] = {
        {"three separated of four",
         {{0, {36, 55, 60, 64}}, {384, {36, 48, 52, 55}}, {768, {38, 57, 62, 65}}, {1152, {52, 55, 60}}},
         4,
         3,
         36},
        {"average is truncated", {{0, {36, 48, 52, 55}}, {384, {37, 49, 52, 55}}}, 2, 2, 36},
        {"gap of six counts", {{0, {40, 46, 50, 53}}}, 1, 1, 40},
        {"gap of five does not", {{0, {40, 45, 50, 53}}}, 1, 0, -7},
        {"three notes never count", {{0, {30, 60, 64}}}, 1, 0, -7},
        {"a repeated pitch counts once", {{0, {36, 36, 60, 64}}}, 1, 0, -7},
        {"fractional times form one chord", {{0.2, {36, 60}}, {0.9, {64, 67}}}, 1, 1, 36},
        {"no notes", {}, 0, 0, -7},
    };
    for (const auto& c : cases)
    {
        // averageBass starts at -7, the value that every case without a separated chord expects
        // back.
        int numChords = -1, numSeparated = -1, averageBass = -7;
        MidiTools::getChordProgressionStatistics(makeSequence(c.chords), numChords, numSeparated, averageBass);
        EXPECT_EQ(numChords, c.numChords) << c.name;
        EXPECT_EQ(numSeparated, c.numSeparated) << c.name;
        EXPECT_EQ(averageBass, c.averageBass) << c.name;
    }
}

TEST(MidiTools, chordStatisticsIgnoreEverythingButSoundingNoteOns)
{
    auto sequence = makeSequence({{0, {36, 55, 60, 64}}});
    // If counted, this note-on of velocity 0 at tick 500 would make a second chord.
    sequence.addEvent(juce::MidiMessage::noteOn(1, 20, (juce::uint8) 0), 500.0);
    sequence.addEvent(juce::MidiMessage::controllerEvent(1, 64, 127), 600.0);
    sequence.addEvent(juce::MidiMessage::timeSignatureMetaEvent(3, 4), 700.0);

    int numChords = 0, numSeparated = 0, averageBass = 0;
    MidiTools::getChordProgressionStatistics(sequence, numChords, numSeparated, averageBass);
    EXPECT_EQ(numChords, 1);
    EXPECT_EQ(numSeparated, 1);
    EXPECT_EQ(averageBass, 36);
}

TEST(MidiTools, blackKeysInEveryOctaveAndNoneBelowZero)
{
    // Pitch classes 1, 3, 6, 8 and 10 are black in every octave, as 126 (class 6) shows at the top
    // of the range. -11 would be class 1 if wrapped, yet it is expected white, so negative numbers
    // are never black.
    const struct
    {
        int note;
        bool black;
    } cases[] = {{60, false}, {61, true},  {62, false},  {63, true},  {64, false}, {65, false},
                 {66, true},  {67, false}, {68, true},   {69, false}, {70, true},  {71, false},
                 {0, false},  {1, true},   {127, false}, {126, true}, {-1, false}, {-11, false}};
    for (const auto& c : cases)
        EXPECT_EQ(MidiTools::isBlackKey(c.note), c.black) << c.note;
}

//==================================================================================================
// Pairing note-ons with note-offs

TEST(MidiToolsPairing, pairsExactlyAsTheFrameworkDoes)
{
    using juce::MidiMessage;
    auto on = [](int channel, int note, double time)
    { return MidiMessage::noteOn(channel, note, (juce::uint8) 90).withTimeStamp(time); };
    auto off = [](int channel, int note, double time)
    { return MidiMessage::noteOff(channel, note).withTimeStamp(time); };
    auto silentOn = [](int channel, int note, double time)
    { return MidiMessage::noteOn(channel, note, (juce::uint8) 0).withTimeStamp(time); };
    // Bytes as a MIDI file holds them: the framework keeps data bytes of 0x80 or more as they are.
    auto raw = [](int status, int first, int second, double time) { return MidiMessage(status, first, second, time); };

    // Each case stresses one part of pairing: a pitch repeated before its note-off, silent
    // note-ons, separate channels, unrelated events with the same number, stray note-offs, and raw
    // bytes above 0x7f.
    const struct
    {
        const char* name;
        std::vector<MidiMessage> events;
    } cases[] = {
        {"chords", {on(1, 60, 0), on(1, 64, 0), off(1, 60, 96), off(1, 64, 96), on(1, 62, 96), off(1, 62, 192)}},
        {"a note-on without note-off", {on(1, 60, 0), on(1, 62, 10), off(1, 62, 20)}},
        {"one pitch struck again before it ends", {on(1, 60, 0), on(1, 60, 48), off(1, 60, 96), off(1, 60, 120)}},
        {"one pitch piled on two ticks", {on(1, 60, 0), on(1, 60, 0), on(1, 60, 0), off(1, 60, 1), off(1, 60, 1)}},
        {"a note-on of velocity 0 ends the note", {on(1, 60, 0), silentOn(1, 60, 50), off(1, 60, 60)}},
        {"channels keep their own notes", {on(1, 60, 0), on(2, 60, 10), off(2, 60, 20), off(1, 60, 30)}},
        {"other events with the note's number are passed over",
         {on(1, 60, 0), MidiMessage::controllerEvent(1, 60, 5).withTimeStamp(10),
          MidiMessage::aftertouchChange(1, 60, 3).withTimeStamp(20), off(1, 60, 30)}},
        {"a note-off before any note-on", {off(1, 60, 0), on(1, 60, 10), off(1, 60, 20)}},
        {"meta and system events",
         {MidiMessage::tempoMetaEvent(500000), on(1, 60, 0), MidiMessage::midiClock(), off(1, 60, 5)}},
        // What the framework's MIDI file reader makes of data bytes of 0x80 or more: note 145 on
        // channel 16 from "9F 91 40", and the like on the channels around it. (A note-on of such a
        // note struck again is left out: the framework's own pairing asserts on the note-off it
        // makes for it.)
        {"note numbers past 127 on the last channel",
         {raw(0x9f, 0x91, 0x40, 0), raw(0x9f, 0xff, 0x40, 0), raw(0x8f, 0x91, 0x00, 10), raw(0x8f, 0xff, 0x00, 30)}},
        {"note numbers past 127 beside the same numbers below 128",
         {raw(0x90, 0x91, 0x40, 0), on(1, 0x11, 0), raw(0x80, 0x11, 0x00, 5), raw(0x80, 0x91, 0x00, 6),
          off(1, 0x11, 7)}},
        {"every channel at the top of the byte",
         {raw(0x90, 0xff, 0x7f, 0), raw(0x97, 0xfe, 0x7f, 0), raw(0x9f, 0x80, 0x7f, 0), raw(0x8f, 0x80, 0x00, 1),
          raw(0x90, 0xfd, 0x7f, 2), raw(0x87, 0xfe, 0x00, 3)}},
        {"velocities past 127", {raw(0x9f, 60, 0xff, 0), raw(0x9f, 60, 0x80, 5), raw(0x8f, 60, 0xc0, 9)}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Both sequences get the same events in the same order, so their events line up index by
        // index.
        juce::MidiMessageSequence framework, own;
        for (const auto& event : c.events)
        {
            framework.addEvent(event);
            own.addEvent(event);
        }
        framework.updateMatchedPairs();
        MidiTools::updateMatchedPairs(own);

        // Count and bytes are compared as well as partners because, as the case comment notes, the
        // framework's pairing can create note-offs of its own, and the own pairing must create the
        // same ones in the same places.
        ASSERT_EQ(own.getNumEvents(), framework.getNumEvents());
        for (int i = 0; i < own.getNumEvents(); ++i)
        {
            const auto& mine = own.getEventPointer(i)->message;
            const auto& theirs = framework.getEventPointer(i)->message;
            EXPECT_EQ(mine.getTimeStamp(), theirs.getTimeStamp()) << i;
            EXPECT_EQ(juce::MemoryBlock(mine.getRawData(), (size_t) mine.getRawDataSize()),
                      juce::MemoryBlock(theirs.getRawData(), (size_t) theirs.getRawDataSize()))
                << i;
            // Partner indices must match, including -1 for a note-on that neither pairing finds a
            // note-off for.
            EXPECT_EQ(own.getIndexOfMatchingKeyUp(i), framework.getIndexOfMatchingKeyUp(i)) << i;
        }
    }
}
