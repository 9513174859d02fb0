/*
 * Tests the text container that LoadSave wraps around a payload. The payload is deflated with zlib
 * and Base64-encoded with '/' turned into '-'. The result is led by a two-character check, cut
 * into blank-separated groups of sixteen, and framed by "odxs" plus the type id plus "_" and by
 * "_" plus the type id plus "odxe". The helpers in the anonymous namespace rebuild that body with
 * zlib and JUCE Base64 alone. Tests can then compare LoadSave's output to an exact layout, or
 * forge containers whose check passes but whose body is broken. The cases cover round trips,
 * grouping, broken frames, broken streams, size and length caps, and agreement with a
 * replacement-based reading of the markers.
 */
#include "persistence/LoadSave.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <set>
#include <string>

namespace
{
    /** A zlib stream of `bytes` at level 9, as the container's body carries it. */
    std::string deflateBytes(const std::string& bytes)
    {
        // compressBound gives the largest output compress2 can need, so the buffer never runs
        // short; compress2 then overwrites capacity with the length it really wrote.
        auto capacity = compressBound((uLong) bytes.size());
        std::string out(capacity, '\0');
        // EXPECT rather than ASSERT, because gtest's ASSERT macros can only be used in functions
        // returning void.
        EXPECT_EQ(compress2(reinterpret_cast<Bytef*>(out.data()), &capacity,
                            reinterpret_cast<const Bytef*>(bytes.data()), (uLong) bytes.size(), 9),
                  Z_OK);
        // Trims the unused tail of the worst-case buffer, leaving just the stream with its
        // two-byte header and four-byte Adler-32 trailer.
        out.resize(capacity);
        return out;
    }

    juce::String bodyOf(const std::string& zlibStream)
    {
        // The '/' to '-' swap matches the alphabet checked in the grouping test, which holds '-'
        // and '=' but no '/'.
        return juce::Base64::toBase64(zlibStream.data(), zlibStream.size()).replaceCharacter('/', '-');
    }

    /** A container around any body, with a check that matches it: what an attacker or a damaged
        file that happens to pass the check looks like. */
    juce::String containerWithBody(const juce::String& body, const juce::String& typeId = "mvp1")
    {
        // The check is computed over the body alone and written ungrouped, so such a container
        // passes isValidDatastring whatever the body decodes to.
        return "odxs" + typeId + "_" + LoadSave::create2charCheckstringFromString(body) + body + "_" + typeId + "odxe";
    }

    // Removes the blanks between the groups of sixteen, giving back the single body the check was
    // computed over; longer containers open only after this.
    juce::String withoutBlanks(const juce::String& s)
    {
        return s.removeCharacters(" ");
    }

    // An XML page of 200 pattern elements, long enough that its body spans many groups, with a
    // CRLF to show line breaks survive.
    juce::String longPageLikeText()
    {
        juce::String text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<page versionCode=\"3.0\">";
        for (int i = 0; i < 200; ++i)
            text << "<pattern index=\"" << i << "\" weight=\"" << (i * 37 % 101) << "\"/>";
        return text + "</page>";
    }
}

// A body of exactly sixteen characters gives a single group and no blank. The check "dd" at the
// end depends only on the body, so it is the two characters just after the first "_".
TEST(LoadSaveDatastring, packsTheWorkedExampleAndOpensItAgain)
{
    const juce::String container = "odxsmvp1_ddeNpLTEoGAAJNASc=_mvp1odxe";
    EXPECT_EQ(LoadSave::convertStringToDatastring("abc", "mvp1"), container);
    EXPECT_EQ(LoadSave::convertDatastringToString(container), "abc");
    EXPECT_EQ(LoadSave::getTypeIdFromDatastring(container), "mvp1");
    EXPECT_TRUE(LoadSave::isValidDatastring(container));
    EXPECT_EQ(LoadSave::create2charCheckstringFromString("eNpLTEoGAAJNASc="), "dd");
}

