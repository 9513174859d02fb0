/*
 * Tests the Action lines of page scripts on patterns written as pattern strings. Each test hands a
 * start pattern and its lines to the fixture's after, which runs them and passes the resulting
 * PatternModel to a callback. stepsAfter turns that pattern into a pattern string, and stepsOf
 * turns it into a list of steps. Fixed actions are checked for exact results; random ones only for
 * bounds and counts.
 */
#include "generator/PageScriptActions.h"

#include "PageScriptFixture.h"
#include "core/StepData.h"

#include <functional>

using testing_support::PageScriptFixture;

namespace
{
    // repeated("0", 12) gives twelve 0 steps joined by '|'.
    juce::String repeated(const juce::String& patternString, int times)
    {
        juce::StringArray copies;
        for (int i = 0; i < times; ++i)
            copies.add(patternString);
        return copies.joinIntoString("|");
    }

    // Cycles the digits 0 to 9, so a count of 12 gives 0|1|...|9|0|1; it builds patterns of a
    // chosen length.
    juce::String notesCounting(int count)
    {
        juce::StringArray tokens;
        for (int i = 0; i < count; ++i)
            tokens.add(juce::String(i % 10));
        return tokens.joinIntoString("|");
    }

    struct ActionRun : PageScriptFixture
    {
        void TestBody() override {}

        // Runs the lines on a pattern built from patternString and returns that pattern's string
        // as it stands afterwards.
        juce::String stepsAfter(const juce::String& patternString, const juce::StringArray& lines)
        {
            juce::String steps;
            after(patternString, lines, [&](PatternModel& pattern) { steps = pattern.getPatternString(); });
            return steps;
        }
    };

    using PageScriptActionsTest = ActionRun;

    // One StepData pointer for each step from 0 to length - 1, for checks on single steps.
    std::vector<StepData*> stepsOf(PatternModel& pattern)
    {
        std::vector<StepData*> steps;
        for (int i = 0; i < pattern.length; ++i)
            steps.push_back(pattern.getStepDataForStep(i, false));
        return steps;
    }
}

