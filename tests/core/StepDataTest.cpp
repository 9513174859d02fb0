/*
 * Tests StepData, the text token for one step: its kind (empty, stop or note), note value, octave
 * shift, velocity, strum, and a brace group of keyed integer lists called extra data. Most tests
 * build a step from a token, or call setFromString, then check the fields and the text getString
 * writes, which must read back to itself. Other tests check that outside values are clamped, which
 * messages each setter posts, the order in which options are written, and the byte bound
 * maxExtraDataBytes enforced wherever options enter.
 */
#include "core/StepData.h"
#include "core/StringTools.h"

#include "support/FullestPage.h"
#include "support/MessagePump.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <utility>
#include <vector>

namespace
{
    enum class K
    {
        empty,
        stop,
        note
    };

    // Checks that exactly one kind flag is set and that stepType agrees: 2 for a note, 1 for a
    // stop, 0 for empty.
    K kindOf(const StepData& s)
    {
        EXPECT_EQ((int) s.isEmpty + (int) s.isStop + (int) s.isNote + (int) s.isStopNonChordNotes, 1);
        if (s.isNote)
        {
            EXPECT_EQ(s.stepType, 2);
            return K::note;
        }
        if (s.isStop)
        {
            EXPECT_EQ(s.stepType, 1);
            return K::stop;
        }
        EXPECT_EQ(s.stepType, 0);
        return K::empty;
    }
}

TEST(StepData, tokensReadAndWriteBack)
{
    // An empty token reads as note 0, "-" as empty and "#" as stop. Among fixed velocities the
    // highest wins and overrides a percentage: V7 is 100/127 = 0.787, written truncated as 78, and
    // V3 is 42/127, written as 33.
    const struct
    {
        const char* what;
        const char* token;
        K kind;
        int note;
        int octave;
        double velocity;
        int strum;
        // The text getString is expected to produce. Default velocity, octave and strum are
        // omitted, and an octave shift of 1 is written as a bare B.
        const char* written;
    } cases[] = {
        {"empty token is note 0", "", K::note, 0, 0, 1.0, 0, "0"},
        {"blanks around a number", "  12 ", K::note, 12, 0, 1.0, 0, "12"},
        {"negative note", "-3", K::note, -3, 0, 1.0, 0, "-3"},
        {"dash is empty", "-", K::empty, 0, 0, 1.0, 0, "-"},
        {"hash is stop", "#", K::stop, 0, 0, 1.0, 0, "#"},
        {"lone minus before octave reads 0", "-B", K::note, 0, 1, 1.0, 0, "0B"},
        {"velocity and strum", "1V(72)S(3)", K::note, 1, 0, 0.72, 3, "1V(72)S(3)"},
        {"octave then velocity", "0BV(95)", K::note, 0, 1, 0.95, 0, "0BV(95)"},
        {"octave down", "-2B(-1)", K::note, -2, -1, 1.0, 0, "-2B(-1)"},
        {"two octaves up and down", "4B(2)B(-2)", K::note, 0, 2, 1.0, 0, "0B(2)"},
        {"highest fixed velocity wins", "5V3V7", K::note, 5, 0, 100.0 / 127.0, 0, "5V(78)"},
        {"fixed velocity overrides percentage", "2V(50)V3", K::note, 2, 0, 42.0 / 127.0, 0, "2V(33)"},
        {"empty percentage is 0", "0V()", K::note, 0, 0, 0.0, 0, "0V(0)"},
        {"letters in percentage ignored", "0V(x)", K::note, 0, 0, 1.0, 0, "0"},
        {"minus in percentage ignored", "0V(-5)", K::note, 0, 0, 1.0, 0, "0"},
        {"percentage above 100 kept", "3V(150)", K::note, 3, 0, 1.5, 0, "3V(150)"},
        {"negative strum", "0S(-4)", K::note, 0, 0, 1.0, -4, "0S(-4)"},
        {"strum with letters ignored", "0S(4a)", K::note, 0, 0, 1.0, 0, "0"},
        {"left-over of B(3) spoils the note value", "7B(3)", K::note, 0, 1, 1.0, 0, "0B"},
        {"lower-case marks are not recognised", "1v(50)", K::note, 0, 0, 1.0, 0, "0"},
        {"unmatched brace gives note 0", "3{r(5)", K::note, 0, 0, 1.0, 0, "0"},
        {"stop with option", "#{r(100)}", K::stop, 0, 0, 1.0, 0, "#{r(100)}"},
        {"zero chance is not stored", "-{#(0)}", K::empty, 0, 0, 1.0, 0, "-"},
        {"empty list is stored but not written", "-{r()}", K::empty, 0, 0, 1.0, 0, "-"},
        {"note with option", "-2{r(100)}", K::note, -2, 0, 1.0, 0, "-2{r(100)}"},
        {"second group spoils the note value", "1{r(5)}{n(5)}", K::note, 0, 0, 1.0, 0, "0{r(5)}"},
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        // The dash makes the constructor read nothing, so setFromString does all of the parsing.
        StepData step("-", 0);
        step.setFromString(c.token);
        EXPECT_EQ(kindOf(step), c.kind);
        if (c.kind == K::note)
        {
            EXPECT_EQ(step.noteValue, c.note);
            EXPECT_EQ(step.octaveShift, c.octave);
            EXPECT_DOUBLE_EQ(step.velocity, c.velocity);
            EXPECT_EQ(step.strum, c.strum);
        }
        EXPECT_EQ(step.getString(), juce::String(c.written));

        // A second step rereads the written text. The round trip must be stable even where the
        // first read lost information.
        StepData reread("-", 1);
        reread.setFromString(step.getString());
        EXPECT_EQ(reread.getString(), step.getString()) << "a written token reads back to itself";
    }
}

