#include "core/Tools.h"

#include <gtest/gtest.h>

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
