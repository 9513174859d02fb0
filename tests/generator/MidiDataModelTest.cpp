/*
 * Tests the text form of MidiDataModel and the chord hash of ChordProgressionFiles. getString
 * writes semicolon-separated key:value fields for tempo, metre, ticks per quarter and scale. It
 * follows them with a data field of '|'-separated entries: "N note,velocity:tick" for a note-on
 * and "n note:tick" for a note-off. setFromString reads such text back and returns false when it
 * cuts entries. The tests compare sequences through describe and check round trips, the reading
 * rules for odd input, and the limits on ticks and on event counts.
 */
#include "generator/MidiDataModel.h"
#include "generator/ChordProgressionFiles.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

namespace
{
    /** "N62,100:0" style description of each note event, in sequence order. */
    juce::StringArray describe(const juce::MidiMessageSequence& sequence)
    {
        // Produces "on 62 v100 @0" for a note-on, "off 62 @768" for a note-off and "other" for any
        // other event, so that sequences can be compared as string lists.
        juce::StringArray result;
        for (const auto* event : sequence)
        {
            const auto& m = event->message;
            const auto tick = juce::String(m.getTimeStamp());
            if (m.isNoteOn())
                result.add("on " + juce::String(m.getNoteNumber()) + " v" + juce::String(m.getVelocity()) + " @" +
                           tick);
            else if (m.isNoteOff())
                result.add("off " + juce::String(m.getNoteNumber()) + " @" + tick);
            else
                result.add("other");
        }
        return result;
    }

    // Adds a note-on and its note-off on channel 1 at the given ticks.
    void addNote(juce::MidiMessageSequence& sequence, int note, int velocity, double start, double end)
    {
        sequence.addEvent(juce::MidiMessage::noteOn(1, note, (juce::uint8) velocity).withTimeStamp(start));
        sequence.addEvent(juce::MidiMessage::noteOff(1, note, (juce::uint8) 0).withTimeStamp(end));
    }
}

TEST(MidiDataModel, writesTheProgressionLineAndReadsItBackToTheSameText)
{
    MidiDataModel data;
    data.bpm = 120.0;
    data.scale.setRootNote(7);
    data.scale.setScaleNumber(1);
    addNote(data.sequence, 62, 100, 0, 768);
    addNote(data.sequence, 55, 100, 0, 768);

    // Fields come in a fixed order, with tpq 96 and the 4/4 metre as defaults. The data field
    // keeps sequence order: both note-ons at tick 0, then both note-offs at 768, each entry closed
    // by '|'.
    const juce::String expected =
        "bpm:120;mt:4;mb:4;tpq:96;sRoot:7;sScale:1;data:N62,100:0|N55,100:0|n62:768|n55:768|;";
    ASSERT_EQ(data.getString(), expected);

    MidiDataModel read;
    read.setFromString(expected);
    EXPECT_EQ(read.bpm, 120.0);
    EXPECT_EQ(read.scale.getRootNote(), 7);
    EXPECT_EQ(read.scale.getScaleNumber(), 1);
    EXPECT_EQ(read.getString(), expected);
}

TEST(MidiDataModel, roundTripsOtherTempiAndTimeSignatures)
{
    // Zero and fractional tempi are included; each must read back equal and write the same text
    // again.
    for (double bpm : {92.5, 0.0, 133.333, 999.0, 20.125})
    {
        MidiDataModel data;
        data.bpm = bpm;
        data.numerator = 7;
        data.denominator = 8;
        data.scale.setScaleNumber(4);
        addNote(data.sequence, 40, 1, 0, 336);
        addNote(data.sequence, 127, 127, 336, 672);

        MidiDataModel read;
        read.setFromString(data.getString());
        EXPECT_EQ(read.bpm, bpm);
        EXPECT_EQ(read.numerator, 7);
        EXPECT_EQ(read.denominator, 8);
        EXPECT_EQ(describe(read.sequence), describe(data.sequence));
        EXPECT_EQ(read.getString(), data.getString());
    }
}

TEST(MidiDataModel, anEmptyTextReadsAsTheResetState)
{
    MidiDataModel data;
    data.bpm = 99.0;
    data.numerator = 3;
    data.scale.setRootNote(5);
    addNote(data.sequence, 60, 100, 0, 96);

    // An empty text resets every field and empties the sequence instead of keeping the old values.
    data.setFromString({});
    EXPECT_EQ(data.getString(), "bpm:0;mt:4;mb:4;tpq:96;sRoot:0;sScale:2;data:;");
    EXPECT_EQ(data.sequence.getNumEvents(), 0);
}