// Empty text packs to nothing rather than to a frame around an empty body, and empty text is never
// a valid container.
TEST(LoadSaveDatastring, emptyTextPacksToEmptyText)
{
    EXPECT_EQ(LoadSave::convertStringToDatastring({}, "mvp1"), "");
    EXPECT_EQ(LoadSave::create2charCheckstringFromString({}), "");
    EXPECT_EQ(LoadSave::convertDatastringToString({}), "");
    EXPECT_FALSE(LoadSave::isValidDatastring({}));
}

// The third text carries the marker words and underscores; inside the deflated body they cannot be
// seen, so they cannot break the frame.
TEST(LoadSaveDatastring, textsBeyondAsciiRoundTrip)
{
    const juce::String texts[] = {
        juce::String::fromUTF8("Gr\xc3\xbc\xc3\x9f"
                               "e \xe2\x80\x93 \xe6\x97\xa5\xe6\x9c\xac \xf0\x9f\x8e\xb9"),
        juce::String::fromUTF8("\xc3\xa9"), // two UTF-8 bytes, one character
        juce::String("line one\r\nline two\ttab \"quoted\" <tag> & _odxs_odxe_"),
    };
    for (const auto& text : texts)
    {
        const auto container = LoadSave::convertStringToDatastring(text, "ztp1");
        ASSERT_TRUE(container.isNotEmpty());
        // Joined first, since any body longer than sixteen characters comes back grouped.
        EXPECT_EQ(LoadSave::convertDatastringToString(withoutBlanks(container)), text);
    }
}

// The groups are cut by character count from the start of the body, so only the last group may be
// short, and never empty.
TEST(LoadSaveDatastring, bodyIsCutIntoGroupsOfSixteenAndMustBeJoinedBeforeUse)
{
    const auto text = longPageLikeText();
    const auto container = LoadSave::convertStringToDatastring(text, "mvp1");
    ASSERT_TRUE(container.startsWith("odxsmvp1_"));
    ASSERT_TRUE(container.endsWith("_mvp1odxe"));

    // Between the first and the last "_" lie the check and the grouped body; substring(2) drops
    // the two check characters before splitting on blanks.
    const auto grouped = container.fromFirstOccurrenceOf("_", false, false).upToLastOccurrenceOf("_", false, false);
    juce::StringArray groups;
    groups.addTokens(grouped.substring(2), " ", {});
    ASSERT_GT(groups.size(), 2);
    for (int i = 0; i < groups.size(); ++i)
    {
        if (i + 1 < groups.size())
            EXPECT_EQ(groups[i].length(), 16) << "group " << i;
        else
            EXPECT_TRUE(groups[i].length() >= 1 && groups[i].length() <= 16);
        EXPECT_TRUE(groups[i].containsOnly("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+-="));
    }

    // As it stands, the blanks count as body and the check fails.
    EXPECT_EQ(LoadSave::getTypeIdFromDatastring(container), "mvp1");
    EXPECT_FALSE(LoadSave::isValidDatastring(container));
    EXPECT_EQ(LoadSave::convertDatastringToString(container), "");

    // With the blanks gone the body is the one the check was computed over, so the same container
    // is valid and opens.
    const auto joined = withoutBlanks(container);
    EXPECT_TRUE(LoadSave::isValidDatastring(joined));
    EXPECT_EQ(LoadSave::convertDatastringToString(joined), text);
}

TEST(LoadSaveDatastring, sixteenCharacterBodyIsOneGroupAndTwentyAreTwo)
{
    // "abc" gives a sixteen-character body, so no blank is written at all.
    EXPECT_FALSE(LoadSave::convertStringToDatastring("abc", "mvp1").containsChar(' '));

    // "abcdefg" deflates to 15 bytes: a body of 20 characters.
    const auto container = LoadSave::convertStringToDatastring("abcdefg", "mvp1");
    const auto body = bodyOf(deflateBytes("abcdefg"));
    ASSERT_EQ(body.length(), 20);
    // The check goes before the first group with no blank after it, and a blank is written only
    // between groups: 20 characters become 16, a blank, then 4.
    EXPECT_EQ(container, "odxsmvp1_" + LoadSave::create2charCheckstringFromString(body) + body.substring(0, 16) + " " +
                             body.substring(16) + "_mvp1odxe");
}

