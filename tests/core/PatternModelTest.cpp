/*
 * Checks PatternModel: reading and writing pattern strings with their flags, length changes and
 * limits, the display offset, step lookup and the special chord-change step, change messages under
 * a quiet page, and init and reset. Tests written with TEST build a pattern with a null page, so
 * it stands alone. The PatternOnPage fixture instead borrows the first pattern of page 1 of a
 * PluginModel, so the page's quiet flag and the chord-change codes of the page and the model come
 * into play. Messages are checked only after the pending ones are pumped.
 */
#include "core/PatternModel.h"
#include "app/PluginModel.h"

#include "support/ManualClock.h"
#include "support/MessagePump.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace
{
    /** A plug-in model whose page 1 lends its patterns to the tests. */
    struct PatternOnPage : ::testing::Test
    {
        testing_support::ManualClock clock;
        PluginModel model;
        PageModel& page = *model.getPage(1);
        // The pattern at position 0 of page 1; like page, it depends on model being built first.
        PatternModel& pattern = *model.getPatternModelForId(page.patternIDs[0]);

        // Drops messages queued while the model was built.
        void SetUp() override { testing_support::pumpPendingMessages(); }
    };

    // Gives count tokens that cycle through -3 to 3; for example count 4 gives "-3|-2|-1|0".
    juce::String numberedTokens(int count)
    {
        juce::StringArray tokens;
        for (int i = 0; i < count; ++i)
            tokens.add(juce::String(i % 7 - 3));
        return tokens.joinIntoString("|");
    }
}

TEST(PatternModel, patternStringsReadAndWriteBack)
{
    // Each case gives the text read, the fields it must produce and the text written back. For
    // example, "0|-|" has three tokens; the empty last one becomes note 0, so it is written as
    // "0|-|0". Flag names match in any case and, as the child case shows, also work after the
    // first separator.
    const struct
    {
        const char* what;
        const char* text;
        int length;
        int mode;
        int inputSource;
        int noteLength;
        const char* written;
    } cases[] = {
        {"the default pattern", "0|-|-|-", 4, 1, 0, 24, "0|-|-|-"},
        {"trailing separator adds a note 0", "0|-|", 3, 1, 0, 24, "0|-|0"},
        {"blanks around the string", "  1|#  ", 2, 1, 0, 24, "1|#"},
        {"empty string keeps step 0", "", 1, 1, 0, 24, "0"},
        {"lower-case full-chord flag", "mode_full_chord0|#", 2, 2, 0, 24, "0|#"},
        {"input flag", "MODE_INPUT2|-", 2, 1, 0, 24, "2|-"},
        {"full chord wins and the other flag spoils its step", "MODE_FULL_CHORD1|MODE_INPUT1", 2, 2, 0, 24, "1|0"},
        {"child flag", "0|Set_As_Child1", 2, 1, -1, 24, "0|1"},
        {"thirty-second flag", "LENGTH_THIRTYSECOND0|1|LENGTH_THIRTYSECOND", 3, 1, 0, 12, "0|1|0"},
        {"factory page 0 pattern", "0|-|1|-|2|-", 6, 1, 0, 24, "0|-|1|-|2|-"},
        {"steps with attributes", "1V(72)S(3)|-2{r(100)}|#{n(50,103)}", 3, 1, 0, 24,
         "1V(72)S(3)|-2{r(100)}|#{n(50,103)}"},
    };
    for (auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Each case starts from a fresh default pattern, so only the text decides the fields.
        PatternModel pattern(PatternModel::defaultPatternString, nullptr);
        pattern.setFromPatternString(c.text);
        EXPECT_EQ(pattern.length, c.length);
        EXPECT_EQ(pattern.mode, c.mode);
        EXPECT_EQ(pattern.inputSource, c.inputSource);
        EXPECT_EQ(pattern.noteLength, c.noteLength);
        EXPECT_EQ(pattern.getPatternString(), juce::String(c.written));
    }
}

