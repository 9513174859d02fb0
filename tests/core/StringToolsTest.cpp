#include "core/StringTools.h"

#include <gtest/gtest.h>

#include <vector>

TEST(StringTools, splitsAtEveryBreakCharacterAndDropsABlankLastToken)
{
    const struct
    {
        const char* name;
        const char* text;
        const char* breaks;
        std::vector<juce::String> tokens;
    } cases[] = {
        {"trailing break", "a;b;", ";", {"a", "b"}},
        {"empty token in the middle stays", "a;;b", ";", {"a", "", "b"}},
        {"blank last token is dropped", "a; ", ";", {"a"}},
        {"empty text", "", ";", {}},
        {"only a break", ";", ";", {""}},
        {"tokens stay untrimmed", " a ; b", ";", {" a ", " b"}},
        {"blank token before the last stays", "a; ;b", ";", {"a", " ", "b"}},
        {"any of several break characters", "a|b,c", "|,", {"a", "b", "c"}},
        {"quotes are ordinary characters", "\"a;b\";c", ";", {"\"a", "b\"", "c"}},
        {"no break character in the text", "abc", ";", {"abc"}},
        {"only blanks", "   ", ";", {}},
    };
    for (const auto& c : cases)
    {
        const auto tokens = StringTools::getStringArrayFromString(c.text, c.breaks);
        ASSERT_EQ(tokens.size(), (int) c.tokens.size()) << c.name << ": " << tokens.joinIntoString("/");
        for (int i = 0; i < tokens.size(); ++i)
            EXPECT_EQ(tokens[i], c.tokens[(size_t) i]) << c.name << " token " << i;
    }
}

TEST(StringTools, readsTheLeadingIntegerAndSaturatesAtTheIntRange)
{
    const struct
    {
        const char* text;
        int value;
    } cases[] = {
        {"42", 42},
        {"  \t-17 apples", -17},
        {"+8", 8},
        {"12abc34", 12},
        {"", 0},
        {"abc", 0},
        {"-", 0},
        {"--5", 0},
        {"+-5", 0},
        {"2147483647", 2147483647},
        {"2147483648", 2147483647},
        {"-2147483648", -2147483647 - 1},
        {"-99999999999999999999999", -2147483647 - 1},
        {"99999999999999999999999", 2147483647},
        {"007", 7},
    };
    for (const auto& c : cases)
        EXPECT_EQ(StringTools::readLeadingInteger(c.text), c.value) << "\"" << c.text << "\"";
}
