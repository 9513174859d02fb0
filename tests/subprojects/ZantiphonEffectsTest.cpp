/*
 * Tests ZantiphonEffects, which turns an effect text and a row label into calls on a
 * PatternTransformer. makePattern builds an active pattern on a context that ignores all notices.
 * afterEffect runs one effect on a fresh pattern and returns the resulting pattern string. The
 * tests check the lists of effects offered for each list name. They check that each effect gives
 * the same pattern as a direct transformer call with the same seed, which texts edit steps
 * directly or change nothing, and that added, removed and changed notes stay within the pattern's
 * positions, note values and velocities.
 */
#include "subprojects/ZantiphonEffects.h"
#include "core/ModelContext.h"
#include "core/PatternModel.h"
#include "core/PatternTransformer.h"

#include <gtest/gtest.h>

#include <functional>

namespace
{
    /** Patterns without a page or an engine: the notices go nowhere. */
    class QuietContext : public ModelContext
    {
    public:
        void informHostAboutChanges() override {}
        void restartInputNotes() override {}
        void removeAllInputNotesFromRunningSequencers(bool) override {}
        void resetTickClock() override {}
        int getInstanceChordChangeValue() const noexcept override { return 0; }
    };

    std::unique_ptr<PatternModel> makePattern(const juce::String& patternString)
    {
        // One static context serves every pattern made here, because each pattern keeps only its
        // address; a local context would die before the pattern that points at it.
        static QuietContext context;
        auto pattern = std::make_unique<PatternModel>(patternString, &context);
        // Every pattern is activated the same way before any effect or direct call, so an expected
        // pattern and an effect's result start from identical state.
        pattern->setActive(1, true);
        return pattern;
    }

    juce::String afterEffect(const juce::String& effect, const juce::String& label, const juce::String& patternString,
                             int seed = 7)
    {
        auto pattern = makePattern(patternString);
        // The seed given here must match the seed of any direct call being compared with it;
        // otherwise the transformer's random choices differ and equal patterns cannot be expected.
        PatternTransformer transformer(nullptr, pattern.get(), seed);
        ZantiphonEffects::apply(effect, label, transformer);
        return pattern->getPatternString();
    }

    int countSteps(const PatternModel& pattern, const std::function<bool(const StepData&)>& predicate)
    {
        // Visits steps 0 to length - 1 once each; the const_cast only lets the helper take a const
        // pattern while reading steps through a non-const accessor.
        int count = 0;
        for (int i = 0; i < pattern.length; ++i)
            if (predicate(*const_cast<PatternModel&>(pattern).getStepDataForStep(i, false)))
                ++count;
        return count;
    }

    // Sixteen steps: eight notes, five empty steps, three stops and one step effect, so the add,
    // remove and randomize effects all have something to act on.
    const juce::String busy = "0|-|2V(60)|#|4|-|1V(80)|-|0{r(100)}|#|#|3|-|2|-|1";
}

