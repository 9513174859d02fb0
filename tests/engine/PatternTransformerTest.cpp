/*
 * Checks PatternTransformer's operations on page-less PatternModels, mostly by comparing pattern
 * strings. In these strings "|" separates steps, "-" is an empty step, "#" a stop, a digit a note
 * value, V(...) a velocity and {...} step options. Each case builds a pattern with makePattern,
 * runs one operation through a transformer with a fixed seed, and checks the string, the step
 * count and the note length. Random operations are checked through counts, value ranges and equal
 * results for equal seeds. The last test checks which operations skip inactive patterns and that a
 * null pattern is left alone.
 */
#include "core/PatternTransformer.h"

#include "core/InputTransformer.h"
#include "core/PatternModel.h"
#include "core/StepData.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <set>

namespace
{
    // A fixed seed makes the random operations repeat exactly from run to run, so exact counts can
    // be expected.
    constexpr int seed = 4711;

    /** A page-less pattern, active unless asked otherwise. */
    std::unique_ptr<PatternModel> makePattern(const juce::String& text, bool active = true, int noteLength = 24)
    {
        auto pattern = std::make_unique<PatternModel>(text, nullptr);
        pattern->setActive(active ? 1 : 0, true);
        pattern->setNoteLength(noteLength);
        return pattern;
    }

    /** `count` tokens made by `token(i)`, joined into a pattern string. */
    juce::String tokens(int count, const std::function<juce::String(int)>& token)
    {
        juce::StringArray list;
        for (int i = 0; i < count; ++i)
            list.add(token(i));
        // For example tokens(3, f) gives f(0)|f(1)|f(2).
        return list.joinIntoString("|");
    }

    juce::String notes(int count)
    {
        // Note values cycle 0 to 4, so notes(7) is "0|1|2|3|4|0|1".
        return tokens(count, [](int i) { return juce::String(i % 5); });
    }

    juce::String empties(int count)
    {
        return tokens(count, [](int) { return juce::String("-"); });
    }

    StepData& stepOf(PatternModel& pattern, int index)
    {
        return *pattern.getStepDataForStep(index, false);
    }

    // Lists the note steps among the first length steps, in ascending order.
    std::vector<int> noteIndexes(PatternModel& pattern)
    {
        std::vector<int> indexes;
        for (int k = 0; k < pattern.length; ++k)
            if (stepOf(pattern, k).isNote)
                indexes.push_back(k);
        return indexes;
    }

    using Operation = std::function<void(PatternTransformer&)>;

    // Describes one case: the input string and note length, the operation, and the expected string
    // and note length afterwards.
    struct StringCase
    {
        const char* name;
        juce::String input;
        int noteLength;
        Operation operation;
        juce::String expected;
        int expectedNoteLength;
    };

    void runStringCases(std::initializer_list<StringCase> cases)
    {
        for (auto& c : cases)
        {
            SCOPED_TRACE(c.name);
            auto pattern = makePattern(c.input, true, c.noteLength);
            PatternTransformer transformer(nullptr, pattern.get(), seed);
            c.operation(transformer);
            EXPECT_EQ(pattern->getPatternString(), c.expected);
            // The pattern's length must equal the number of steps in the expected string, so no
            // steps are hidden beyond it.
            EXPECT_EQ(pattern->length, juce::StringArray::fromTokens(c.expected, "|", "").size());
            EXPECT_EQ(pattern->noteLength, c.expectedNoteLength);
        }
    }
}