TEST(MidiDataModel, readingRulesForFieldsAndEntries)
{
    struct Case
    {
        const char* what;
        juce::String text;
        juce::StringArray events;
    };
    // Worked cases: velocity 300 becomes 300 - 256 = 44 after the modulo, and note 188 becomes 188
    // & 127 = 60. "N61:5" lacks the comma, so note and velocity are 0, and a note-on at velocity 0
    // counts as a note-off in describe.
    const std::vector<Case> cases{
        {"velocity above 127 is limited", "data:N60,200:0|;", {"on 60 v127 @0"}},
        {"velocity is read modulo 256 first", "data:N60,300:0|;", {"on 60 v44 @0"}},
        {"note is masked to 7 bits", "data:N188,100:0|;", {"on 60 v100 @0"}},
        {"a note-on without comma is note 0 at velocity 0", "data:N61:5|;", {"off 0 @5"}},
        {"other first letters and entries without colon are skipped",
         "data:X60,100:0|N60,100|n60 5|n61:7|;",
         {"off 61 @7"}},
        {"keys are case-sensitive", "DATA:N60,100:0|;BPM:90;", {}},
        {"blanks around entries and values are trimmed",
         "data: N60 , 90 : 12 | n60 : 24 |;",
         {"on 60 v90 @12", "off 60 @24"}},
        {"equal ticks keep their order in the text",
         "data:n62:768|N64,100:768|N62,100:0|;",
         {"on 62 v100 @0", "off 62 @768", "on 64 v100 @768"}},
        {"line feeds inside pieces are removed", "da\nta:N60,100:0\n|;", {"on 60 v100 @0"}},
        {"time stamps are brought into the progression's range",
         "data:N60,100:-5|n60:99999999999|;",
         {"on 60 v100 @0", "off 60 @" + juce::String(MidiDataModel::maxTick)}},
    };
    // Each case reads into a fresh model, so no events remain from the case before.
    for (const auto& c : cases)
    {
        MidiDataModel data;
        data.setFromString(c.text);
        EXPECT_EQ(describe(data.sequence), c.events) << c.what;
    }

    MidiDataModel fields;
    // Numbers are taken from their leading characters, so "92.5x" gives 92.5 and "3abc" gives 3,
    // while "nope" gives 0. Unknown keys and pieces without a colon are skipped.
    fields.setFromString("bpm: 92.5x;mt:3abc;mb:-8;tpq:nope;sRoot:11;sScale:99;unknown:1;noColon");
    EXPECT_EQ(fields.bpm, 92.5);
    EXPECT_EQ(fields.numerator, 3);
    EXPECT_EQ(fields.denominator, -8) << "stored as written; the users check it";
    EXPECT_EQ(fields.ticksPerQuarter, 0);
    EXPECT_EQ(fields.scale.getRootNote(), 11);
    EXPECT_EQ(fields.scale.getScaleNumber(), 2) << "a scale number outside the table is ignored";

    // Digit strings long enough to overflow the framework's number reading read as no tempo.
    const struct
    {
        const char* text;
        double bpm;
    } tempi[] = {{"bpm:1e99999999999", 0.0},
                 {"bpm:-2E-0000000000000000000012345678901", 0.0},
                 {"bpm:1e-9999", 0.0},
                 {"bpm:1e0003", 1000.0},
                 {"bpm:0000000000000000000000000000000000000000000000120", 0.0},
                 {"bpm:120.000000000000000000000000001", 120.0},
                 {"bpm:-1e-999", 0.0}};
    for (const auto& t : tempi)
    {
        MidiDataModel tempo;
        tempo.setFromString(t.text);
        EXPECT_EQ(tempo.bpm, t.bpm) << t.text;
        // Reading the written text again must write the same text, so whatever value odd input
        // produced stays stable in the text form.
        MidiDataModel again;
        again.setFromString(tempo.getString());
        EXPECT_EQ(again.getString(), tempo.getString()) << t.text;
    }

    MidiDataModel huge;
    // Integer fields beyond the int range are held at its ends instead of wrapping around.
    huge.setFromString("mt:99999999999999999999;mb:-99999999999999999999");
    EXPECT_EQ(huge.numerator, std::numeric_limits<int>::max());
    EXPECT_EQ(huge.denominator, std::numeric_limits<int>::min());
}