TEST(PatternModel, flagsNeverResetFields)
{
    // Three flags run together before the first step set mode 2, input source -1 and note length
    // 12; a later string without flags leaves all three as they were.
    PatternModel pattern("MODE_FULL_CHORDSET_AS_CHILDLENGTH_THIRTYSECOND0", nullptr);
    pattern.setFromPatternString("0|1");
    EXPECT_EQ(pattern.mode, 2);
    EXPECT_EQ(pattern.inputSource, -1);
    EXPECT_EQ(pattern.noteLength, 12);
}

TEST(PatternModel, tokensBeyondTheLongestPatternAreIgnored)
{
    // Of 600 tokens only the first maxLength are read and stored.
    PatternModel pattern(numberedTokens(600), nullptr);
    EXPECT_EQ(pattern.length, PatternModel::maxLength);
    EXPECT_EQ(pattern.getNumberOfStoredSteps(), PatternModel::maxLength);
    EXPECT_EQ(pattern.getPatternString(), numberedTokens(PatternModel::maxLength));
}

TEST(PatternModel, lengthChangesRepeatEmptyOrBound)
{
    const struct
    {
        const char* what;
        const char* start;
        int newLength;
        const char* written;
    } cases[] = {
        {"a multiple repeats the steps with their options", "0|1{r(50)}|2|3", 8, "0|1{r(50)}|2|3|0|1{r(50)}|2|3"},
        {"a multiple of a longer pattern", "0|1|2", 9, "0|1|2|0|1|2|0|1|2"},
        {"not a multiple gives empty steps", "0|1|2|3", 6, "0|1|2|3|-|-"},
        {"from length 1 nothing repeats", "5", 3, "5|-|-"},
        {"shorter keeps the first steps", "0|1|2|3", 2, "0|1"},
        {"too long is bounded", "0|1", 600, nullptr},
        {"zero is one", "0|1", 0, "0"},
        {"negative is one", "0|1", -7, "0"},
    };
    for (auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        PatternModel pattern(c.start, nullptr);
        pattern.setLength(c.newLength);
        // A null written text marks the bounded case. Its last step is "1", the second of the
        // repeated pair "0|1".
        if (c.written != nullptr)
        {
            EXPECT_EQ(pattern.getPatternString(), juce::String(c.written));
        }
        else
        {
            EXPECT_EQ(pattern.length, PatternModel::maxLength);
            EXPECT_EQ(pattern.getStepDataForStep(PatternModel::maxLength - 1, false)->getString(), "1");
        }
    }
}

TEST(PatternModel, shortenedStepsComeBackEmptyWithoutOptions)
{
    PatternModel pattern("0|1|2|3|4{r(20)}|5|6{n(50,2)}|7", nullptr);
    pattern.setLength(4);
    // Shortening only lowers the length; the eight steps stay stored.
    EXPECT_EQ(pattern.getNumberOfStoredSteps(), 8) << "steps stay in the array";
    pattern.setLength(7);
    // Steps 4 to 6 come back as "-" and lose their options, while the note value that was stored
    // stays.
    EXPECT_EQ(pattern.getPatternString(), "0|1|2|3|-|-|-");
    EXPECT_FALSE(pattern.getStepDataForStep(4, false)->hasExtraData());
    EXPECT_EQ(pattern.getStepDataForStep(6, false)->noteValue, 6) << "note fields of emptied steps stay";
}

TEST(PatternModel, displayOffsetFollowsTheLength)
{
    PatternModel pattern(numberedTokens(40), nullptr);
    pattern.setDisplayStepOffset(32);
    EXPECT_EQ(pattern.displayStepOffset, 32);
    // At length 20 the offset 32 falls back to 16, the last multiple of 16 below the length.
    pattern.setLength(20);
    EXPECT_EQ(pattern.displayStepOffset, 16);

    pattern.setDisplayStepOffset(8);
    EXPECT_EQ(pattern.displayStepOffset, 16) << "not a multiple of 16";
    // A value that is not a multiple of 16 is ignored, while out-of-range values are bounded: 600
    // gives 496 and -32 gives 0.
    pattern.setDisplayStepOffset(600);
    EXPECT_EQ(pattern.displayStepOffset, 496);
    pattern.setDisplayStepOffset(-32);
    EXPECT_EQ(pattern.displayStepOffset, 0);
}