// Each case is one edit of the container from the worked example; typeId gives what
// getTypeIdFromDatastring still reports for it.
TEST(LoadSaveDatastring, malformedContainersGiveNothing)
{
    const juce::String good = "odxsmvp1_ddeNpLTEoGAAJNASc=_mvp1odxe";
    const struct
    {
        const char* name;
        juce::String container;
        const char* typeId;
    } cases[] = {
        {"check digits edited", "odxsmvp1_deeNpLTEoGAAJNASc=_mvp1odxe", "mvp1"},
        {"one body character changed", "odxsmvp1_ddeNpLTEoGAAJNASd=_mvp1odxe", "mvp1"},
        {"type id not repeated at the end", "odxsmvp1_ddeNpLTEoGAAJNASc=_ztp1odxe", ""},
        {"nothing between odxs and the first _", "odxs_ddeNpLTEoGAAJNASc=_odxe", ""},
        {"no end marker", "odxsmvp1_ddeNpLTEoGAAJNASc=_mvp1", ""},
        {"no start marker", "mvp1_ddeNpLTEoGAAJNASc=_mvp1odxe", ""},
        {"no separator", "odxsmvp1ddeNpLTEoGAAJNASc=mvp1odxe", ""},
        {"leading blank", " " + good, "mvp1"},
        {"trailing line break", good + "\n", "mvp1"},
        {"fewer than three characters inside", "odxsmvp1_dd_mvp1odxe", "mvp1"},
        {"check without body", "odxsmvp1__mvp1odxe", "mvp1"},
        {"markers only", "odxsodxe", ""},
        {"character beyond ASCII", juce::String::fromUTF8("odxsmvp1_ddeNpLTEoGAAJNASc=\xc3\xa9_mvp1odxe"), ""},
        {"over-long NUL from a file's bytes",
         juce::String::createStringFromData("odxsmvp1_ddeNp\xc0\x80LTEoGAAJNASc=_mvp1odxe", 38), ""},
    };
    for (const auto& c : cases)
    {
        // An intact frame still reports its type id when only the check or a surrounding blank or
        // line break is wrong; validity and unpacking refuse all cases.
        EXPECT_EQ(LoadSave::getTypeIdFromDatastring(c.container), juce::String(c.typeId)) << c.name;
        EXPECT_FALSE(LoadSave::isValidDatastring(c.container)) << c.name;
        EXPECT_EQ(LoadSave::convertDatastringToString(c.container), "") << c.name;
    }
}

// Every forged container passes the check, so only the decoding and inflating step can refuse
// these bodies.
TEST(LoadSaveDatastring, bodyThatPassesTheCheckButIsNotOneCompleteStreamGivesNothing)
{
    const std::string payload = "a payload that is long enough to be cut somewhere in the middle of it";
    const auto stream = deflateBytes(payload);
    // The unedited stream opens, so each refusal below comes from its own edit and not from the
    // forging helper.
    ASSERT_EQ(LoadSave::convertDatastringToString(containerWithBody(bodyOf(stream))), juce::String(payload));

    auto wrongAdler = stream;
    // The last byte belongs to the Adler-32 trailer; flipping its lowest bit leaves the deflate
    // data whole but the checksum wrong.
    wrongAdler.back() = (char) (wrongAdler.back() ^ 0x01);
    // Dropping the last four bytes removes exactly the Adler-32 trailer.
    auto noAdler = stream.substr(0, stream.size() - 4);
    // An explicit length is needed because the payload holds NUL bytes that a C-string constructor
    // would stop at.
    const std::string utf16Payload("\xff\xfeh\0i\0", 6);

    const struct
    {
        const char* name;
        juce::String body;
    } cases[] = {
        {"truncated in the middle", bodyOf(stream.substr(0, stream.size() / 2))},
        {"Adler-32 missing", bodyOf(noAdler)},
        {"Adler-32 wrong", bodyOf(wrongAdler)},
        {"bytes after the stream", bodyOf(stream + "xyz")},
        {"a second stream after the first", bodyOf(stream + deflateBytes("more"))},
        {"raw deflate without zlib header", bodyOf(stream.substr(2, stream.size() - 6))},
        {"not a stream at all", bodyOf("just some bytes")},
        {"character outside Base64", bodyOf(stream).replaceSection(4, 1, "!")},
        {"Base64 cut off mid-quad", bodyOf(stream).dropLastCharacters(1)},
    };
    for (const auto& c : cases)
    {
        const auto container = containerWithBody(c.body);
        EXPECT_TRUE(LoadSave::isValidDatastring(container)) << c.name; // the check alone lets it through
        EXPECT_EQ(LoadSave::convertDatastringToString(container), "") << c.name;
    }

    // A payload that starts with the UTF-16 byte-order mark is read as UTF-16.
    EXPECT_EQ(LoadSave::convertDatastringToString(containerWithBody(bodyOf(deflateBytes(utf16Payload)))), "hi");
}

