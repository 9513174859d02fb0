/*
 * Table-driven check of KeyValueStringPair::fromString: split at the first separator, trim both
 * halves, and report the input text with any failure.
 */
#include "core/KeyValueStringPair.h"

#include <gtest/gtest.h>

TEST(KeyValueStringPair, splitsAtTheFirstSeparatorAndTrimsBothHalves)
{
    const struct
    {
        const char* text;
        juce::juce_wchar separator;
        const char* key;
        const char* value;
    } cases[] = {
        {"bpm: 120", ':', "bpm", "120"},
        {"a=b=c", '=', "a", "b=c"},
        {"no separator here", ':', "", ""},
        {":x", ':', "", "x"},
        {"key:", ':', "key", ""},
        {"  spaced key  ,  spaced value  ", ',', "spaced key", "spaced value"},
        {"a:b", '=', "", ""},
        {"", ':', "", ""},
    };
    // Text without the separator, the empty text included, gives an empty key and an empty value,
    // not the whole text as the key.
    for (const auto& c : cases)
    {
        const auto pair = KeyValueStringPair::fromString(c.text, c.separator);
        EXPECT_EQ(pair.key, juce::String(c.key)) << c.text;
        EXPECT_EQ(pair.value, juce::String(c.value)) << c.text;
    }
}