// Channels are dropped and times are cut to whole ticks, so 767.9 becomes 767. The controller
// event is left out, and the note-on at velocity 0 is written as the note-off n60.
TEST(MidiDataModel, writesWholeTicksChannelFreeAndOnlyNoteEvents)
{
    MidiDataModel data;
    data.sequence.addEvent(juce::MidiMessage::noteOn(5, 60, (juce::uint8) 80).withTimeStamp(10.0));
    data.sequence.addEvent(juce::MidiMessage::controllerEvent(1, 7, 100).withTimeStamp(20.0));
    data.sequence.addEvent(juce::MidiMessage::noteOn(1, 60, (juce::uint8) 0).withTimeStamp(767.9));
    data.sequence.addEvent(juce::MidiMessage::noteOff(3, 61).withTimeStamp(768.0));
    EXPECT_EQ(data.getString(), "bpm:0;mt:4;mb:4;tpq:96;sRoot:0;sScale:2;data:N60,80:10|n60:767|n61:768|;");
}

TEST(MidiDataModel, aFloodOfEntriesIsCut)
{
    // Built as one standard string: appending to a framework string copies the whole text each
    // time, which takes seconds for a text of this length.
    std::string text = "data:";
    for (int i = 0; i < MidiDataModel::maxEvents + 10; ++i)
        text += "n60:" + std::to_string(i) + "|";
    MidiDataModel data;
    // The read returns false when entries are cut; the next read, which stays within the limit,
    // returns true again.
    EXPECT_FALSE(data.setFromString(juce::String(text + ";"))) << "the cut is reported";
    EXPECT_EQ(data.sequence.getNumEvents(), MidiDataModel::maxEvents);
    EXPECT_TRUE(data.setFromString("data:N60,100:0|n60:1|;"));

    // The pieces of a text count together: the cut falls in the order of the text, whatever the
    // time of what is cut.
    std::string pieces = "data:";
    // The first piece holds maxEvents - 1 entries and the second two, making maxEvents + 1 in all.
    // The cut keeps the first maxEvents in text order, so N61 stays and N62 goes, though both are
    // at tick 0.
    for (int i = 1; i < MidiDataModel::maxEvents; ++i)
        pieces += "n60:" + std::to_string(i) + "|";
    pieces += ";data:N61,100:0|N62,100:0|;";
    EXPECT_FALSE(data.setFromString(juce::String(pieces)));
    ASSERT_EQ(data.sequence.getNumEvents(), MidiDataModel::maxEvents);
    // After sorting by time, N61 at tick 0 comes first and the note-off at tick 1 second.
    const auto& first = data.sequence.getEventPointer(0)->message;
    const auto& second = data.sequence.getEventPointer(1)->message;
    EXPECT_TRUE(first.isNoteOn() && first.getNoteNumber() == 61 && first.getTimeStamp() == 0.0)
        << first.getDescription();
    EXPECT_TRUE(second.isNoteOff() && second.getNoteNumber() == 60 && second.getTimeStamp() == 1.0)
        << second.getDescription();
}

// For "abc" the hash is 97 * 31 * 31 + 98 * 31 + 99 = 96354. A negative result is negated, except
// the most negative int, which has no positive counterpart and stays as it is.
TEST(ChordHash, isTheWrappedBase31HashOverCodePointsMadePositive)
{
    struct Case
    {
        const char* what;
        juce::String text;
        int hash;
    };
    const std::vector<Case> cases{
        {"empty text", "", 0},
        {"three letters", "abc", 96354},
        {"a negative hash is negated", "bpm:120;", 1506430809},
        {"a wrapped negative hash is negated", "zzzzzzzzzz", 1580979136},
        {"the most negative value stays as it is", "polygenelubricants", std::numeric_limits<int>::min()},
        {"one code point outside ASCII", juce::String::fromUTF8("\xc3\xa9"), 233},
        {"a code point beyond 16 bits counts once", juce::String::fromUTF8("\xf0\x9f\x8e\xb9x"), 3965919},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ChordProgressionFiles::getChordHash(c.text), c.hash) << c.what;
}