TEST(StepData, constructorReadsEveryTokenButTheDash)
{
    // The constructor parses every token except "-", so an empty token becomes note 0.
    StepData special("", 0);
    EXPECT_TRUE(special.isNote);
    EXPECT_EQ(special.getString(), "0");

    // A dash leaves the constructed defaults: empty, velocity 1, no extra data, activity light 0,
    // and the given index kept.
    StepData empty("-", 7);
    EXPECT_TRUE(empty.isEmpty);
    EXPECT_EQ(empty.index, 7);
    EXPECT_DOUBLE_EQ(empty.velocity, 1.0);
    EXPECT_FALSE(empty.hasExtraData());
    EXPECT_EQ(empty.activityLight.load(), 0);
}

TEST(StepData, everyVelocityPercentageRoundTrips)
{
    for (int percentage = 0; percentage <= 1000; ++percentage)
    {
        StepData step("-", 0);
        step.setFromString("0V(" + juce::String(percentage) + ")");
        // Percentages from 0 to 1000 round-trip exactly; 100 is the default and is omitted.
        const juce::String expected = percentage == 100 ? "0" : "0V(" + juce::String(percentage) + ")";
        EXPECT_EQ(step.getString(), expected) << percentage;
    }

    StepData step("0", 0);
    step.setVelocityD(0.72);
    EXPECT_EQ(step.getString(), "0V(72)");
    // 0.29 times 100 is just under 29 in double arithmetic, yet 29 is expected, while 0.999 still
    // writes 99.
    step.setVelocityD(0.29);
    EXPECT_EQ(step.getString(), "0V(29)");
    step.setVelocityD(0.999);
    EXPECT_EQ(step.getString(), "0V(99)") << "a fraction of a percent is still truncated";
}

TEST(StepData, fixedVelocitiesAreWrittenAsTruncatedPercentages)
{
    // Fixed velocity k maps to a value out of 127 and is written as a truncated percentage: V3 is
    // 33.07% and V7 is 78.7%. V9 writes as the omitted default.
    const int expected[] = {11, 22, 33, 44, 55, 66, 78, 88, 100};
    for (int k = 1; k <= 9; ++k)
    {
        StepData step("0V" + juce::String(k), 0);
        const juce::String written = expected[k - 1] == 100 ? "0" : "0V(" + juce::String(expected[k - 1]) + ")";
        EXPECT_EQ(step.getString(), written) << "V" << k;
    }
}