TEST(PatternTransformer, multipliesStretchesAndShrinksTheLength)
{
    // With 200 steps, multiplying by 3 would give 600, above the 512-step limit. That case expects
    // the pattern to stay as it was, while stretching past 512 is cut at 512.
    const auto long200 = notes(200);
    // Shrinking by f looks at each group of f steps and keeps its first note, else its last stop
    // with that stop's options, else an empty step. The new length is length / f with the trailing
    // partial group dropped, so 7 steps by 3 give 2, but at least one step remains: "5|1" by 4
    // gives "5". Stretching by 4 puts source step i/4 at every fourth step, so step 8 holds note
    // 2.
    runStringCases({
        {"multiply by 2 repeats the steps with their options", "0|-|1{r(50)}", 24, [](auto& t) { t.multiplyLength(2); },
         "0|-|1{r(50)}|0|-|1{r(50)}", 24},
        {"multiply 200 steps by 2", long200, 24, [](auto& t) { t.multiplyLength(2); }, long200 + "|" + long200, 24},
        {"multiply 200 steps by 3 would pass 512", long200, 24, [](auto& t) { t.multiplyLength(3); }, long200, 24},
        {"multiply by 0 leaves one step", "0|1|2", 24, [](auto& t) { t.multiplyLength(0); }, "0", 24},
        {"stretch by 2", "0|1", 24, [](auto& t) { t.stretchPatternByFactor(2); }, "0|-|1|-", 24},
        {"stretch by 3 keeps stops and options", "0|#|1{n(50,3)}", 24, [](auto& t) { t.stretchPatternByFactor(3); },
         "0|-|-|#|-|-|1{n(50,3)}|-|-", 24},
        {"stretch by 1 does nothing", "0|1", 24, [](auto& t) { t.stretchPatternByFactor(1); }, "0|1", 24},
        {"stretch past 512 is cut", long200, 24, [](auto& t) { t.stretchPatternByFactor(4); },
         tokens(512, [](int i) { return i % 4 == 0 ? juce::String(i / 4 % 5) : juce::String("-"); }), 24},
        {"the longest pattern stretched far keeps its first step", notes(512), 24,
         [](auto& t) { t.stretchPatternByFactor(600); },
         tokens(512, [](int i) { return i == 0 ? juce::String("0") : juce::String("-"); }), 24},
        {"shrink takes the first note", "0|-|#|-|-|-", 24, [](auto& t) { t.shrinkPatternByFactor(2); }, "0|#|-", 24},
        {"shrink takes a later note over a stop", "-|-|#|1", 24, [](auto& t) { t.shrinkPatternByFactor(2); }, "-|1",
         24},
        {"shrink takes the last stop without notes, drops the rest", "-|#|#{r(9)}|2V(50)|-|-|-", 24,
         [](auto& t) { t.shrinkPatternByFactor(3); }, "#{r(9)}|2V(50)", 24},
        {"shrink below one group reads an empty string", "5|1", 24, [](auto& t) { t.shrinkPatternByFactor(4); }, "5",
         24},
    });
}

TEST(PatternTransformer, clearsAnArea)
{
    const auto sixteen = notes(16);
    // Rebuilds the 16-note pattern with the listed steps replaced by the given tokens.
    const auto withSteps = [&](std::map<int, const char*> changed) {
        return tokens(16,
                      [&](int i) { return changed.count(i) != 0 ? juce::String(changed[i]) : juce::String(i % 5); });
    };
    // Positions map to steps by truncating fraction × 15, so 0.25 to 0.5 covers steps 3 to 7, and
    // a single point at 0.5 is step 7. Mode 1 puts a stop on the first cleared step and empties
    // the rest; mode 0 empties them all. A range ending before it starts changes nothing.
    runStringCases({
        {"the middle as a stop", sixteen, 24, [](auto& t) { t.clearArea(0.5, 0.5, 1); }, withSteps({{7, "#"}}), 24},
        {"everything", sixteen, 24, [](auto& t) { t.clearArea(0.0, 1.0, 0); }, empties(16), 24},
        {"a stop, then empties", sixteen, 24, [](auto& t) { t.clearArea(0.25, 0.5, 1); },
         withSteps({{3, "#"}, {4, "-"}, {5, "-"}, {6, "-"}, {7, "-"}}), 24},
        {"a range that ends before it starts", sixteen, 24, [](auto& t) { t.clearArea(0.8, 0.2, 0); }, sixteen, 24},
    });
}

