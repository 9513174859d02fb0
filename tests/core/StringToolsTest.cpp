/*
 * Checks the string helpers against tables of inputs and expected outputs: splitting text at break
 * characters, reading a leading integer or a decimal number, turning raw file bytes into text, and
 * replacing text. Each test walks an array of cases and tags every failure with the case's name or
 * input. Where a helper must behave as the framework does, the expectation is either written out
 * or produced by calling the framework itself on the same decoded input. The piecewise decoding
 * test counts the calls of a stop callback, then replays the decoding, stopping at each of those
 * calls.
 */
#include "core/StringTools.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

// The cases show the rules: each break character ends a token, empty tokens in the middle stay,
// tokens are not trimmed and quotes have no special meaning. Only a last token that is empty or
// all blank is dropped, so "a; " gives just "a" while "a; ;b" keeps " ".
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
        // ASSERT, not EXPECT: the loop below indexes c.tokens by the actual count, so a longer
        // result would read past the expected vector. The joined tokens show the actual split in
        // the message.
        ASSERT_EQ(tokens.size(), (int) c.tokens.size()) << c.name << ": " << tokens.joinIntoString("/");
        for (int i = 0; i < tokens.size(); ++i)
            EXPECT_EQ(tokens[i], c.tokens[(size_t) i]) << c.name << " token " << i;
    }
}