TEST(PatternModel, stepLookupWrapsAndCopiesNotesIntoTheSpecialStep)
{
    PatternModel pattern("0|1B|-|#", nullptr);
    // Four steps, so step 5 wraps to step 1 (5 mod 4); a negative step gives nullptr.
    EXPECT_EQ(pattern.getStepDataForStep(5, false), pattern.getStepDataForStep(1, false));
    EXPECT_EQ(pattern.getStepDataForStep(-1, false), nullptr);

    EXPECT_EQ(pattern.specialChordChangeStep.getString(), "0");
    pattern.getStepDataForStep(1, false);
    EXPECT_EQ(pattern.specialChordChangeStep.getString(), "0") << "without copy nothing is copied";
    // With copy true the note step "1B" is copied into the special step; the rest "#" at step 3 is
    // not a note and leaves it alone.
    pattern.getStepDataForStep(5, true);
    EXPECT_EQ(pattern.specialChordChangeStep.getString(), "1B");
    pattern.getStepDataForStep(3, true);
    EXPECT_EQ(pattern.specialChordChangeStep.getString(), "1B") << "only note steps are copied";
}

TEST(PatternModel, patternWithoutPageOrModelUsesItsOwnChordChangeOnly)
{
    // Without a page or model, only the pattern's own transformer code can change the special
    // step, and a stop code makes it a stop step.
    PatternModel pattern("3B", nullptr);
    pattern.getStepDataForStep(0, true);
    EXPECT_EQ(pattern.getStepDataForSpecialChordChanges()->getString(), "3B");
    pattern.inputTransformer.setChordChangeValue(InputTransformer::chordChangeStopAllNotes);
    EXPECT_TRUE(pattern.getStepDataForSpecialChordChanges()->isStop);
}

TEST_F(PatternOnPage, chordChangeCodeComesFromPatternThenPageThenModel)
{
    pattern.setFromPatternString("4{r(30)}|-");
    pattern.getStepDataForStep(0, true);

    // The first non-zero code decides, checked in the order pattern, page, model. Stop-all gives
    // "#", trigger-zero gives "0", stop-non-chord gives "-" with isStopNonChordNotes set, and no
    // code or repeat keeps the copied note.
    const struct
    {
        const char* what;
        int patternCode;
        int pageCode;
        int modelCode;
        const char* written;
        bool stopNonChordNotes;
    } cases[] = {
        {"no code keeps the last note played", 0, 0, 0, "4{r(30)}", false},
        {"repeat keeps it too", 0, 0, InputTransformer::chordChangeRepeatLastTrigger, "4{r(30)}", false},
        {"page code when the pattern has none", 0, InputTransformer::chordChangeStopAllNotes, 0, "#", false},
        {"pattern code wins", InputTransformer::chordChangeTriggerZero, InputTransformer::chordChangeStopAllNotes, 0,
         "0", false},
        {"model code last", 0, 0, InputTransformer::chordChangeStopNonChordNotes, "-", true},
    };
    for (auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Copies step 0 again so each case starts from the note "4{r(30)}", because the step that
        // is checked is the special step itself, which an earlier case may have changed.
        pattern.getStepDataForStep(0, true);
        pattern.inputTransformer.setChordChangeValue(c.patternCode);
        page.inputTransformer.setChordChangeValue(c.pageCode);
        model.inputTransformer.setChordChangeValue(c.modelCode);
        auto* step = pattern.getStepDataForSpecialChordChanges();
        ASSERT_EQ(step, &pattern.specialChordChangeStep);
        EXPECT_EQ(step->getString(), juce::String(c.written));
        EXPECT_EQ(step->isStopNonChordNotes, c.stopNonChordNotes);
    }
}

