/*
 * Checks the helpers that page scripts use to turn values into numbers and draws. Text is read as
 * a clamped integer or a real number, a draw is mapped onto a list index, a bounded random draw
 * takes exactly one value from the generator, and a seed is derived from text alone. Each test
 * runs a table of cases through the static helpers and names the failing input in its message.
 */
#include "generator/PageScriptValues.h"

#include <gtest/gtest.h>

#include <climits>

TEST(PageScriptValues, integersAndNumbersFromAnyText)
{
    // readInteger stops at the first character that is not a digit, so "3.7" gives 3 and "1e300"
    // gives 1. readNumber reads the exponent too and clamps at maxNumberMagnitude, while "1e999"
    // gives 0. A sign followed by a space gives 0 for both.
    const struct
    {
        const char* text;
        int integer;
        double number;
    } cases[] = {
        {"3", 3, 3.0},
        {"  -7 apples", -7, -7.0},
        {"+4", 4, 4.0},
        {"3.7", 3, 3.7},
        {"abc", 0, 0.0},
        {"", 0, 0.0},
        {"- 5", 0, 0.0},
        {"99999999999", INT_MAX, PageScriptValues::maxNumberMagnitude},
        {"-99999999999", INT_MIN, -PageScriptValues::maxNumberMagnitude},
        {"1e300", 1, PageScriptValues::maxNumberMagnitude},
        {"1e999", 1, 0.0},
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(PageScriptValues::readInteger(c.text), c.integer) << c.text;
        EXPECT_DOUBLE_EQ(PageScriptValues::readNumber(c.text), c.number) << c.text;
    }
}

TEST(PageScriptValues, drawsPickInsideTheirListOrNothing)
{
    const struct
    {
        int draw;
        int size;
        int index;
    } cases[] = {
        {7, 3, 1}, {-7, 3, 1}, {INT_MAX, 5, INT_MAX % 5}, {INT_MIN, 3, -1}, {5, 0, -1}, {5, -2, -1}, {0, 1, 0},
    };
    // The index follows the draw's absolute value modulo the size: 7 and -7 in a list of 3 both
    // give 1. INT_MIN has no positive absolute value, so wrappingAbs leaves it negative and the
    // pick is -1, as it is for any size of zero or less.
    for (const auto& c : cases)
        EXPECT_EQ(PageScriptValues::pickIndex(c.draw, c.size), c.index) << c.draw << " in " << c.size;

    EXPECT_EQ(PageScriptValues::wrappingAbs(INT_MIN), INT_MIN);
    EXPECT_EQ(PageScriptValues::wrappingAbs(-5), 5);
}

TEST(PageScriptValues, boundedDrawsAlwaysTakeTheirDraw)
{
    for (juce::int64 bound : {0LL, -4LL, 1LL, 7LL, 1LL << 40})
    {
        juce::Random bounded(99);
        juce::Random plain(99);
        const auto value = PageScriptValues::drawBelow(bounded, bound);
        // Stepping the plain generator once lines the two streams up, so the next values agree
        // only if drawBelow took exactly one draw, even for bounds of zero or below.
        plain.nextInt();
        EXPECT_EQ(bounded.nextInt(), plain.nextInt()) << "one draw taken for bound " << bound;
        EXPECT_GE(value, 0);
        // A bound below 1 acts as 1, so for those bounds the only value allowed is 0.
        EXPECT_LT(value, std::max<juce::int64>(bound, 1));
    }

    juce::Random framework(5);
    juce::Random ours(5);
    for (int i = 0; i < 100; ++i)
        EXPECT_EQ(PageScriptValues::drawBelow(ours, 37), framework.nextInt(37)) << "the framework's bounded draw";
}

TEST(PageScriptValues, seedsComeFromTheTextAlone)
{
    juce::Random a(1), b(12345);
    const int seed = PageScriptValues::seedFromText("Bass0", a);
    EXPECT_EQ(PageScriptValues::seedFromText("Bass0", b), seed);
    EXPECT_GE(seed, 0);
    EXPECT_LT(seed, PageScriptValues::seedModulus);
    // The generator passed in is left reseeded, so its next draw equals that of a fresh Random
    // built from the returned seed, whatever state it started in.
    EXPECT_EQ(a.nextInt(), juce::Random(seed).nextInt()) << "the generator continues from the seed";
    EXPECT_NE(PageScriptValues::seedFromText("Bass1", b), seed);
}