// Ranges are fractions of the pattern: removeStopSymbols 0, 0.5 on 0|#|1|# clears the stop at step
// 1 and keeps the one at step 3. Values outside 0..1 mean the ends, a reversed range does nothing,
// and a wrong argument count leaves the pattern unchanged.
TEST_F(PageScriptActionsTest, stepActions)
{
    // In pattern strings '-' is an empty step, '#' a stop and V(n) a velocity in percent. The
    // cases show 0V(50) times 0.5 becoming 0V(25), a plain step becoming 1V(50), and full velocity
    // written without V.
    const struct
    {
        const char* name;
        const char* pattern;
        // Lines run in order on one pattern, so a copied slot can be pasted back after a replace.
        // A copy to slot 9 is expected back from slot 5 and a copy to slot -3 from slot 0, while a
        // slot never written pastes 0|-|-|-.
        juce::StringArray lines;
        // In the walk cases the last n notes become a run: 7|7|7|7|7 with 3 and DOWN_TO_ZERO ends
        // in 2|1|0, and 5 given as a digit does the same. The unknown number 9 starts at zero, and
        // a word that names no direction goes up from the start.
        juce::String expected;
    } cases[] = {
        {"replace with a pattern string", "0|-|-|-", {"Action replaceWithPattern: 1|-|2"}, "1|-|2"},
        {"multiply the length", "0|1", {"Action multiplyLength: 3"}, "0|1|0|1|0|1"},
        {"multiply by a negative count leaves one step", "0|1", {"Action multiplyLength: -5"}, "0"},
        {"multiply beyond 512 steps is refused", "0|1", {"Action multiplyLength: 99999999999"}, "0|1"},
        {"stretch", "0|1", {"Action stretchPatternByFactor: 2"}, "0|-|1|-"},
        {"shrink", "0|-|1|-", {"Action shrinkPatternByFactor: 2"}, "0|1"},
        {"shrink by more than the length", "0|1", {"Action shrinkPatternByFactor: 99999"}, "0"},
        {"remove stop symbols", "0|#|1|#", {"Action removeStopSymbols: 0, 1"}, "0|-|1|-"},
        {"remove stop symbols in half", "0|#|1|#", {"Action removeStopSymbols: 0, 0.5"}, "0|-|1|#"},
        {"fractions outside 0..1 mean the ends", "0|#|1|#", {"Action removeStopSymbols: -3, 7"}, "0|-|1|-"},
        {"a reversed range does nothing", "0|#|1|#", {"Action removeStopSymbols: 1, 0"}, "0|#|1|#"},
        {"too few items do nothing", "0|#|1|#", {"Action removeStopSymbols: 0"}, "0|#|1|#"},
        {"too many items do nothing", "0|#|1|#", {"Action removeStopSymbols: 0, 1, 1"}, "0|#|1|#"},
        {"remove velocity changes", "0V(50)|1V(20)", {"Action removeVelocityChanges: 0, 1"}, "0|1"},
        {"multiply velocity", "0V(50)|1", {"Action multiplyVelocity: 0, 1, 0.5"}, "0V(25)|1V(50)"},
        {"multiplied velocity stays at most 1", "0V(50)|1", {"Action multiplyVelocity: 0, 1, 4"}, "0|1"},
        {"multiplied velocity stays at least 0", "0V(50)|1", {"Action multiplyVelocity: 0, 1, -4"}, "0V(0)|1V(0)"},
        {"maximum note length", "0|-|-|-", {"Action setMaximumNoteLength: 0, 1, 2"}, "0|-|#|-"},
        {"maximum note length from an empty start",
         "-|-|0|-|-|-",
         {"Action setMaximumNoteLength: 0, 1, 2"},
         "#|-|0|-|#|-"},
        {"note length with maximum below minimum",
         "0|-|-|-|-|-|-|-",
         {"Action randomizeNoteLength: 0, 1, 4, 2"},
         "0|-|-|-|#|-|-|-"},
        {"note length removes other stops", "0|#|-|-|-|-", {"Action randomizeNoteLength: 0, 1, 2, 2"}, "0|-|#|-|-|-"},
        {"note length with huge bounds",
         "0|-|-|-",
         {"Action randomizeNoteLength: 0, 1, 99999999999, 99999999999"},
         "0|-|-|-"},
        {"no same trigger twice", "3|3|3|3", {"Action dontUseSameTriggerTwice: 0, 1"}, "3|4|3|2"},
        {"no same trigger twice at zero", "0|0|0", {"Action dontUseSameTriggerTwice: 0, 1"}, "0|1|0"},
        {"clear area with a stop", "0|1|2|3", {"Action clearArea: 0, 1, 1"}, "#|-|-|-"},
        {"clear area", "0|1|2|3", {"Action clearArea: 0, 1, 0"}, "-|-|-|-"},
        {"keep the whole area", "0|1|2|3|4", {"Action keepOnlyArea: 0, 1, 0"}, "0|1|2|3|4"},
        {"keep the first half", "0|1|2|3|4", {"Action keepOnlyArea: 0, 0.5, 0"}, "0|1|-|-|-"},
        {"keep the second half", "0|1|2|3|4", {"Action keepOnlyArea: 0.5, 1, 1"}, "#|-|-|3|4"},
        {"no operation", "0|1", {"Action noOperation: 1, 2, 3"}, "0|1"},
        {"an unknown action", "0|1", {"Action makeItSound: 1"}, "0|1"},
        {"invert", "0|-|#|-", {"Action invertPattern: 0, 1"}, "#|-|0|-"},
        {"invert an empty start", "-|0", {"Action invertPattern: 0, 1"}, "0|#"},
        {"copy and paste a slot",
         "0|1|2",
         {"Action copyPatternToSlot: 9", "Action replaceWithPattern: 1|1", "Action pastePatternFromSlot: 5"},
         "0|1|2"},
        {"paste a slot below 0",
         "0|1|2",
         {"Action copyPatternToSlot: -3", "Action replaceWithPattern: 1|1", "Action pastePatternFromSlot: 0"},
         "0|1|2"},
        {"paste a slot never written", "0|1|2", {"Action pastePatternFromSlot: 3"}, "0|-|-|-"},
        {"walk down to zero", "7|7|7|7|7", {"Action noteWalkAtEnd: 0, 1, 3, DOWN_TO_ZERO"}, "7|7|2|1|0"},
        {"walk given as a digit", "7|7|7|7|7", {"Action noteWalkAtEnd: 0, 1, 3, 5"}, "7|7|2|1|0"},
        {"walk up to the end", "1|1|1|1|5", {"Action noteWalkAtEnd: 0, 1, 3, UP_TO_END"}, "1|1|3|4|5"},
        {"walk up from the start", "1|-|4|9", {"Action noteWalkAtEnd: 0, 1, 2, UP_FROM_START"}, "1|-|4|5"},
        {"walk down from the start", "1|-|4|9", {"Action noteWalkAtEnd: 0, 1, 2, DOWN_FROM_START"}, "1|-|4|3"},
        {"walk down to the end", "1|-|4|9", {"Action noteWalkAtEnd: 0, 1, 2, DOWN_TO_END"}, "1|-|10|9"},
        {"walk up from zero", "1|-|4|9", {"Action noteWalkAtEnd: 0, 1, 5, UP_FROM_ZERO"}, "0|-|1|2"},
        {"walk of an unknown direction starts at zero", "5|5", {"Action noteWalkAtEnd: 0, 1, 2, 9"}, "0|1"},
        {"walk of a direction that is no number goes up from the start",
         "5|5",
         {"Action noteWalkAtEnd: 0, 1, 2, SIDEWAYS"},
         "5|6"},
        {"walk over a single note does nothing", "4|-|-", {"Action noteWalkAtEnd: 0, 1, 3, DOWN_TO_ZERO"}, "4|-|-"},
        {"walk of no notes does nothing", "3|3", {"Action noteWalkAtEnd: 0, 1, -2, DOWN_TO_ZERO"}, "3|3"},
        {"reset note values without octaves", "3B|4B(2)", {"Action resetNoteValues: 0, 1, 0"}, "0B|0B(2)"},
        {"reset note values", "3B|4B(2)", {"Action resetNoteValues: 0, 1"}, "0|0"},
        {"first note zero", "-|3|4", {"Action makeFirstNoteZero: 0, 1"}, "-|0|4"},
        {"first note zero in a range", "3|4|5", {"Action makeFirstNoteZero: 0.5, 1"}, "3|0|5"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(stepsAfter(c.pattern, c.lines), c.expected) << c.name;
}

// Checks the pattern's length, octShift and noteLength after the lines; 24 is the note length when
// none is set.
TEST_F(PageScriptActionsTest, patternSettingActions)
{
    const struct
    {
        const char* name;
        juce::String pattern;
        juce::StringArray lines;
        // A repeat to a minimum length uses whole copies: 12 steps to at least 64 take 6 copies,
        // giving 72. A repeat to an exact length cuts at 64. From 3 steps toward the 512 limit,
        // 170 copies give 510 and 171 give 513, so no count fits and the pattern stays at 3.
        int length;
        // setOctave is held at 10, and shifts stay within -4 to 4 in these cases, so setOctave 2
        // followed by shiftOctave 3 gives 4, not 5; a shift by 0 leaves 7 as it is.
        int octShift;
        // LENGTH_THIRTYSECOND gives 12 and LENGTH_SIXTEENTH 24, while a plain number such as 48 is
        // not taken.
        int noteLength;
    } cases[] = {
        {"set octave", "0", {"Action setOctave: 3"}, 1, 3, 24},
        {"set octave is bounded", "0", {"Action setOctave: 99"}, 1, 10, 24},
        {"shift octave", "0", {"Action setOctave: 2", "Action shiftOctave: 3"}, 1, 4, 24},
        {"shift octave far down", "0", {"Action shiftOctave: -9"}, 1, -4, 24},
        {"shift octave far up", "0", {"Action shiftOctave: 99999999999"}, 1, 4, 24},
        {"shift octave by 0", "0", {"Action setOctave: 7", "Action shiftOctave: 0"}, 1, 7, 24},
        {"thirty-second notes", "0", {"Action setPatternNoteLength: LENGTH_THIRTYSECOND"}, 1, 0, 12},
        {"sixteenth notes",
         "0",
         {"Action setPatternNoteLength: LENGTH_THIRTYSECOND", "Action setPatternNoteLength: LENGTH_SIXTEENTH"},
         1,
         0,
         24},
        {"unknown note length", "0", {"Action setPatternNoteLength: 48"}, 1, 0, 24},
        {"repeat until a minimum length",
         "0|1|2|3|4|5|6|7|8|9|0|1",
         {"Action multiplyLengthUntilMinimumLength: 64"},
         72,
         0,
         24},
        {"repeat until a length", "0|1|2|3|4|5|6|7|8|9|0|1", {"Action multiplyLengthUntilLength: 64"}, 64, 0, 24},
        {"long enough already", notesCounting(96), {"Action multiplyLengthUntilMinimumLength: 64"}, 96, 0, 24},
        {"cut to a length", notesCounting(96), {"Action multiplyLengthUntilLength: 64"}, 64, 0, 24},
        {"lengths above 512 are 512", "0|1|2|3", {"Action multiplyLengthUntilMinimumLength: 600"}, 512, 0, 24},
        {"no repeat count reaches 512 from 3 steps",
         "0|1|2",
         {"Action multiplyLengthUntilMinimumLength: 600"},
         3,
         0,
         24},
        {"a length that cannot be reached by repeating",
         notesCounting(300),
         {"Action multiplyLengthUntilLength: 512"},
         512,
         0,
         24},
        {"a length below 1 is 1", "0|1|2", {"Action multiplyLengthUntilLength: -7"}, 1, 0, 24},
        {"stretch by a huge factor", "0|1", {"Action stretchPatternByFactor: 2147483647"}, 512, 0, 24},
    };
    for (const auto& c : cases)
    {
        after(c.pattern, c.lines,
              [&](PatternModel& pattern)
              {
                  EXPECT_EQ(pattern.length, c.length) << c.name;
                  EXPECT_EQ(pattern.octShift, c.octShift) << c.name;
                  EXPECT_EQ(pattern.noteLength, c.noteLength) << c.name;
              });
    }
}

// Three steps repeated to at least 7 take 3 copies, 9 steps; repeated to exactly 7 they take two
// copies plus the first step of a third.
TEST_F(PageScriptActionsTest, repeatedPatternKeepsItsSteps)
{
    EXPECT_EQ(stepsAfter("0|1|#", {"Action multiplyLengthUntilMinimumLength: 7"}), repeated("0|1|#", 3));
    EXPECT_EQ(stepsAfter("0|1|#", {"Action multiplyLengthUntilLength: 7"}), repeated("0|1|#", 2) + "|0");
}

// Random results are checked only against their bounds, never against exact values.
TEST_F(PageScriptActionsTest, randomActionsKeepTheirBounds)
{
    const struct
    {
        const char* name;
        const char* pattern;
        const char* line;
        std::function<void(const std::vector<StepData*>&)> check;
    } cases[] = {
        {"velocity up never lowers", "0V(50)|0V(50)|0V(50)|0V(50)|0V(50)|0V(50)",
         "Action randomizeVelocity: 0, 1, 0.5, 1",
         [](const auto& steps)
         {
             // With the trailing 1 the velocities only rise, from 0.5 toward 1, and at least one
             // of the six steps must change.
             int changed = 0;
             for (auto* s : steps)
             {
                 EXPECT_GE(s->velocity, 0.5);
                 EXPECT_LE(s->velocity, 1.0);
                 changed += s->velocity != 0.5 ? 1 : 0;
             }
             EXPECT_GT(changed, 0);
         }},
        {"velocity down never raises", "0V(50)|0V(50)|0V(50)|0V(50)", "Action randomizeVelocity: 0, 1, 0.5",
         [](const auto& steps)
         {
             // Without that argument they only fall, though never below 0.01.
             for (auto* s : steps)
             {
                 EXPECT_LE(s->velocity, 0.5);
                 EXPECT_GE(s->velocity, 0.01);
             }
         }},
        {"velocity with a huge amount stays in range", "0|0|0|0", "Action randomizeVelocity: 0, 1, 1e300, 2",
         [](const auto& steps)
         {
             // Even a huge amount keeps every velocity between 0.01 and 1.
             for (auto* s : steps)
             {
                 EXPECT_GE(s->velocity, 0.01);
                 EXPECT_LE(s->velocity, 1.0);
             }
         }},
        {"note lengths between minimum and maximum", "0|-|-|-|-|-|-|0|-|-|-|-|-|-|0|-|-|-|-|-|-",
         "Action randomizeNoteLength: 0, 1, 2, 4",
         [](const auto& steps)
         {
             // Notes sit at steps 0, 7 and 14, each followed by six empty steps; after each note
             // exactly one stop must fall 2 to 4 steps later.
             for (size_t start : {0u, 7u, 14u})
             {
                 int stops = 0;
                 for (size_t k = start + 1; k < start + 7; ++k)
                 {
                     if (steps[k]->isStop)
                     {
                         ++stops;
                         EXPECT_GE(k - start, 2u);
                         EXPECT_LE(k - start, 4u);
                     }
                 }
                 EXPECT_EQ(stops, 1) << start;
             }
         }},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        after(c.pattern, {c.line}, [&](PatternModel& pattern) { c.check(stepsOf(pattern)); });
    }
}

// Counts come from the steps after the action, and a note whose value is no longer 0 counts as
// changed.
TEST_F(PageScriptActionsTest, countedActionsChangeTheNumberOfNotesTheyPromise)
{
    const auto tenNotes = "0|0|0|0|0|0|0|0|0|0";
    const struct
    {
        // With a trailing 1, removed notes become stops, so keeping 3 of 10 leaves 7 stops. A
        // count below 1 keeps nothing for the absolute action but one note for the relative one,
        // and a share of 7.5 keeps all ten.
        const char* line;
        int notesLeft;
        int stops;
        // changeSomeNotes changes a share of the notes: 0.3 of 10 is 3, while 0.01 and -2 still
        // change one. 5.0 and 1e300 change all ten, and over the first half a share of 1 changes
        // 5.
        int changed;
    } cases[] = {
        {"Action reduceToMaximumAmountOfNotes: 0, 1, 3", 3, 0, 0},
        {"Action reduceToMaximumAmountOfNotes: 0, 1, 3, 1", 3, 7, 0},
        {"Action reduceToMaximumAmountOfNotes: 0, 1, -3", 0, 0, 0},
        {"Action reduceToRelativeMaximumAmountOfNotes: 0, 1, 0.5", 5, 0, 0},
        {"Action reduceToRelativeMaximumAmountOfNotes: 0, 1, 0.01", 1, 0, 0},
        {"Action reduceToRelativeMaximumAmountOfNotes: 0, 1, 7.5, 1", 10, 0, 0},
        {"Action reduceToRelativeMaximumAmountOfNotes: 0, 1, -1, 1", 1, 9, 0},
        {"Action reduceToRelativeMaximumAmountOfNotes: 0, 0.5, 0.2", 7, 0, 0},
        {"Action changeSomeNotes: 0, 1, 0.3, 4, 0", 10, 0, 3},
        {"Action changeSomeNotes: 0, 1, 0.01, 4, 0", 10, 0, 1},
        {"Action changeSomeNotes: 0, 1, 5.0, 4, 0", 10, 0, 10},
        {"Action changeSomeNotes: 0, 1, -2, 4, 0", 10, 0, 1},
        {"Action changeSomeNotes: 0, 1, 1e300, 0, 0", 10, 0, 10},
        {"Action changeSomeNotes: 0, 0.5, 1, 4, 1", 10, 0, 5},
    };
    for (const auto& c : cases)
    {
        after(tenNotes, {c.line},
              [&](PatternModel& pattern)
              {
                  int notes = 0, stops = 0, changed = 0;
                  for (auto* s : stepsOf(pattern))
                  {
                      notes += s->isNote ? 1 : 0;
                      stops += s->isStop ? 1 : 0;
                      changed += s->isNote && s->noteValue != 0 ? 1 : 0;
                  }
                  EXPECT_EQ(notes, c.notesLeft) << c.line;
                  EXPECT_EQ(stops, c.stops) << c.line;
                  EXPECT_EQ(changed, c.changed) << c.line;
              });
    }
}

// Every changed note moves off 0: with the last argument 1 it moves only upward, up to the maximum
// step, and with 0 both ways. A maximum step of 0 or below still moves by 1, and a huge one stops
// at StepData::maxNoteValue.
TEST_F(PageScriptActionsTest, changedNotesMoveByOneToTheMaximumStep)
{
    const struct
    {
        const char* line;
        int lowest;
        int highest;
    } cases[] = {
        {"Action changeSomeNotes: 0, 1, 1, 3, 1", 1, 3},
        {"Action changeSomeNotes: 0, 1, 1, 3, 0", -3, 3},
        {"Action changeSomeNotes: 0, 1, 1, 0, 1", 1, 1},
        {"Action changeSomeNotes: 0, 1, 1, -5, 1", 1, 1},
        {"Action changeSomeNotes: 0, 1, 1, 2147483647, 1", 1, StepData::maxNoteValue},
    };
    for (const auto& c : cases)
    {
        after(repeated("0", 12), {c.line},
              [&](PatternModel& pattern)
              {
                  for (auto* s : stepsOf(pattern))
                  {
                      EXPECT_GE(s->noteValue, c.lowest) << c.line;
                      EXPECT_LE(s->noteValue, c.highest) << c.line;
                      EXPECT_NE(s->noteValue, 0) << c.line;
                  }
              });
    }
}