TEST(ZantiphonEffects, listsOfferTheEffectsInTheirOrder)
{
    const auto chords = ZantiphonEffects::getFxList("chords");
    // 37 entries: "Nothing", a separator, then 35 effect texts, with the three MultiPlay entries
    // at indices 7, 8 and 9.
    ASSERT_EQ(chords.size(), 37);
    EXPECT_EQ(chords[0], "Nothing");
    EXPECT_EQ(chords[1], "--------");
    EXPECT_EQ(chords[2], "Add notes (S)");
    EXPECT_EQ(chords[7], "Make it MultiPlay (play once)");
    EXPECT_EQ(chords[8], "Make it MultiPlay (no repeat)");
    EXPECT_EQ(chords[9], "Make it MultiPlay (repeat forever)");
    EXPECT_EQ(chords[36], "Remove notes (XXL)");

    const auto nonChords = ZantiphonEffects::getFxList("nonchords");
    // 34 is 37 minus the three MultiPlay entries removed below at indices 7 to 9.
    ASSERT_EQ(nonChords.size(), 34);
    for (const auto& item : nonChords)
        EXPECT_FALSE(item.contains("MultiPlay")) << item;
    // The non-chord list is the chords list without the three MultiPlay effects, in order.
    auto withoutMultiPlay = chords;
    withoutMultiPlay.removeRange(7, 3);
    EXPECT_EQ(nonChords, withoutMultiPlay);

    const auto page = ZantiphonEffects::getFxList("fx");
    // 69 entries: indices 0 to 3 are leading entries ending in a separator, then 32 effects at 4
    // to 35, a separator at 36, and the 32 prefixed non-chords effects at 37 to 68.
    ASSERT_EQ(page.size(), 69);
    EXPECT_EQ(page[2], "Pick only one melody row");
    EXPECT_EQ(page[3], "--------");
    EXPECT_EQ(page[4], "Add notes (S)");
    EXPECT_EQ(page[36], "--------");
    EXPECT_EQ(page[37], "Non-chords: Add notes (S)");
    EXPECT_EQ(page[68], "Non-chords: Remove notes (XXL)");
    // nonChords[2 + i] skips that list's "Nothing" and separator, so i from 0 to 31 covers its 32
    // effects and ends at page[68].
    for (int i = 0; i < 32; ++i)
        EXPECT_EQ(page[37 + i], "Non-chords: " + nonChords[2 + i]);

    // List names are matched exactly: a different case, a trailing space, an empty name or an
    // unknown name all fall back to the two-entry list.
    for (const auto* other : {"Chords", "NONCHORDS", "", "fx ", "melody"})
        EXPECT_EQ(ZantiphonEffects::getFxList(other), juce::StringArray("Nothing", "--------")) << other;
}