// The cap applies to the inflated size: text of one 'a' repeated deflates very small, so its
// container stays under 64 KiB yet is refused.
TEST(LoadSaveDatastring, inflatedSizeIsCapped)
{
    // A few kilobytes of text that would inflate to just over the cap are refused...
    const std::string bomb(LoadSave::maxPayloadBytes + 1, 'a');
    const auto bombContainer = containerWithBody(bodyOf(deflateBytes(bomb)));
    EXPECT_LT(bombContainer.length(), 64 * 1024);
    EXPECT_EQ(LoadSave::convertDatastringToString(bombContainer), "");

    // ...while a payload of exactly the cap still opens.
    const std::string atCap(LoadSave::maxPayloadBytes, 'b');
    const auto atCapText = LoadSave::convertDatastringToString(containerWithBody(bodyOf(deflateBytes(atCap))));
    // Exactly maxPayloadBytes opens, so the cap is inclusive.
    EXPECT_EQ((size_t) atCapText.getNumBytesAsUTF8(), LoadSave::maxPayloadBytes);

    // A type id with a non-ASCII character makes packing give empty text.
    EXPECT_EQ(LoadSave::convertStringToDatastring("abc", juce::String::fromUTF8("typ\xc3\xa9")), "");

    // Packing refuses what unpacking would refuse.
    EXPECT_EQ(LoadSave::convertStringToDatastring(juce::String(bomb), "mvp1"), "");
}

// The padding alone is maxDatastringLength characters, so the container is longer than that limit;
// even the type id is refused, not just the unpacking.
TEST(LoadSaveDatastring, acceptedInputLengthIsCapped)
{
    const auto body = bodyOf(deflateBytes("x"));
    const auto padding = juce::String::repeatedString("A", LoadSave::maxDatastringLength);
    const auto oversized = containerWithBody(body + padding);
    EXPECT_EQ(LoadSave::getTypeIdFromDatastring(oversized), "");
    EXPECT_FALSE(LoadSave::isValidDatastring(oversized));
    EXPECT_EQ(LoadSave::convertDatastringToString(oversized), "");
}

// Compares the packed output, byte for byte, with a reference that groups the body by characters
// for 66 payloads and three type ids.
TEST(LoadSaveDatastring, packsEveryBodyAsItsGroupsCutByCharactersWere)
{
    // The container as it has always been written: the body cut into groups of sixteen
    // characters, counted from its start.
    const auto groupedByCharacters = [](const juce::String& text, const juce::String& typeId)
    {
        const auto body = bodyOf(deflateBytes(text.toStdString()));
        juce::StringArray groups;
        for (int k = 0; k < body.length(); k += 16)
            groups.add(body.substring(k, k + 16));
        return "odxs" + typeId + "_" + LoadSave::create2charCheckstringFromString(body) + groups.joinIntoString(" ") +
               "_" + typeId + "odxe";
    };

    juce::StringArray payloads;
    // A fixed seed keeps the random payloads the same on every run.
    juce::Random random(16);
    for (int length = 1; length <= 64; ++length)
    {
        juce::String text;
        for (int i = 0; i < length; ++i)
            text += juce::String::charToString((juce::juce_wchar)('!' + random.nextInt(94)));
        payloads.add(text);
    }
    payloads.add(juce::String::fromUTF8("Gr\xc3\xbc\xc3\x9f"
                                        "e \xe2\x80\x93 \xe6\x97\xa5\xe6\x9c\xac \xf0\x9f\x8e\xb9"));
    payloads.add(longPageLikeText());

    std::set<int> remainders;
    for (const auto& payload : payloads)
        for (const juce::String typeId : {"mvp1", "ztp1", "fz"})
        {
            const auto expected = groupedByCharacters(payload, typeId);
            EXPECT_EQ(LoadSave::convertStringToDatastring(payload, typeId).toStdString(), expected.toStdString())
                << payload;
            // The remainder of the body length divided by sixteen is the length of the last group,
            // with 0 meaning a whole one.
            remainders.insert(bodyOf(deflateBytes(payload.toStdString())).length() % 16);
        }
    // Base64 comes in fours: bodies that end in a whole group and in a group of 4, 8 and 12.
    EXPECT_EQ(remainders, (std::set<int>{0, 4, 8, 12}));
}