TEST(PatternTransformer, reducesARangeToAMaximumOfNotes)
{
    const struct
    {
        const char* name;
        double from, to;
        int maximum;
        bool asStop;
        // notesLeftInRange is the maximum when enough notes are present, the note count when fewer
        // are (16 of 40 allowed), and 0 for a negative maximum.
        int notesLeftInRange;
    } cases[] = {
        {"whole pattern to 5, as stops", 0.0, 1.0, 5, true, 5},
        {"first half to 2", 0.0, 0.5, 2, false, 2},
        {"more allowed than present", 0.0, 1.0, 40, false, 16},
        {"a negative maximum counts as 0", 0.0, 1.0, -3, false, 0},
    };
    for (auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        auto pattern = makePattern(notes(16));
        PatternTransformer(nullptr, pattern.get(), seed)
            .reduceToMaximumAmountOfNotes(c.from, c.to, c.maximum, c.asStop);
        // Range ends are mapped the way the transformer is expected to map them: fraction × 15,
        // truncated, with both ends inclusive, so 0.0 to 0.5 is steps 0 to 7.
        const int a = (int) (c.from * 15), b = (int) (c.to * 15);
        int inRange = 0;
        for (int k = 0; k < 16; ++k)
        {
            auto& s = stepOf(*pattern, k);
            if (k < a || k > b)
                EXPECT_TRUE(s.isNote) << "step " << k << " lies outside the range";
            else if (s.isNote)
                ++inRange;
            else
                EXPECT_EQ(s.isStop, c.asStop) << "step " << k;
        }
        EXPECT_EQ(inRange, c.notesLeftInRange);
    }
}

TEST(PatternTransformer, changesTheNoteValuesOfSomeNotes)
{
    const auto changedBy = [](int maxChange, bool upOnly, double fraction)
    {
        // Fifteen notes of value 0 with a stop at step 3, so any nonzero value marks a changed
        // note.
        auto pattern = makePattern(tokens(16, [](int i) { return i == 3 ? juce::String("#") : juce::String("0"); }));
        PatternTransformer(nullptr, pattern.get(), seed).changeSomeNotes(0.0, fraction, maxChange, upOnly);
        std::vector<int> values;
        for (int k = 0; k < 16; ++k)
            values.push_back(stepOf(*pattern, k).noteValue);
        return values;
    };

    const auto countChanged = [](const std::vector<int>& values)
    { return (int) std::count_if(values.begin(), values.end(), [](int v) { return v != 0; }); };

    const auto up = changedBy(3, true, 0.5);
    // Half of 15 notes is 7.5, and the test expects 7.
    EXPECT_EQ(countChanged(up), 7) << "half of the 15 note steps";
    for (int v : up)
        EXPECT_TRUE(v >= 0 && v <= 3) << v;

    const auto both = changedBy(3, false, 1.0);
    EXPECT_EQ(countChanged(both), 15);
    EXPECT_EQ(both[3], 0) << "the stop step is no note";
    for (int v : both)
        EXPECT_TRUE(v >= -3 && v <= 3) << v;
    EXPECT_TRUE(std::any_of(both.begin(), both.end(), [](int v) { return v < 0; }));

    // Even a fraction of 0 changes one note.
    EXPECT_EQ(countChanged(changedBy(3, true, 0.0)), 1) << "at least one note changes";

    // A change range of 0 or less moves by exactly 1 and still takes its draw, so the same
    // steps change in the same directions as with a range of 1.
    EXPECT_EQ(changedBy(0, false, 0.5), changedBy(1, false, 0.5));
    EXPECT_EQ(changedBy(-4, false, 0.5), changedBy(1, false, 0.5));
}

TEST(PatternTransformer, removesSomeNotesButNeverTheFirstStepOfABar)
{
    const struct
    {
        const char* name;
        int noteLength;
        int bar;
    } grids[] = {{"sixteenths", 24, 16}, {"triplets", 8, 12}};
    for (auto& g : grids)
    {
        SCOPED_TRACE(g.name);
        auto pattern = makePattern(notes(64), true, g.noteLength);
        // Removing at fraction 1.0 with the stop flag leaves only each bar's first step as a note
        // and turns every other note into a stop.
        PatternTransformer(nullptr, pattern.get(), seed).removeSomeNotes(0.0, 1.0, true);
        for (int k = 0; k < 64; ++k)
        {
            auto& s = stepOf(*pattern, k);
            EXPECT_EQ(s.isNote, k % g.bar == 0) << "step " << k;
            EXPECT_EQ(s.isStop, k % g.bar != 0) << "step " << k;
        }
    }

    auto pattern = makePattern(notes(32));
    PatternTransformer(nullptr, pattern.get(), seed).removeSomeNotes(0.0, 0.5, false);
    // Steps 0 and 16 start bars and are never taken, leaving 30 candidates; half of them, 15, are
    // removed.
    EXPECT_EQ(noteIndexes(*pattern).size(), 32u - 15u) << "half of the 30 candidates";
    EXPECT_TRUE(stepOf(*pattern, 0).isNote && stepOf(*pattern, 16).isNote);
}