// Each effect calls one transformer operation with fixed arguments: applying the effect and
// calling the operation on an equal pattern with the same seed must give the same pattern.
TEST(ZantiphonEffects, eachEffectCallsItsOperationWithItsArguments)
{
    using Op = std::function<void(PatternTransformer&)>;
    // busy: notes at even and odd positions (so all 5 empty steps are free), note values 0..4,
    // velocities 0.6..1.0, and stop steps.
    const struct
    {
        const char* effect;
        const char* pattern;
        // The expected calls mirror each input: for busy, 0 and 4 are its lowest and highest notes
        // and 0.6 and 1.0 its velocity range, and XXL asks for 5 notes, one per empty step. Remove
        // notes passes true for busy, which has stops, and false for the pattern without any.
        Op expected;
    } cases[] = {
        {"Randomize velocity (S)", busy.toRawUTF8(), [](auto& t) { t.randomizeVelocity(0.15, 0.15); }},
        {"Randomize velocity (M)", busy.toRawUTF8(), [](auto& t) { t.randomizeVelocity(0.35, 0.35); }},
        {"Randomize velocity (L)", busy.toRawUTF8(), [](auto& t) { t.randomizeVelocity(0.65, 0.65); }},
        {"Randomize velocity (XL)", busy.toRawUTF8(), [](auto& t) { t.randomizeVelocity(0.9, 0.9); }},
        {"Add notes (S)", busy.toRawUTF8(), [](auto& t) { t.addSomeNotes(0.0, 1, 0, 4, false, 0.6, 1.0); }},
        {"Add notes (M)", busy.toRawUTF8(), [](auto& t) { t.addSomeNotes(0.0, 1, 0, 4, false, 0.6, 1.0); }},
        {"Add notes (L)", busy.toRawUTF8(), [](auto& t) { t.addSomeNotes(0.0, 2, 0, 4, false, 0.6, 1.0); }},
        {"Add notes (XL)", busy.toRawUTF8(), [](auto& t) { t.addSomeNotes(0.0, 4, 0, 4, false, 0.6, 1.0); }},
        {"Add notes (XXL)", busy.toRawUTF8(), [](auto& t) { t.addSomeNotes(0.0, 5, 0, 4, false, 0.6, 1.0); }},
        // Notes only at even positions: only the 5 even empty steps count; the flag follows for
        // M and is clear for XL.
        {"Add notes (M)", "2|-|-|-|5V(50)|-|-|-|-|-|-|-|3|-|-|-",
         [](auto& t) { t.addSomeNotes(0.0, 1, 2, 5, true, 0.5, 1.0); }},
        {"Add notes (XL)", "2|-|-|-|5V(50)|-|-|-|-|-|-|-|3|-|-|-",
         [](auto& t) { t.addSomeNotes(0.0, 4, 2, 5, false, 0.5, 1.0); }},
        {"Remove notes (S)", busy.toRawUTF8(), [](auto& t) { t.removeSomeNotes(0.0, 0.0, true); }},
        {"Remove notes (M)", busy.toRawUTF8(), [](auto& t) { t.removeSomeNotes(0.0, 0.25, true); }},
        {"Remove notes (L)", busy.toRawUTF8(), [](auto& t) { t.removeSomeNotes(0.0, 0.5, true); }},
        {"Remove notes (XL)", busy.toRawUTF8(), [](auto& t) { t.removeSomeNotes(0.0, 0.75, true); }},
        {"Remove notes (XXL)", busy.toRawUTF8(), [](auto& t) { t.removeSomeNotes(0.0, 1.0, true); }},
        {"Remove notes (L)", "0|-|1|-|2|-|3|-|0|-|1|-|2|-|3|-", [](auto& t) { t.removeSomeNotes(0.0, 0.5, false); }},
        {"Randomize note length: 1 to 2 steps", busy.toRawUTF8(), [](auto& t) { t.randomizeNoteLength(0.0, 1, 2); }},
        {"Randomize note length: 1 to 4 steps", busy.toRawUTF8(), [](auto& t) { t.randomizeNoteLength(0.0, 1, 4); }},
        {"Randomize note length: 2 to 4 steps", busy.toRawUTF8(), [](auto& t) { t.randomizeNoteLength(0.0, 2, 4); }},
        {"Randomize note length: 2 to 6 steps", busy.toRawUTF8(), [](auto& t) { t.randomizeNoteLength(0.0, 2, 6); }},
        {"Randomize note length: 4 to 6 steps", busy.toRawUTF8(), [](auto& t) { t.randomizeNoteLength(0.0, 4, 6); }},
        {"Randomize note length: 4 to 8 steps", busy.toRawUTF8(), [](auto& t) { t.randomizeNoteLength(0.0, 4, 8); }},
        {"Randomize note length: 4 to 10 steps", busy.toRawUTF8(), [](auto& t) { t.randomizeNoteLength(0.0, 4, 10); }},
        {"Pattern length * 2", busy.toRawUTF8(), [](auto& t) { t.multiplyLength(2); }},
        {"Pattern length * 3", busy.toRawUTF8(), [](auto& t) { t.multiplyLength(3); }},
        {"Pattern length * 4", busy.toRawUTF8(), [](auto& t) { t.multiplyLength(4); }},
        {"Randomize notes (S)", busy.toRawUTF8(), [](auto& t) { t.changeSomeNotes(0.0, 0.0, 1, true); }},
        {"Randomize notes (M)", busy.toRawUTF8(), [](auto& t) { t.changeSomeNotes(0.0, 0.3, 1, true); }},
        {"Randomize notes (L)", busy.toRawUTF8(), [](auto& t) { t.changeSomeNotes(0.0, 0.6, 1, false); }},
        {"Randomize notes (XL)", busy.toRawUTF8(), [](auto& t) { t.changeSomeNotes(0.0, 1.0, 1, false); }},
        {"Randomize notes (XXL)", busy.toRawUTF8(), [](auto& t) { t.changeSomeNotes(0.0, 1.0, 2, false); }},
    };
    for (const auto& c : cases)
    {
        // Two seeds per case, so a match cannot come from one seed that happens to give equal
        // results.
        for (int seed : {3, 1234})
        {
            auto expected = makePattern(c.pattern);
            PatternTransformer transformer(nullptr, expected.get(), seed);
            c.expected(transformer);
            // The label "Top" is not the chords row, so the bare effect texts apply here.
            const auto result = afterEffect(c.effect, "Top", c.pattern, seed);
            EXPECT_EQ(result, expected->getPatternString()) << c.effect << " seed " << seed;
            // The input with any "V(100)" text removed must still differ from the result, so an
            // effect whose operation left the pattern alone fails here rather than passing as
            // equal.
            EXPECT_NE(result, juce::String(c.pattern).replace("V(100)", "")) << c.effect << " changed nothing";
        }
    }
}