TEST_F(PatternOnPage, settersAnnounceUnlessThePageIsQuiet)
{
    testing_support::MessageRecorder recorder(pattern);

    pattern.setActive(1, true);
    pattern.setWeight(3);
    // The repeated weight sends nothing, so six calls give five messages.
    pattern.setWeight(3);
    pattern.setChannel(5);
    pattern.setMode(2);
    pattern.setLength(8);
    testing_support::pumpPendingMessages();
    EXPECT_EQ(recorder.messages,
              juce::StringArray({"activeChange", "weightChange", "inputSourceChange", "modeChange", "lengthChange"}));

    recorder.messages.clear();
    page.quiet = true;
    pattern.setActive(0, true);
    pattern.setStartHere(1);
    pattern.setFromPatternString("MODE_INPUT0|1");
    // The transformer's own change is held back as well.
    pattern.inputTransformer.setFxValue(0, 5);
    testing_support::pumpPendingMessages();
    EXPECT_EQ(pattern.active, 0) << "fields change while quiet";
    EXPECT_EQ(pattern.startHere, 1);
    EXPECT_EQ(pattern.mode, 1);
    EXPECT_TRUE(recorder.messages.isEmpty()) << recorder.messages.joinIntoString(",");

    page.quiet = false;
    pattern.inputTransformer.setFxValue(0, 6);
    testing_support::pumpMessagesUntil([&] { return recorder.count("setInputTransformerValues") > 0; });
    EXPECT_EQ(recorder.count("setInputTransformerValues"), 1) << "the own transformer's messages are passed on";
}

TEST_F(PatternOnPage, touchMarksOnlyChangesOfTheActiveState)
{
    // The touch mark is set only when the second argument is true and the active state actually
    // changes; once set, it stays.
    pattern.setActive(1, false);
    EXPECT_EQ(pattern.hasBeenTouched, 0);
    pattern.setActive(1, true);
    EXPECT_EQ(pattern.hasBeenTouched, 0) << "no change, no touch";
    pattern.setActive(0, true);
    EXPECT_EQ(pattern.hasBeenTouched, 1);
    pattern.setActive(1, false);
    EXPECT_EQ(pattern.hasBeenTouched, 1) << "stays touched";
}

TEST_F(PatternOnPage, initResetsStepsAndOptionallySettings)
{
    auto change = [this]
    {
        pattern.setFromPatternString("MODE_FULL_CHORD1|2|3|4|5");
        pattern.setActive(1, true);
        pattern.setWeight(4);
        pattern.setRepeat(-1);
        pattern.setOctShift(2);
        pattern.setChannel(3);
        pattern.gate = 0.5;
        pattern.inputTransformer.setValuesFromString("9,20_1000");
        // Turns the special step into a stop; init must make it a note again.
        pattern.specialChordChangeStep.setStop();
    };

    change();
    // With both flags true only the steps and the special step are reset. Mode, weight, touch mark
    // and the transformer's chord-change code stay.
    pattern.init(true, true);
    EXPECT_EQ(pattern.getPatternString(), "0|-|-|-");
    EXPECT_TRUE(pattern.specialChordChangeStep.isNote);
    EXPECT_EQ(pattern.mode, 2) << "steps only";
    EXPECT_EQ(pattern.weight, 4);
    EXPECT_EQ(pattern.hasBeenTouched, 1);
    EXPECT_EQ(pattern.inputTransformer.getChordChangeValue(), 1000);

    // With both flags false the settings return to defaults, all but the channel.
    pattern.init(false, false);
    EXPECT_EQ(pattern.mode, 1);
    EXPECT_EQ(pattern.weight, 10);
    EXPECT_EQ(pattern.active, 0);
    EXPECT_EQ(pattern.repeat, 0);
    EXPECT_EQ(pattern.octShift, 0);
    EXPECT_DOUBLE_EQ(pattern.gate, 1.0);
    EXPECT_EQ(pattern.hasBeenTouched, 0);
    EXPECT_EQ(pattern.inputTransformer.getDataString(), "");
    EXPECT_EQ(pattern.channel, 3) << "channel only with withChannel";

    change();
    testing_support::pumpPendingMessages();
    testing_support::MessageRecorder recorder(pattern);
    // doReset sets channel 1 and default steps. The pattern stays active and touched, and it sends
    // activeChange ahead of doReset.
    pattern.doReset();
    testing_support::pumpPendingMessages();
    EXPECT_EQ(pattern.channel, 1);
    EXPECT_EQ(pattern.active, 1);
    EXPECT_EQ(pattern.hasBeenTouched, 1);
    EXPECT_EQ(pattern.getPatternString(), "0|-|-|-");
    EXPECT_EQ(recorder.count("doReset"), 1);
    EXPECT_LT(recorder.messages.indexOf("activeChange"), recorder.messages.indexOf("doReset"));
}