TEST(StepData, valuesFromOutsideAreBounded)
{
    // Out-of-range numbers in a token clamp to the StepData max constants: the huge note to
    // maxNoteValue, the large negative strum to -maxStrum, and the huge percentage to maxVelocity.
    StepData step("99999999999999S(-99999999)V(99999999999999)B(2)", 0);
    EXPECT_EQ(step.noteValue, StepData::maxNoteValue);
    EXPECT_EQ(step.strum, -StepData::maxStrum);
    EXPECT_DOUBLE_EQ(step.velocity, StepData::maxVelocity);
    EXPECT_EQ(step.octaveShift, 2);

    // The most negative int clamps to -maxNoteValue.
    step.setNoteValue(std::numeric_limits<int>::min());
    EXPECT_EQ(step.noteValue, -StepData::maxNoteValue);
    step.setOctaveShift(1000);
    EXPECT_EQ(step.octaveShift, StepData::maxOctaveShift);
    // A negative velocity becomes 0. NaN then leaves that 0 in place, and infinity is also
    // expected to leave 0.
    step.setVelocityD(-0.5);
    EXPECT_DOUBLE_EQ(step.velocity, 0.0);
    step.setVelocityD(std::nan(""));
    EXPECT_DOUBLE_EQ(step.velocity, 0.0) << "a value that is not a number is ignored";
    step.setVelocityD(std::numeric_limits<double>::infinity());
    EXPECT_DOUBLE_EQ(step.velocity, 0.0);
}

TEST(StepData, kindOperationsKeepOrResetFields)
{
    StepData step("3B(2)V(40)S(5){r(50)}", 0);
    // setEmpty keeps the note fields and the extra data, but only "-" and the group are written.
    step.setEmpty();
    EXPECT_TRUE(step.isEmpty);
    EXPECT_EQ(step.noteValue, 3);
    EXPECT_EQ(step.octaveShift, 2);
    EXPECT_EQ(step.getString(), "-{r(50)}");

    step.setStopNonChordNotes();
    EXPECT_TRUE(step.isStopNonChordNotes);
    EXPECT_EQ(step.stepType, 1);
    EXPECT_EQ(step.getString(), "-{r(50)}") << "no token of its own";

    // setNote resets note value, octave, velocity and strum to their defaults while keeping the
    // options.
    step.setNote();
    EXPECT_EQ(step.getString(), "0{r(50)}") << "note fields reset, extra data kept";
}

TEST(StepData, extraDataIsReadLeniently)
{
    // Blanks are skipped and a list starts after the key's second character, so "r [ 7 )" gives r
    // = 7. The unknown key x is stored but left out of the written text.
    StepData step("0{ n(a, -3, 4-) r [ 7 ) x(50) n(5,6) m(1) }", 0);
    ASSERT_NE(step.getExtraDataValues("n"), nullptr);
    EXPECT_EQ(*step.getExtraDataValues("n"), juce::Array<int>({5, 6})) << "a key given twice keeps its last list";
    ASSERT_NE(step.getExtraDataValues("r"), nullptr);
    EXPECT_EQ(*step.getExtraDataValues("r"), juce::Array<int>({7})) << "the second character is skipped";
    ASSERT_NE(step.getExtraDataValues("x"), nullptr) << "unknown keys are stored";
    EXPECT_EQ(step.getString(), "0{r(7)m(1)n(5,6)}") << "unknown keys are never written";

    // Entries that are not numbers read as 0: "a" gives 0, "4-" gives its leading 4, and "--2" is
    // expected to give 0.
    step.setExtraDataValuesFromString("{n(5, a, -3, 4-, --2)}");
    ASSERT_NE(step.getExtraDataValues("n"), nullptr);
    EXPECT_EQ(*step.getExtraDataValues("n"), juce::Array<int>({5, 0, -3, 4, 0}));
    EXPECT_EQ(step.getExtraDataValues("r"), nullptr) << "reading replaces all extra data";
}