TEST(ZantiphonEffects, directEditsAndTextsThatNameNoEffect)
{
    const struct
    {
        const char* effect;
        const char* label;
        const char* pattern;
        const char* expected;
    } cases[] = {
        {"Remove note stops", "Top", "0|#|-|#|1V(50)|#", "0|-|-|-|1V(50)|-"},
        {"Remove velocity changes", "Bass", "0V(40)|#|1|2V(90)", "0|#|1|2"},
        {"Remove step effects", "Extra", "0{r(50)}|-{v(30,5)}|1", "0|-|1"},
        // "Non-chords: " works as the bare effect outside the chords row, and not at all in it.
        {"Non-chords: Remove note stops", "Top", "0|#|1|#", "0|-|1|-"},
        {"Non-chords: Remove note stops", "Chords", "0|#|1|#", "0|#|1|#"},
        {"Remove note stops", "Chords", "0|#|1|#", "0|-|1|-"},
        // Texts that generation handles itself, or that name nothing, leave the pattern alone.
        {"Nothing", "Top", "0|#|1V(50)|-", "0|#|1V(50)|-"},
        {"--------", "Top", "0|#|1V(50)|-", "0|#|1V(50)|-"},
        {"Make it MultiPlay (repeat forever)", "Chords", "0|#|1V(50)|-", "0|#|1V(50)|-"},
        {"Make it MultiPlay", "Chords", "0|#|1V(50)|-", "0|#|1V(50)|-"},
        {"Pick only one melody row", "Top", "0|#|1V(50)|-", "0|#|1V(50)|-"},
        {"Add notes (XXXL)", "Top", "0|-|-|-", "0|-|-|-"},
        {"Remove notes (Huge)", "Top", "0|1|2|3|4|5|6|7|8|9|0|1|2|3|4|5", "0|1|2|3|4|5|6|7|8|9|0|1|2|3|4|5"},
        {"Randomize note length: 1 to 3 steps", "Top", "0|-|-|-|1|-|-|-", "0|-|-|-|1|-|-|-"},
        {"remove note stops", "Top", "0|#", "0|#"},
        {"", "Top", "0|#", "0|#"},
        // Edge cases of the operations as the effects call them.
        {"Add notes (XXL)", "Top", "0|1|2|#", "0|1|2|#"},
        {"Remove notes (S)", "Top", "0|-|-|-|-|-|-|-|-|-|-|-|-|-|-|-|1", "0|-|-|-|-|-|-|-|-|-|-|-|-|-|-|-|1"},
        {"Remove notes (XXL)", "Top", "-|-|#|-", "-|-|#|-"},
    };
    for (const auto& c : cases)
    {
        // The default seed 7 is used; these cases expect a fixed result, so none may depend on
        // random choices.
        EXPECT_EQ(afterEffect(c.effect, c.label, c.pattern), juce::String(c.expected)) << c.effect << " / " << c.label;
    }

    // 256 steps times 4 would be longer than 512: nothing changes.
    juce::StringArray longPattern;
    // 256 steps with a note every fourth step; the string has 256 one-character steps and 255
    // separators, 511 characters in all.
    for (int i = 0; i < 256; ++i)
        longPattern.add(i % 4 == 0 ? "0" : "-");
    const auto text = longPattern.joinIntoString("|");
    // 256 * 4 = 1024 steps would pass the 512-step limit, so the effect leaves the text as it was.
    EXPECT_EQ(afterEffect("Pattern length * 4", "Top", text), text);
    // 256 * 2 = 512 steps is within the limit: 512 characters plus 511 separators give 1023, which
    // is 2 * 511 + 1.
    EXPECT_EQ(afterEffect("Pattern length * 2", "Top", text).length(), text.length() * 2 + 1);
}