TEST(PatternTransformer, removesAllNotesAndStepOptions)
{
    auto pattern = makePattern("0{r(50)}|#{r(60)}|1|-{n(30,2)}|2{v(20,1)}|3");
    pattern->inputTransformer.setChordChangeValue(InputTransformer::chordChangeStopAllNotes);
    // From 0.5 onward, steps 4 and 5 become empty, and step 4 loses its options. Earlier steps
    // keep theirs, and the stop-all-notes chord change setting is reset to none.
    PatternTransformer(nullptr, pattern.get(), seed).removeAllNotes(0.5);
    EXPECT_EQ(pattern->getPatternString(), "0{r(50)}|#{r(60)}|1|-{n(30,2)}|-|-");
    EXPECT_EQ(pattern->inputTransformer.getChordChangeValue(), InputTransformer::chordChangeNone);

    // With the three flags set and a start of 0.0, every note step is emptied and the first note
    // loses its options. The stop and the empty step keep their options.
    PatternTransformer(nullptr, pattern.get(), seed).removeAllNotes(0.0, true, true, true);
    EXPECT_EQ(pattern->getPatternString(), "-|#{r(60)}|-|-{n(30,2)}|-|-");

    PatternTransformer(nullptr, pattern.get(), seed).removeAllExtraData(0.5);
    EXPECT_EQ(pattern->getPatternString(), "-|#{r(60)}|-|-|-|-") << "options before the start stay";
    // From 0.0 every step's options go, including those on the stop.
    PatternTransformer(nullptr, pattern.get(), seed).removeAllExtraData(0.0);
    EXPECT_EQ(pattern->getPatternString(), "-|#|-|-|-|-");
}

TEST(PatternTransformer, addsNotesToEmptySteps)
{
    const auto added = [](int count, int low, int high, bool evenOnly, const juce::String& input)
    {
        auto pattern = makePattern(input);
        // The count of notes comes first, then the note range low to high, whether only even steps
        // are used, and a velocity range of 0.9 to 1.0.
        PatternTransformer(nullptr, pattern.get(), seed).addSomeNotes(0.0, count, low, high, evenOnly, 0.9, 1.0);
        return pattern;
    };

    // Thirty-two empty steps with a stop at step 4 that must survive, leaving 31 steps free for
    // notes.
    const auto input = tokens(32, [](int i) { return i == 4 ? juce::String("#") : juce::String("-"); });
    auto pattern = added(10, 2, 5, true, input);
    const auto indexes = noteIndexes(*pattern);
    EXPECT_EQ(indexes.size(), 10u);
    std::set<int> values;
    for (int k : indexes)
    {
        auto& s = stepOf(*pattern, k);
        EXPECT_EQ(k % 2, 0);
        values.insert(s.noteValue);
        EXPECT_TRUE(s.noteValue >= 2 && s.noteValue <= 5) << s.noteValue;
        // Velocities are expected within 0.9 to 0.98 or exactly 1.0.
        EXPECT_TRUE((s.velocity >= 0.9 && s.velocity <= 0.98) || s.velocity == 1.0) << s.velocity;
        EXPECT_EQ(s.octaveShift, 0);
    }
    EXPECT_GT(values.size(), 1u);
    EXPECT_TRUE(stepOf(*pattern, 4).isStop);

    EXPECT_EQ(noteIndexes(*added(100, 0, 0, false, input)).size(), 31u) << "at most every empty step";

    // An inverted note range gives the low note and still takes its draw: the same steps and
    // velocities as a range of one note.
    auto inverted = added(10, 7, 3, false, input);
    auto single = added(10, 7, 7, false, input);
    EXPECT_EQ(inverted->getPatternString(), single->getPatternString());
    for (int k : noteIndexes(*inverted))
        EXPECT_EQ(stepOf(*inverted, k).noteValue, 7);
}