TEST(StepData, extraDataIsReadAsTheTokenReadingAlwaysReadIt)
{
    // The reading as it was written first, with the framework's token lists: every text must give
    // the same options.
    const auto readWithTokens = [](const juce::String& text)
    {
        std::vector<std::pair<juce::String, juce::Array<int>>> options;
        juce::StringArray pieces;
        // Removes every brace and blank, then splits at each ')'. The key is the first character
        // and the values start at the third.
        pieces.addTokens(text.removeCharacters("{} "), ")", "");
        for (auto& rawPiece : pieces)
        {
            const auto piece = rawPiece.trim();
            if (piece.isEmpty())
                continue;
            const auto valueText = piece.substring(2).trim();
            juce::Array<int> values;
            if (valueText.isNotEmpty())
            {
                juce::StringArray tokens;
                tokens.addTokens(valueText, ",", "");
                for (auto& token : tokens)
                    values.add(token.trim().containsOnly("-0123456789") ? StringTools::readLeadingInteger(token.trim())
                                                                        : 0);
            }
            // An empty value text still stores the key with an empty list, as "r()" shows.
            options.emplace_back(piece.substring(0, 1), values);
        }
        return options;
    };

    // The texts cover blanks and control characters, trailing and lone commas, unclosed groups,
    // values past the int range, repeated keys and multi-byte UTF-8 keys.
    const juce::String cases[] = {
        "",
        "{}",
        "{r(50)}",
        "{r(50,2)n(-3,4)}",
        "{ r ( 5 0 , 2 ) }",
        "r(1,2,)",
        "r(,)",
        "r(",
        "r",
        "rr",
        ")))r(3)))",
        "n(1\t,\n2)\tv(\r7\r)",
        "\tn\t(1)",
        "m(99999999999,-2147483648,2147483647,-99999999999)",
        "o(1-2,--3,-,+4,0x5,1e3)",
        "s(5)s(6)s(0)",
        juce::String::fromUTF8("\xc3\xa9(4)\xe2\x82\xac(\xe2\x82\xac"
                               "5,6\xc3\xa9)"),
        "#(1,2)-(3)v(\n)",
    };
    for (const auto& text : cases)
    {
        SCOPED_TRACE(text.toStdString());
        StepData step("-", 0);
        step.setExtraDataValuesFromString(text);
        StepData expected("-", 0);
        for (const auto& [key, values] : readWithTokens(text))
            expected.setExtraDataValue(key, values);
        // Stored lists are compared key by key, then the written text is compared, since stored
        // unknown keys never appear in the written form.
        for (const auto key : {"r", "n", "v", "m", "o", "s", "#", "-", "\xc3\xa9", "\xe2\x82\xac"})
        {
            const auto* read = step.getExtraDataValues(juce::String::fromUTF8(key));
            const auto* wanted = expected.getExtraDataValues(juce::String::fromUTF8(key));
            ASSERT_EQ(read != nullptr, wanted != nullptr) << key;
            if (read != nullptr)
            {
                EXPECT_EQ(*read, *wanted) << key;
            }
        }
        EXPECT_EQ(step.getExtraDataString(), expected.getExtraDataString());
    }
}

TEST(StepData, extraDataIsWrittenInSlotOrderNewestFirst)
{
    // The written order is not the input order; here m is written before n.
    StepData step("0{n(50,103)m(20,30)}", 0);
    EXPECT_EQ(step.getExtraDataString(), "{m(20,30)n(50,103)}");

    step.setExtraDataValuesFromString("{o(1)v(2)n(3)m(4)-(5)s(6)#(7)r(8)}");
    EXPECT_EQ(step.getExtraDataString(), "{r(8)#(7)s(6)-(5)m(4)n(3)v(2)o(1)}");

    // Changing v's values keeps its position.
    step.setExtraDataValue("v", {9});
    EXPECT_EQ(step.getExtraDataString(), "{r(8)#(7)s(6)-(5)m(4)n(3)v(9)o(1)}") << "changing values keeps the place";
    // A list whose first value is 0 removes the key, so v is added back afresh and is written
    // ahead of n.
    step.setExtraDataValue("v", {0});
    step.setExtraDataValue("v", {9});
    EXPECT_EQ(step.getExtraDataString(), "{r(8)#(7)s(6)-(5)m(4)v(9)n(3)o(1)}") << "re-added goes first in its slot";
}