TEST(ZantiphonEffects, addAndRemoveNotesStayInsideThePatternsRange)
{
    // Forty seeds, so the range checks hold for many random choices and not one.
    for (int seed = 0; seed < 40; ++seed)
    {
        // Notes only at even positions, values 2..5, velocities 0.5..0.9: one note joins at an
        // even position, within both ranges.
        auto pattern = makePattern("2V(90)|-|-|-|5V(50)|-|-|-|-|-|-|-|3V(70)|-|-|-");
        PatternTransformer transformer(nullptr, pattern.get(), seed);
        ZantiphonEffects::apply("Add notes (S)", "Top", transformer);
        // Three notes plus the one added note make 4.
        EXPECT_EQ(countSteps(*pattern, [](auto& s) { return s.isNote; }), 4);
        for (int i = 0; i < pattern->length; ++i)
        {
            const auto& step = *pattern->getStepDataForStep(i, false);
            if (!step.isNote)
                continue;
            EXPECT_EQ(i % 2, 0) << seed;
            EXPECT_GE(step.noteValue, 2);
            EXPECT_LE(step.noteValue, 5);
            // The 1e-9 margin allows for rounding when a velocity is stored from a percentage.
            EXPECT_GE(step.velocity, 0.5 - 1e-9);
            EXPECT_LE(step.velocity, 0.9 + 1e-9);
        }

        // An empty pattern gets one note of value 0.
        auto empty = makePattern("-|-|-|-");
        PatternTransformer emptyTransformer(nullptr, empty.get(), seed);
        ZantiphonEffects::apply("Add notes (S)", "Top", emptyTransformer);
        ASSERT_EQ(countSteps(*empty, [](auto& s) { return s.isNote; }), 1);
        EXPECT_EQ(countSteps(*empty, [](auto& s) { return s.isNote && s.noteValue == 0; }), 1);

        // Removing one note of a pattern with stops leaves a stop in its place, never on a bar's
        // first step.
        auto withStops = makePattern("0|1|#|2|3|-|4|-|5|6|#|7|-|-|-|-|0|1");
        PatternTransformer removeTransformer(nullptr, withStops.get(), seed);
        ZantiphonEffects::apply("Remove notes (S)", "Bass", removeTransformer);
        // Removing one of the 10 notes leaves 9, and its place becomes the third stop.
        EXPECT_EQ(countSteps(*withStops, [](auto& s) { return s.isNote; }), 9);
        EXPECT_EQ(countSteps(*withStops, [](auto& s) { return s.isStop; }), 3);
        EXPECT_TRUE(withStops->getStepDataForStep(0, false)->isNote);
        EXPECT_TRUE(withStops->getStepDataForStep(16, false)->isNote);

        // One note rises by exactly one.
        auto rising = makePattern("0|-|1|-|2|-|3|-");
        PatternTransformer risingTransformer(nullptr, rising.get(), seed);
        ZantiphonEffects::apply("Randomize notes (S)", "Extra", risingTransformer);
        int sumOfNotes = 0;
        for (int i = 0; i < rising->length; ++i)
            sumOfNotes +=
                rising->getStepDataForStep(i, false)->isNote ? rising->getStepDataForStep(i, false)->noteValue : 0;
        // The notes start at 0 + 1 + 2 + 3 = 6; raising one note by one gives 7 whatever note the
        // seed picks.
        EXPECT_EQ(sumOfNotes, 7);
    }
}