TEST(PatternTransformer, randomizesVelocitiesOfNoteSteps)
{
    // Every fourth step is empty; the other even steps have full velocity and the odd ones
    // velocity 0.5 from V(50).
    auto pattern = makePattern(tokens(40,
                                      [](int i)
                                      {
                                          if (i % 4 == 3)
                                              return juce::String("-");
                                          return i % 2 == 0 ? juce::String("0") : juce::String("0V(50)");
                                      }));
    stepOf(*pattern, 3).velocity = 0.3; // an empty step keeps its velocity
    // Full-velocity notes are expected to land in (0.6, 1.0] and half-velocity notes in [0.4,
    // 0.6]. Each note moves relative to its own velocity.
    PatternTransformer(nullptr, pattern.get(), seed).randomizeVelocity(0.4, 0.1, 5.0, 5.0);
    bool someChanged = false;
    for (int k = 0; k < 40; ++k)
    {
        auto& s = stepOf(*pattern, k);
        if (k % 4 == 3)
            continue;
        if (k % 2 == 0)
            EXPECT_TRUE(s.velocity > 0.6 && s.velocity <= 1.0) << k << ": " << s.velocity;
        else
            EXPECT_TRUE(s.velocity >= 0.4 && s.velocity <= 0.6) << k << ": " << s.velocity;
        someChanged = someChanged || (s.velocity != 1.0 && s.velocity != 0.5);
    }
    EXPECT_TRUE(someChanged);
    EXPECT_EQ(stepOf(*pattern, 3).velocity, 0.3);

    auto loud = makePattern("0|0V(99)|0V(3)");
    PatternTransformer(nullptr, loud.get(), seed).randomizeVelocity(5.0, 5.0);
    for (int k = 0; k < 3; ++k)
        EXPECT_TRUE(stepOf(*loud, k).velocity >= 0.02 && stepOf(*loud, k).velocity <= 1.0);
}

TEST(PatternTransformer, givesNotesRandomLengthsByStopSteps)
{
    // Each note gets a stop the drawn number of steps after it, here the fixed minimum and
    // maximum. Old stops after the first note are removed, as the stop at step 12 is. A note whose
    // stop would land at or past the next note gets none, as the note at step 0 in "0|1|-|-|-|-"
    // does. An inverted range uses the minimum.
    runStringCases({
        {"a fixed length of 2", "0|-|-|-|-|-|-|-|1|-|-|-|#|-|-|-", 24,
         [](auto& t) { t.randomizeNoteLength(0.0, 2, 2); }, "0|-|#|-|-|-|-|-|1|-|#|-|-|-|-|-", 24},
        {"a later note cuts the earlier one", "0|1|-|-|-|-", 24, [](auto& t) { t.randomizeNoteLength(0.0, 3, 3); },
         "0|1|-|-|#|-", 24},
        {"stops before the first note stay", "#|-|#|0|-|#|-", 24, [](auto& t) { t.randomizeNoteLength(0.0, 1, 1); },
         "#|-|#|0|#|-|-", 24},
        {"an inverted range is the minimum", "0|-|-|-|-", 24, [](auto& t) { t.randomizeNoteLength(0.0, 2, 0); },
         "0|-|#|-|-", 24},
    });

    // Small seeds start juce::Random with tiny first draws; spread the seeds out.
    std::set<int> stopPositions;
    for (int s = 1; s <= 40; ++s)
    {
        auto pattern = makePattern("0|-|-|-|-|-|-|-");
        PatternTransformer(nullptr, pattern.get(), s * 1234567).randomizeNoteLength(0.0, 1, 4);
        for (int k = 0; k < 8; ++k)
            if (stepOf(*pattern, k).isStop)
                stopPositions.insert(k);
    }
    // Over 40 spread-out seeds, lengths 1 to 4 must put a stop at each of steps 1 to 4 and at no
    // other step.
    EXPECT_EQ(stopPositions, (std::set<int>{1, 2, 3, 4}));
}

