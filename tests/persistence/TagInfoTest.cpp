/*
 * Tests how TagInfo reads, compares and writes tags. fromString splits the text at a single colon
 * outside double quotes and trims both parts; any other text gives an empty tag. Equality compares
 * category and name case-sensitively, and toString writes text that reads back as the same tag.
 */
#include "persistence/TagInfo.h"

#include <gtest/gtest.h>

TEST(TagInfo, fromStringSplitsAtOneColonAndTrims)
{
    struct Case
    {
        const char* what;
        const char* text;
        const char* category;
        const char* name;
    };
    // A second unquoted colon or no colon at all yields an empty category and name, the same as an
    // empty text.
    const Case cases[] = {
        {"plain tag", "Trigger:Single notes", "Trigger", "Single notes"},
        {"blanks around both parts", "  Rhythm :  Contains strum ", "Rhythm", "Contains strum"},
        {"trailing blank of a stored name", "Patterns:Many pattern groups ", "Patterns", "Many pattern groups"},
        {"empty name", "Package:", "Package", ""},
        {"empty category", ":Alone", "", "Alone"},
        {"colon only", ":", "", ""},
        {"two colons", "a:b:c", "", ""},
        {"no colon", "Single notes", "", ""},
        {"empty text", "", "", ""},
        {"quoted colon does not split", "Package:\"a:b\"", "Package", "\"a:b\""},
    };
    for (const auto& c : cases)
    {
        const auto tag = TagInfo::fromString(c.text);
        EXPECT_EQ(tag.category, juce::String(c.category)) << c.what;
        EXPECT_EQ(tag.name, juce::String(c.name)) << c.what;
    }
}

TEST(TagInfo, equalityIsCaseSensitiveOnBothParts)
{
    const auto tag = TagInfo::fromString("Melody:Needs a scale");
    EXPECT_EQ(tag, TagInfo::fromString(" Melody : Needs a scale"));
    EXPECT_NE(tag, TagInfo::fromString("melody:Needs a scale"));
    EXPECT_NE(tag, TagInfo::fromString("Melody:needs a scale"));
    // Text without a colon reads as a default-constructed tag.
    EXPECT_EQ(TagInfo{}, TagInfo::fromString("not a tag"));
}

TEST(TagInfo, toStringIsReadBackAsTheSameTag)
{
    // These texts have no spaces around the colon, since toString writes the trimmed parts and no
    // added spacing.
    for (const auto* text : {"Trigger:Chords (Restart)", "Package:Alpha Beta", ":", "Kind:"})
    {
        const auto tag = TagInfo::fromString(text);
        EXPECT_EQ(tag.toString(), juce::String(text));
        EXPECT_EQ(TagInfo::fromString(tag.toString()), tag) << text;
    }
}