TEST(StepData, extraDataMessages)
{
    StepData step("0", 0);
    // Messages from construction are flushed before recording starts.
    testing_support::pumpPendingMessages();
    testing_support::MessageRecorder recorder(step);

    step.setExtraDataValue("n", {50, 3});
    // Repeating an identical list posts nothing, so the count stays 1.
    step.setExtraDataValue("n", {50, 3});
    testing_support::pumpPendingMessages();
    EXPECT_EQ(recorder.count("extradataChange"), 1) << "an equal list sends nothing";

    // A list starting with 0 removes n and posts a change.
    step.setExtraDataValue("n", {0, 3});
    testing_support::pumpPendingMessages();
    EXPECT_EQ(step.getExtraDataValues("n"), nullptr);
    EXPECT_EQ(recorder.count("extradataChange"), 2);

    step.setExtraDataValue("n", {0, 3});
    testing_support::pumpPendingMessages();
    EXPECT_EQ(recorder.count("extradataChange"), 3) << "a zero entry that removed nothing still announces";
}

TEST(StepData, readingManyKeysGivesWhatSettingThemOneByOneGives)
{
    // Long enough for the reader's index of keys: 40 keys, most removed again, one re-added, one
    // changed, a zero for a key that is not there, and an equal list that changes nothing.
    juce::String text("{");
    std::vector<std::pair<juce::String, juce::Array<int>>> pieces;
    auto add = [&](int key, juce::Array<int> values)
    {
        // Keys are single characters from U+0100 upward, so they cannot collide with the ASCII
        // keys used elsewhere in the tests.
        const auto name = juce::String::charToString((juce::juce_wchar)(0x100 + key));
        pieces.emplace_back(name, values);
        text << name << "(";
        for (int i = 0; i < values.size(); ++i)
            text << (i > 0 ? "," : "") << values[i];
        text << ")";
    };
    // Adds 40 keys and removes the first 30 with {0}. It then re-adds key 5, changes 35, gives 36
    // its existing list again, and zeroes 99, which was never added. That leaves keys 30 to 39
    // plus 5, which is 11.
    for (int key = 0; key < 40; ++key)
        add(key, {key + 1, key});
    for (int key = 0; key < 30; ++key)
        add(key, {0});
    add(5, {7});
    add(35, {9, 9, 9});
    add(36, {37, 36});
    add(99, {0, 1});
    text << "}";

    StepData oneByOne("0", 0);
    for (const auto& [key, values] : pieces)
        oneByOne.setExtraDataValue(key, values);

    // The step starts with r(1), so reading must first clear the old data.
    StepData read("0{r(1)}", 0);
    testing_support::pumpPendingMessages();
    testing_support::MessageRecorder recorder(read);
    read.setExtraDataValuesFromString(text);

    // Reading the whole text must give the same stored keys, values and order as setting the
    // pieces one by one.
    ASSERT_EQ(read.extraData.size(), 11u);
    ASSERT_EQ(read.extraData.size(), oneByOne.extraData.size());
    for (size_t i = 0; i < read.extraData.size(); ++i)
    {
        EXPECT_EQ(read.extraData[i].key, oneByOne.extraData[i].key) << i;
        EXPECT_EQ(read.extraData[i].values, oneByOne.extraData[i].values) << i;
    }
    // Key 30 is the oldest survivor, and key 5 was added again after all the others.
    EXPECT_EQ(read.extraData.front().key, juce::String::charToString(0x100 + 30)) << "kept in the order first added";
    EXPECT_EQ(read.extraData.back().key, juce::String::charToString(0x100 + 5)) << "re-added goes last";
    EXPECT_EQ(*read.getExtraDataValues(juce::String::charToString(0x100 + 35)), juce::Array<int>({9, 9, 9}));
    testing_support::pumpPendingMessages();
    EXPECT_EQ(recorder.count("extradataChange"), 2) << "once for emptying, once for the text";

    recorder.messages.clear();
    read.setExtraDataValuesFromString("{}");
    // "{}" clears the single remaining key; "{n(0)}" then removes nothing.
    read.setExtraDataValuesFromString("{n(0)}");
    testing_support::pumpPendingMessages();
    EXPECT_EQ(recorder.count("extradataChange"), 2) << "emptying, then a zero entry that removed nothing";
}