TEST(PatternTransformer, movesStraightPatternsOntoATripletGrid)
{
    // Each group of four steps becomes three. The index formula takes source steps 0, 1 and 2 of
    // every four, and a fourth step with content replaces an empty third. The expected note
    // lengths are 24 to 32, 12 to 16, 6 to 8 and 96 to 64. A length that is not a multiple of 4
    // keeps its steps but still gets note length 32, and a note length of 16 leaves the pattern as
    // it is.
    runStringCases({
        {"16 sixteenths", notes(16), 24, [](auto& t) { t.tripletize(); },
         tokens(12, [](int i) { return juce::String((i / 3 * 4 + i % 3) % 5); }), 32},
        {"the fourth step replaces an empty third", "0|1|-|3|4{r(5)}|5|-|-", 24, [](auto& t) { t.tripletize(); },
         "0|1|3|4{r(5)}|5|-", 32},
        {"a length that is no multiple of 4", notes(10), 24, [](auto& t) { t.tripletize(); }, notes(10), 32},
        {"already a triplet length", notes(16), 16, [](auto& t) { t.tripletize(); }, notes(16), 16},
        {"thirty-seconds become sixteenth triplets", "0|1|2|3", 12, [](auto& t) { t.tripletize(); }, "0|1|2", 16},
        {"6 ticks", "0|1|2|3", 6, [](auto& t) { t.tripletize(); }, "0|1|2", 8},
        {"quarter notes", "0|1|2|3", 96, [](auto& t) { t.tripletize(); }, "0|1|2", 64},
    });
}

TEST(PatternTransformer, leavesOneStopSymbolAfterEachNote)
{
    // After each note a single stop is placed n steps later and other stops up to the next note
    // are removed; a run of leading stops before the first note shrinks to one. No stop is placed
    // when the next note comes first or the position is past the end.
    runStringCases({
        {"a stop on the second empty step", "0|-|-|-|-", 24, [](auto& t) { t.setStopSymbols(2); }, "0|-|#|-|-", 24},
        {"existing stops are kept once", "#|#|0|-|#|#|1|-|-|-", 24, [](auto& t) { t.setStopSymbols(5); },
         "#|-|0|-|#|-|1|-|-|-", 24},
        {"every note one step long", "0|-|1|-|-|2", 24, [](auto& t) { t.setStopSymbols(1); }, "0|#|1|#|-|2", 24},
        {"no stop when the next note comes first", "0|-|1|-|-|-", 24, [](auto& t) { t.setStopSymbols(3); },
         "0|-|1|-|-|#", 24},
    });
}

TEST(PatternTransformer, scalesVelocitiesUpToFull)
{
    // Velocities are scaled so the loudest note reaches full: 0.5 and 0.25 double to 1.0 and 0.5.
    // A pattern already at full, or with no notes, stays as it is.
    runStringCases({
        {"half and quarter", "0V(50)|-|1V(25)", 24, [](auto& t) { t.sanitizeVelocity(); }, "0|-|1V(50)", 24},
        {"already full", "0|1V(25)", 24, [](auto& t) { t.sanitizeVelocity(); }, "0|1V(25)", 24},
        {"no notes", "-|#", 24, [](auto& t) { t.sanitizeVelocity(); }, "-|#", 24},
    });

    auto pattern = makePattern("0V(40)|-|1V(20)");
    stepOf(*pattern, 1).velocity = 0.9; // an empty step's velocity does not count
    PatternTransformer(nullptr, pattern.get(), seed).sanitizeVelocity();
    EXPECT_EQ(stepOf(*pattern, 0).velocity, 1.0);
    // Only note steps set the scale: 0.4 becomes 1.0 and 0.2 becomes 0.5, a factor of 2.5, while
    // the empty step's 0.9 is ignored and kept.
    EXPECT_DOUBLE_EQ(stepOf(*pattern, 2).velocity, 0.5);
    EXPECT_EQ(stepOf(*pattern, 1).velocity, 0.9);
}