TEST(PatternModel, aTextOfMegabytesOfFlagsAndMarksReadsAsItsShortForm)
{
    // A sub-project's own pattern comes from a page file, whatever it holds: here a flag and the
    // marks of one step, each repeated over hundreds of kilobytes. Each is taken out in one pass
    // over the text (a replacement per occurrence took many minutes).
    const auto repeated = [](const std::string& unit, int count)
    {
        std::string text;
        for (int i = 0; i < count; ++i)
            text += unit;
        return text;
    };
    // Flag and marks repeated around the note 3: 200000 + 200000 + 200000 + 800000 + 200000
    // characters, 1.6 million in all, ending in a second step "-".
    const auto text = repeated("MODE_INPUT", 20000) + "3" + repeated("B(2)", 50000) + repeated("V(50)", 40000) +
                      repeated("V1", 400000) + repeated("S(5)", 50000) + "|-";
    // Guards that the text really is over 1.5 million characters, so the test covers the large
    // case.
    ASSERT_GT(text.size(), 1500000u);

    PatternModel pattern(PatternModel::defaultPatternString, nullptr);
    pattern.setFromPatternString(juce::String(text));
    PatternModel shortForm(PatternModel::defaultPatternString, nullptr);
    // The same flag and marks written once; both texts must read to the same mode and the same
    // written form.
    shortForm.setFromPatternString("MODE_INPUT3B(2)V(50)V1S(5)|-");
    EXPECT_EQ(pattern.mode, shortForm.mode);
    EXPECT_EQ(pattern.length, 2);
    EXPECT_EQ(pattern.getPatternString(), shortForm.getPatternString());
    EXPECT_EQ(shortForm.getPatternString(), "3B(2)V(11)S(5)|-");
}

TEST(PatternModel, valuesFromOutsideAreBounded)
{
    PatternModel pattern(PatternModel::defaultPatternString, nullptr);
    const struct
    {
        const char* what;
        std::function<void()> set;
        // A reference to the pattern's own field, so each check reads its value after set has run.
        const int& field;
        int expected;
    } cases[] = {
        {"channel below 1", [&] { pattern.setChannel(0); }, pattern.channel, 1},
        {"channel above 16", [&] { pattern.setChannel(300); }, pattern.channel, 16},
        {"note length 0", [&] { pattern.setNoteLength(0); }, pattern.noteLength, PatternModel::minNoteLength},
        {"negative weight", [&] { pattern.setWeight(-4); }, pattern.weight, 0},
        {"octave shift", [&] { pattern.setOctShift(-99); }, pattern.octShift, -PatternModel::maxOctShift},
        {"negative length", [&] { pattern.setLength(-1); }, pattern.length, 1},
    };
    for (auto& c : cases)
    {
        // The cases share one pattern and run in order, so each sets its field from whatever the
        // earlier cases left.
        c.set();
        EXPECT_EQ(c.field, c.expected) << c.what;
    }
}