TEST(StepData, readingATokenAnnouncesWhatChanged)
{
    StepData step("-", 0);
    testing_support::pumpPendingMessages();
    testing_support::MessageRecorder recorder(step);

    // Each changed field posts its own message, followed by completeChange.
    step.setFromString("1V(72)");
    testing_support::pumpPendingMessages();
    EXPECT_EQ(recorder.messages,
              juce::StringArray({"setNoteChange", "velocityChange", "noteValueChange", "completeChange"}));

    recorder.messages.clear();
    // "#" posts setStopChange and completeChange. setStop posts again though the step is already a
    // stop. noteValue is still 1 from the earlier token, so setNoteValue(1) posts nothing.
    step.setFromString("#");
    step.setStop();
    step.setNoteValue(1);
    testing_support::pumpPendingMessages();
    EXPECT_EQ(recorder.messages, juce::StringArray({"setStopChange", "completeChange", "setStopChange"}))
        << "kind operations always announce, equal values never do";
}

TEST(StepData, activityLightCountsAndNeverGoesNegative)
{
    StepData step("0", 0);
    testing_support::pumpPendingMessages();
    testing_support::MessageRecorder recorder(step);

    // A positive value adds one whatever its size, and 0 subtracts one without going below 0. The
    // sequence 0, 1, 5, 0 therefore gives 0, 1, 2, 1, and every call posts activityLight, even the
    // first one that changed nothing.
    step.setActivityLight(0);
    EXPECT_EQ(step.activityLight.load(), 0);
    step.setActivityLight(1);
    step.setActivityLight(5);
    EXPECT_EQ(step.activityLight.load(), 2);
    step.setActivityLight(0);
    EXPECT_EQ(step.activityLight.load(), 1);
    testing_support::pumpPendingMessages();
    EXPECT_EQ(recorder.count("activityLight"), 4);
}

TEST(StepData, copyTakesNoteFieldsAndWrittenOptions)
{
    StepData source("4B(-1)V(60)S(2){n(50,1)x(5)v(20,3)}", 0);
    StepData target("#{r(100)}", 9);
    testing_support::pumpPendingMessages();
    testing_support::MessageRecorder recorder(target);

    // The target becomes a note with the source's note value, octave, velocity, strum and written
    // options, and keeps its own index 9. Its stop and its r option are replaced.
    target.copyNoteFieldsFrom(source);
    EXPECT_TRUE(target.isNote);
    EXPECT_EQ(target.getString(), "4B(-1)V(60)S(2){n(50,1)v(20,3)}");
    EXPECT_EQ(target.getExtraDataValues("x"), nullptr) << "only written options travel";
    EXPECT_EQ(target.index, 9);
    testing_support::pumpPendingMessages();
    const int messagesAfterFirstCopy = recorder.messages.size();
    EXPECT_GT(recorder.count("extradataChange"), 0);

    // Every field already matches, so a second copy posts no messages.
    target.copyNoteFieldsFrom(source);
    testing_support::pumpPendingMessages();
    EXPECT_EQ(recorder.messages.size(), messagesAfterFirstCopy) << "copying the same step again changes nothing";
}

using testing_support::optionsOfWrittenBytes;