TEST(PatternTransformer, equalSeedsGiveEqualPatterns)
{
    // Chains six random operations on one transformer, so every draw depends on the seed and on
    // the draws before it.
    const auto transform = [](int transformerSeed)
    {
        auto pattern = makePattern(tokens(64, [](int i) { return i % 3 == 0 ? juce::String(i % 7) : "-"; }));
        PatternTransformer t(nullptr, pattern.get(), transformerSeed);
        t.addSomeNotes(0.0, 12, 0, 9, false, 0.3, 1.0);
        t.changeSomeNotes(0.0, 0.5, 4, false);
        t.reduceToMaximumAmountOfNotes(0.2, 0.9, 20, true);
        t.randomizeVelocity(0.5, 0.3);
        t.removeSomeNotes(0.0, 0.3, false);
        t.randomizeNoteLength(0.0, 1, 6);
        return pattern->getPatternString();
    };

    EXPECT_EQ(transform(seed), transform(seed));
    EXPECT_EQ(transform(0), transform(0));
    EXPECT_NE(transform(seed), transform(seed + 1));
    // Two runs with randomSeed differ, so it does not act as one fixed seed.
    EXPECT_NE(transform(PatternTransformer::randomSeed), transform(PatternTransformer::randomSeed));
}

TEST(PatternTransformer, activeOnlyOperationsLeaveInactivePatternsAlone)
{
    const juce::String text = "0{r(50)}|-|1V(50)|#|2|-|-|3";
    // Each of these operations must leave an inactive pattern and its chord change setting
    // untouched, yet change the same pattern when active.
    const Operation activeOnly[] = {
        [](auto& t) { t.multiplyLength(2); },
        [](auto& t) { t.changeSomeNotes(0.0, 1.0, 3, false); },
        [](auto& t) { t.removeSomeNotes(0.0, 1.0, true); },
        [](auto& t) { t.removeAllNotes(0.0); },
        [](auto& t) { t.removeAllExtraData(0.0); },
        [](auto& t) { t.addSomeNotes(0.0, 5, 0, 5, false, 0.5, 1.0); },
        [](auto& t) { t.randomizeVelocity(0.5, 0.5); },
    };
    for (size_t i = 0; i < std::size(activeOnly); ++i)
    {
        SCOPED_TRACE(testing::Message() << "operation " << i);
        auto inactive = makePattern(text, false);
        inactive->inputTransformer.setChordChangeValue(InputTransformer::chordChangeTriggerZero);
        PatternTransformer t(nullptr, inactive.get(), seed);
        activeOnly[i](t);
        EXPECT_EQ(inactive->getPatternString(), text);
        EXPECT_EQ(inactive->inputTransformer.getChordChangeValue(), InputTransformer::chordChangeTriggerZero);

        auto active = makePattern(text, true);
        PatternTransformer u(nullptr, active.get(), seed);
        activeOnly[i](u);
        EXPECT_NE(active->getPatternString(), text) << "the same operation changes an active pattern";
    }

    // The other operations work on any pattern.
    auto inactive = makePattern(text, false);
    PatternTransformer(nullptr, inactive.get(), seed).clearArea(0.0, 1.0, 0);
    // Clearing works on the inactive pattern too, and the first step keeps its options.
    EXPECT_EQ(inactive->getPatternString(), "-{r(50)}|" + empties(7)) << "emptying keeps step options";

    // Without a pattern nothing happens.
    PatternTransformer none(nullptr, nullptr, seed);
    // With a null pattern each operation must simply return.
    none.multiplyLength(2);
    none.stretchPatternByFactor(2);
    none.shrinkPatternByFactor(2);
    none.clearArea(0.0, 1.0, 1);
    none.reduceToMaximumAmountOfNotes(0.0, 1.0, 0, true);
    none.randomizeNoteLength(0.0, 1, 2);
    none.tripletize();
    none.setStopSymbols(1);
    none.sanitizeVelocity();
}