// The cases show the rule: leading blanks are skipped, one sign is allowed, and digits are read up
// to the first non-digit. No digits gives 0, and a value past the int range clamps to the nearest
// limit instead of wrapping, so "2147483648" gives 2147483647.
TEST(StringTools, readsTheLeadingIntegerAndSaturatesAtTheIntRange)
{
    const struct
    {
        const char* text;
        // The lowest int is written as -2147483647 - 1 because the literal 2147483648 does not fit
        // in an int before it is negated.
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

TEST(StringTools, readsADecimalNumberAsTheFrameworkMeansItWhateverTheLengthOfItsExponent)
{
    // Expected for exponents too large for a double, such as 1e400, and for exponents past the int
    // range; the matching too-small exponents give 0 instead.
    const auto infinity = std::numeric_limits<double>::infinity();
    const struct
    {
        const char* text;
        double value;
    } cases[] = {
        // As the framework reads them.
        {"0.55", 0.55},
        {"  -1.5e2 beats", -150.0},
        {"120", 120.0},
        {"", 0.0},
        {"abc", 0.0},
        {"1e308", 1e308},
        {"1e-300", 1e-300},
        {"1e400", infinity},
        {"-1e400", -infinity},
        {"1e00000000000000000002", 100.0},
        {"1.5e", 1.5},
        {".e12345678901", 0.0},
        // Exponents past the int range, which the framework's reading overflows.
        {"1e2347483647", infinity},
        {"-2.5E+99999999999999999999", -infinity},
        {"1e-2347483647", 0.0},
        {"7e-99999999999999999999 more", 0.0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(StringTools::readDouble(c.text), c.value) << "\"" << c.text << "\"";
    // NaN never equals itself, so it cannot sit in the table and is checked with isnan.
    EXPECT_TRUE(std::isnan(StringTools::readDouble("nan")));
}

TEST(StringTools, decodesTheBytesOfAFileAsTheFrameworkDoesAndNothingPastThem)
{
    // Each case is copied into a block of exactly its size, so that the sanitizers see a read
    // past the bytes (the framework reads one past a lone UTF-8 byte-order mark).
    const struct
    {
        const char* name;
        std::vector<unsigned char> bytes;
        // Where the bytes are not valid UTF-8, the expectation is built one character per byte,
        // each with that byte's code, so it does not depend on the decoder under test.
        juce::String text;
    } cases[] = {
        {"nothing", {}, ""},
        {"a lone UTF-8 byte-order mark", {0xef, 0xbb, 0xbf}, ""},
        {"a byte-order mark and one letter", {0xef, 0xbb, 0xbf, 'a'}, "a"},
        {"plain UTF-8", {'a', 'b', 0xc3, 0xa9}, juce::String::fromUTF8("ab\xc3\xa9")},
        {"invalid UTF-8 reads as 8-bit",
         {'a', 0xe9},
         juce::String::charToString(0x61) + juce::String::charToString(0xe9)},
        {"a lone UTF-16 byte-order mark", {0xff, 0xfe}, ""},
        {"UTF-16 little-endian", {0xff, 0xfe, 'h', 0, 'i', 0}, "hi"},
        {"one byte", {'x'}, "x"},
    };
    for (const auto& c : cases)
    {
        const juce::MemoryBlock block(c.bytes.data(), c.bytes.size());
        EXPECT_EQ(StringTools::textFromBytes(block.getData(), block.getSize()), c.text) << c.name;
    }
}

TEST(StringTools, decodesALargePayloadInPiecesAsWholeAndNothingOnceStopped)
{
    // Payloads of a few pieces: characters of every length cross the pieces' ends, and what ends
    // the framework's UTF-8 (a zero byte) or makes it 8-bit (an invalid byte) lies in a later
    // piece than the first.
    const auto piece = StringTools::bytesBetweenStopLooks;
    const auto repeated = [](const std::string& unit, size_t size)
    {
        std::string bytes;
        while (bytes.size() < size)
            bytes += unit;
        return bytes;
    };
    // A letter, one of two bytes, of three and of four.
    const std::string characters = "a\xc3\xa9\xe6\x97\xa5\xf0\x9d\x84\x9e";
    const auto ascii = repeated("preset ", piece + piece / 2);
    // The unit is ten bytes, so character boundaries fall at shifting offsets relative to each
    // piece end. With a piece of 1000 bytes the payload is 1500 bytes and ends midway through the
    // second piece.
    const auto mixed = repeated(characters, piece + piece / 2);
    const struct
    {
        const char* name;
        // A std::string, not a C string, so the zero bytes in the zero-byte and UTF-16 cases keep
        // their place; the literals that hold them are given their lengths explicitly.
        std::string bytes;
        bool checkedInPieces; // else decoded whole at once
    } cases[] = {
        {"ASCII", ascii, true},
        {"characters of one to four bytes", mixed, true},
        {"after a UTF-8 byte-order mark", "\xef\xbb\xbf" + mixed, true},
        {"up to a zero byte in the second piece",
         mixed.substr(0, piece + 7) + std::string(1, '\0') + "\xff" + mixed.substr(piece + 9), true},
        {"an invalid byte in the last piece: 8-bit", mixed + "\xff", true},
        {"a character cut short at the end: 8-bit", mixed + "\xf0\x9d", true},
        {"UTF-16 by its byte-order mark", "\xff\xfe" + repeated(std::string("h\0i\0", 4), piece + piece / 2), false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        const juce::MemoryBlock block(c.bytes.data(), c.bytes.size());
        const auto whole = StringTools::textFromBytes(block.getData(), block.getSize());
        int asked = 0;
        // The callback returns ++asked < 0, which is false on every call, so decoding never stops
        // while asked records how many looks it took.
        const auto inPieces =
            StringTools::textFromBytes(block.getData(), block.getSize(), [&asked] { return ++asked < 0; });
        ASSERT_TRUE(inPieces.has_value());
        EXPECT_EQ(inPieces->getNumBytesAsUTF8(), whole.getNumBytesAsUTF8());
        EXPECT_TRUE(*inPieces == whole);
        if (c.checkedInPieces)
        {
            EXPECT_GE(asked, 3) << "a look for each piece";
        }
        // Replays the decoding once per look counted above, stopping at look 1, 2, up to asked.
        // Each run must yield no value, so stopping at any look, even the last, discards the text.
        // With asked 3 the runs stop at the first, second and third look.
        for (int stopAt = 1; stopAt <= asked; ++stopAt)
        {
            int askedNow = 0;
            EXPECT_FALSE(StringTools::textFromBytes(block.getData(), block.getSize(),
                                                    [&askedNow, stopAt] { return ++askedNow >= stopAt; }))
                << "stopped at look " << stopAt << " of " << asked;
        }
    }
}

TEST(StringTools, replacesAsTheFrameworkReplaces)
{
    // Texts as files give them (StringTools::textFromBytes), from their bytes: an over-long form
    // of a character is kept as it is, and the framework reads it as that character. The cases
    // go both ways the replacement takes: through the bytes (a short ASCII text to find, case
    // counted, no over-long form possible) and through the characters (all others).
    const auto text = [](const std::string& bytes) { return StringTools::textFromBytes(bytes.data(), bytes.size()); };
    const std::string umlauts = "Gr\xc3\xbc\xc3\x9f"
                                "e \xe6\x97\xa5";
    const struct
    {
        const char* name;
        std::string text;
        std::string find;
        std::string insert;
        bool ignoreCase;
    } cases[] = {
        {"empty text", "", "a", "b", false},
        {"none", "xyz", "a", "b", false},
        {"whole text", "abc", "abc", "", false},
        {"at the start and the end", "ab-ab", "ab", "X", false},
        {"adjacent", "aaaa", "a", "bb", false},
        {"overlapping: taken from the left", "aaaaa", "aa", "X", false},
        {"a removal joins a new occurrence, which stays", "ododxsxs", "odxs", "", false},
        {"the insert holds what is found and is not searched again", "a-a", "a", "aa", false},
        {"partial matches that fall back", "aabaabaaabaabaaab", "aabaaab", "#", false},
        {"longer than the text", "ab", "abc", "", false},
        {"letter case counts", "Mode_Input mode_input", "mode_input", "", false},
        {"letter case ignored", "Mode_Input mode_input MODE_INPUT1", "MODE_INPUT", "", true},
        {"around characters beyond ASCII",
         "\xc3\xbc"
         "ab"
         "\xe6\x97\xa5"
         "ab",
         "ab", "/", false},
        {"a character beyond ASCII found", umlauts + umlauts, "\xc3\xbc", "ue", false},
        {"letter case beyond ASCII ignored", "\xc3\x84\xc3\xa4x", "\xc3\xa4", "a", true},
        {"an over-long form is the character it stands for", "\xc1\x9f_SLASH__", "__SLASH__", "/", false},
        {"characters that start with E0 and F0", "\xe0\xa4\x85__SLASH__\xf0\x9f\x8e\xb9__SLASH__", "__SLASH__", "/",
         false},
        {"a long text to find", std::string(70, 'a') + "b" + std::string(150, 'a'), std::string(70, 'a'), "x", false},
        {"the search ends at an over-long zero",
         "ab\xc0\x80"
         "ab",
         "ab", "c", false},
    };
    for (const auto& c : cases)
    {
        const auto subject = text(c.text);
        const auto find = text(c.find);
        const auto insert = text(c.insert);
        // Compared by their bytes: the framework's comparison reads over-long forms as characters.
        EXPECT_EQ(StringTools::replace(subject, find, insert, c.ignoreCase).toStdString(),
                  subject.replace(find, insert, c.ignoreCase).toStdString())
            << c.name;
    }
}
