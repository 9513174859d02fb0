#include "core/Tools.h"

#include <cstdlib>

juce::File Tools::getBaseDirectory(const juce::String& name, bool common)
{
    auto start = juce::File::getSpecialLocation(common ? juce::File::commonDocumentsDirectory
                                                       : juce::File::userDocumentsDirectory);
    return start.getChildFile(makerFolderName).getChildFile(name);
}

juce::StringArray Tools::splitVersion(const juce::String& version)
{
    juce::StringArray tokens;
    tokens.addTokens(version, ".", "\"");
    return tokens;
}

juce::String Tools::getSmallVersionString(const juce::String& version)
{
    auto tokens = splitVersion(version);
    if (tokens.size() < 2)
        return version;
    return tokens[0] + "." + tokens[1];
}

bool Tools::isVersionString1BiggerThanVersionString2(const juce::String& first, const juce::String& second)
{
    constexpr int comparedParts = 4;
    auto a = splitVersion(first);
    auto b = splitVersion(second);
    while (a.size() < comparedParts)
        a.add("0");
    while (b.size() < comparedParts)
        b.add("0");

    for (int i = 0; i < comparedParts; ++i)
    {
        const long x = std::atol(a[i].toRawUTF8());
        const long y = std::atol(b[i].toRawUTF8());
        if (x > y)
            return true;
        if (x < y)
            return false;
    }
    return false;
}

juce::String Tools::getBaseNoteFromScaleName(const juce::String& scaleText)
{
    const int blank = scaleText.indexOfChar(' ');
    return blank < 0 ? juce::String() : scaleText.substring(0, blank);
}

juce::String Tools::getScaleFromScaleName(const juce::String& scaleText)
{
    const int blank = scaleText.indexOfChar(' ');
    return blank < 0 ? juce::String() : scaleText.substring(blank + 1);
}

namespace
{
    struct XmlSaveMarker
    {
        const char* character;
        const char* marker;
    };

    // Applied in this order in both directions.
    constexpr XmlSaveMarker xmlSaveMarkers[] = {
        {"\\", "__BACKSLASH__"}, {"/", "__SLASH__"}, {"<", "__LT__"}, {">", "__GT__"}, {"&", "__AND__"},
    };
}

juce::String Tools::makeStringXmlSave(const juce::String& text)
{
    auto result = text;
    for (const auto& m : xmlSaveMarkers)
        result = result.replace(m.character, m.marker);
    return result;
}

juce::String Tools::getStringFromSaveXml(const juce::String& text)
{
    auto result = text;
    for (const auto& m : xmlSaveMarkers)
        result = result.replace(m.marker, m.character);
    return result;
}