// writtenExtraDataBytes predicts the UTF-8 size getExtraDataString will have after a step reads
// the text.
TEST(StepData, theWrittenSizeOfOptionsIsKnownBeforeTheyAreRead)
{
    // What reading a text leaves a step to write, counted without reading it into the step: the
    // last list of each written key, chances of 0, empty values, keys that are never written.
    const char* texts[] = {"",
                           "{}",
                           "{r(100)}",
                           "{ n ( 3 ,\t4 ) v(1,x,) }",
                           "{n(50,103)n(0)}",
                           "{n(0)n(50,103)}",
                           "{r()}",
                           "{x(5)r(7)y(9,9)}",
                           "{r(-2147483648,99999999999,-0,007)}",
                           "{o(1)v(2)n(3)m(4)-(5)s(6)#(7)r(8)r(9,9)}",
                           "n(5, a, -3, 4-, --2",
                           "{r(1,,,,)}"};
    for (const auto* text : texts)
    {
        StepData step("-", 0);
        // Every text here is accepted, so the step holds exactly what it read.
        ASSERT_TRUE(step.setExtraDataValuesFromString(juce::String::fromUTF8(text))) << text;
        EXPECT_EQ(StepData::writtenExtraDataBytes(juce::String::fromUTF8(text)),
                  (size_t) step.getExtraDataString().getNumBytesAsUTF8())
            << text;
    }
}

TEST(StepData, optionsLongerThanAStepHoldsAreRefusedWhereTheyEnter)
{
    // optionsOfWrittenBytes builds an option text whose written form has the given number of
    // bytes. extraDataTextFits judges a text by what it would write, not by its own length.
    const auto fullest = optionsOfWrittenBytes(StepData::maxExtraDataBytes);
    const auto beyond = optionsOfWrittenBytes(StepData::maxExtraDataBytes + 1);
    ASSERT_EQ((size_t) fullest.length(), StepData::maxExtraDataBytes);
    EXPECT_TRUE(StepData::extraDataTextFits(fullest));
    EXPECT_FALSE(StepData::extraDataTextFits(beyond));
    EXPECT_TRUE(StepData::extraDataTextFits("{r(" + juce::String::repeatedString("1,", 200) + "0)r(0)n(5)}"))
        << "a long list removed again by a later piece writes nothing of it";

    StepData step("#{n(50,3)}", 0);
    // A text of exactly the bound is accepted and written back unchanged.
    EXPECT_TRUE(step.setExtraDataValuesFromString(fullest));
    EXPECT_EQ(step.getExtraDataString(), fullest) << "a step holds options up to the bound, written as read";
    // The refused text returns false and leaves the previous options in place.
    EXPECT_FALSE(step.setExtraDataValuesFromString(beyond));
    EXPECT_EQ(step.getExtraDataString(), fullest) << "a refused text changes nothing";

    step.setExtraDataValuesFromString("{n(50,3)}");
    juce::Array<int> values;
    // Adds 1s until the length of "{r()n(50,3)}" plus two bytes per value passes the bound. The
    // real written length is one less, because the last value has no comma, and the refusal shows
    // that it still exceeds the bound.
    while ((size_t) juce::String("{r()n(50,3)}").length() + (size_t) values.size() * 2 <= StepData::maxExtraDataBytes)
        values.add(1);
    EXPECT_FALSE(step.setExtraDataValue("r", values)) << "one value past what fits beside n(50,3)";
    EXPECT_EQ(step.getExtraDataString(), "{n(50,3)}");
    // One value fewer writes two bytes less, so the options fit.
    values.removeLast();
    EXPECT_TRUE(step.setExtraDataValue("r", values));
    EXPECT_EQ((size_t) step.getExtraDataString().length(), StepData::maxExtraDataBytes - 1) << "2 bytes a value";
    EXPECT_TRUE(step.setExtraDataValue("x", {1, 2, 3})) << "options that are never written take no room";

    // The token's note still reads as 3; only its over-long group is dropped.
    StepData token("3" + beyond, 0);
    EXPECT_TRUE(token.isNote);
    EXPECT_EQ(token.noteValue, 3);
    EXPECT_FALSE(token.hasExtraData()) << "a token's group that is too long is dropped";
    EXPECT_EQ(token.getString(), "3");
}