// A reference reading of the markers: trim, then require "odxs" at the start, "odxe" at the end
// and some "_". The candidate id is the text before the first "_" with every "odxs" removed.
// Validity removes every copy of both whole markers before checking. LoadSave must agree with it
// case by case.
TEST(LoadSaveDatastring, takesOffTheMarkersAsReplacementsOfTheWholeTextDid)
{
    // The markers as they have always been taken off: every occurrence, one replacement of the
    // whole text per marker.
    const auto typeIdByReplacements = [](const juce::String& datastring)
    {
        const auto trimmed = datastring.trim();
        if (!trimmed.startsWith("odxs") || !trimmed.endsWith("odxe") || !trimmed.contains("_"))
            return juce::String();
        // One pass of replace does not rescan text it has joined. For "odxsododxsxsmvp1_",
        // removing both "odxs" leaves "odxsmvp1", which the end does not repeat, so the id is
        // empty.
        const auto candidate = trimmed.upToFirstOccurrenceOf("_", false, false).replace("odxs", {});
        return trimmed.endsWith(candidate + "odxe") ? candidate : juce::String();
    };
    const auto validByReplacements = [&](const juce::String& datastring)
    {
        const auto typeId = typeIdByReplacements(datastring);
        if (typeId.isEmpty())
            return false;
        // Removing every copy also removes marker copies planted in the body, which rejoins it.
        // That is why the cases with the id repeated inside the body still open.
        const auto inner = datastring.replace("odxs" + typeId + "_", {}).replace("_" + typeId + "odxe", {});
        return inner.length() >= 3 &&
               LoadSave::create2charCheckstringFromString(inner.substring(2)) == inner.substring(0, 2);
    };

    // The body of the worked example, which unpacks to "abc".
    const juce::String body = "eNpLTEoGAAJNASc=";
    const auto good = containerWithBody(body);
    const struct
    {
        const char* name;
        juce::String container;
        bool opens;
    } cases[] = {
        {"as packed", good, true},
        {"the start marker repeated before the type id", "odxsodxsodxs" + good.substring(4), false},
        {"the start marker joined from its halves", "odxsododxsxsmvp1_" + good.substring(9), false},
        {"the start marker with the id again in the body",
         good.replace(body, body.substring(0, 5) + "odxsmvp1_" + body.substring(5)), true},
        {"the end marker with the id again in the body",
         good.replace(body, body.substring(0, 7) + "_mvp1odxe_mvp1odxe" + body.substring(7)), true},
        {"a removal that joins an end marker", good.replace(body, body + "_mvp1odxsmvp1_odxe"), true},
        {"both markers only", "odxsmvp1__mvp1odxe", false},
        {"an empty type id", "odxsodxs_" + good.substring(9), false},
    };
    for (const auto& c : cases)
    {
        // Type id and validity must match the reference; the opens column says whether unpacking
        // gives "abc" or nothing.
        EXPECT_EQ(LoadSave::getTypeIdFromDatastring(c.container), typeIdByReplacements(c.container)) << c.name;
        EXPECT_EQ(LoadSave::isValidDatastring(c.container), validByReplacements(c.container)) << c.name;
        EXPECT_EQ(LoadSave::convertDatastringToString(c.container), c.opens ? "abc" : "") << c.name;
    }
}
