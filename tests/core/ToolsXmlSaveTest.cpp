/*
 * Checks the pair of helpers that swap five characters (the two slashes, the angle brackets and
 * the ampersand) for word markers and back. One test lists exact escapes and one shows the
 * scheme's limits. The third compares both helpers with a plain chain of framework replace calls,
 * one per marker in a fixed order. Its texts hold awkward underscore runs, characters beyond ASCII
 * and an over-long form.
 */
#include "core/Tools.h"

#include "core/StringTools.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>

TEST(ToolsXmlSave, escapesTheFiveCharactersInOrderAndBack)
{
    const struct
    {
        const char* plain;
        const char* escaped;
    } cases[] = {
        {"/home/me/MIDI", "__SLASH__home__SLASH__me__SLASH__MIDI"},
        {"C:\\Users\\me", "C:__BACKSLASH__Users__BACKSLASH__me"},
        {"a<b>&c", "a__LT__b__GT____AND__c"},
        {"", ""},
        {"plain name", "plain name"},
    };
    for (const auto& c : cases)
    {
        // Each case is checked both ways, so escaping and unescaping undo each other on texts that
        // hold no marker.
        EXPECT_EQ(Tools::makeStringXmlSave(c.plain), juce::String(c.escaped)) << c.plain;
        EXPECT_EQ(Tools::getStringFromSaveXml(c.escaped), juce::String(c.plain)) << c.escaped;
    }
}

TEST(ToolsXmlSave, markersAlreadyInTheTextAreNotPreserved)
{
    // The escaping has no escape for its own markers: a literal "__SLASH__" reads back as "/".
    EXPECT_EQ(Tools::getStringFromSaveXml(Tools::makeStringXmlSave("/a__SLASH__b")), "/a/b");
    // Order matters: "&" becomes "__AND__" last, so "__" runs from earlier markers are untouched.
    EXPECT_EQ(Tools::makeStringXmlSave("\\&"), "__BACKSLASH____AND__");
}

TEST(ToolsXmlSave, eachMarkerInTurnOverTheWholeText)
{
    // What the escaping has always given: one replacement of the whole text per marker, in the
    // markers' order, the framework's replace taking occurrences from the left.
    const std::pair<const char*, const char*> markers[] = {
        {"\\", "__BACKSLASH__"}, {"/", "__SLASH__"}, {"<", "__LT__"}, {">", "__GT__"}, {"&", "__AND__"},
    };
    const auto escapedByReplacements = [&](juce::String text)
    {
        for (const auto& [character, marker] : markers)
            text = text.replace(character, marker);
        return text;
    };
    // Unescaping walks the markers in the same order. In "__GT__LT__GT__" the __LT__ is therefore
    // replaced before __GT__, and the text becomes "__GT<GT__", with no whole __GT__ left.
    const auto unescapedByReplacements = [&](juce::String text)
    {
        for (const auto& [character, marker] : markers)
            text = text.replace(marker, character);
        return text;
    };

    const struct
    {
        const char* name;
        std::string text;
    } cases[] = {
        {"none", "plain name"},
        {"empty", ""},
        {"at the start and the end", "__SLASH__home__AND__"},
        {"adjacent", "__SLASH____SLASH____LT____GT__"},
        {"sharing their underscores: the marker replaced first wins", "__GT__LT__GT__"},
        {"sharing one underscore", "__LT___GT__AND__"},
        {"a marker inside another's letters", "__BACK__SLASH__ __BACKSLASH__"},
        {"extra underscores", "___SLASH___ _____AND_____"},
        {"unknown and cut markers", "__FOO__ __SLAS __slash__ _SLASH__ __SLASH_"},
        {"characters and markers mixed", "C:\\a/b<c>&d__AND__e"},
        {"beyond ASCII", "/home/m\xc3\xbcller/\xe6\x97\xa5__SLASH__\xc3\xbc"},
        {"an over-long underscore", "\xc1\x9f_SLASH__ \xc1\x9f\xc1\x9f"
                                    "AND__"},
    };
    for (const auto& c : cases)
    {
        // Decoded from bytes so that the over-long underscore reaches both helpers unchanged.
        const auto text = StringTools::textFromBytes(c.text.data(), c.text.size());
        // Compared as std::string bytes, since the framework's string comparison would read an
        // over-long form as the character it stands for.
        EXPECT_EQ(Tools::getStringFromSaveXml(text).toStdString(), unescapedByReplacements(text).toStdString())
            << c.name;
        EXPECT_EQ(Tools::makeStringXmlSave(text).toStdString(), escapedByReplacements(text).toStdString()) << c.name;
    }
}
