/*
 * Resolves folders under the Documents folder, compares dot-separated version texts, splits scale
 * names at their first blank, escapes texts for attribute values of the settings file and finds
 * concept page files. No function keeps state. The escaping pair walks one marker list in the same
 * order in both directions, each step a pass of StringTools::replace over the whole text. Concept
 * names come from a recursive FolderWalk search, while a single concept file is found by probing
 * exact names directly in the folder.
 */
#include "core/Tools.h"

#include "core/FolderWalk.h"
#include "core/StringTools.h"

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
    // Dots inside double quotes do not split: "1.2.3" gives "1", "2", "3".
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
    // Both lists are padded with "0" to four parts and compared part by part: "1.10" against "1.9"
    // becomes 1,10,0,0 against 1,9,0,0, and 10 > 9 answers true. Equal versions answer false. atol
    // reads only leading digits, so "2b" counts as 2.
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

    // Applied in this order in both directions, one marker at a time over the whole text. A value
    // of the settings file may hold any number of markers: each replacement takes time linear in
    // the text (StringTools::replace).
    constexpr XmlSaveMarker xmlSaveMarkers[] = {
        {"\\", "__BACKSLASH__"}, {"/", "__SLASH__"}, {"<", "__LT__"}, {">", "__GT__"}, {"&", "__AND__"},
    };
}

juce::String Tools::makeStringXmlSave(const juce::String& text)
{
    auto result = text;
    for (const auto& m : xmlSaveMarkers)
        result = StringTools::replace(result, m.character, m.marker);
    return result;
}

juce::String Tools::getStringFromSaveXml(const juce::String& text)
{
    auto result = text;
    for (const auto& m : xmlSaveMarkers)
        result = StringTools::replace(result, m.marker, m.character);
    return result;
}

juce::StringArray Tools::getAllConceptNamesForDirectory(const juce::File& folder)
{
    juce::StringArray names;
    if (!folder.isDirectory())
        return names;

    FolderWalk::Options options;
    options.wildcard = "*.pge";
    for (const auto& file : FolderWalk::find(folder, options))
    {
        juce::StringArray words;
        words.addTokens(file.getFileNameWithoutExtension(), " ", "\"");
        // Only one trailing all-digit word is dropped: "Pop 01" gives "Pop", while a file named
        // "12" gives the empty name.
        if (words.size() > 0 && words[words.size() - 1].containsOnly("0123456789"))
            words.remove(words.size() - 1);
        names.addIfNotAlreadyThere(words.joinIntoString(" "));
    }
    names.sort(true);
    return names;
}

juce::File Tools::getPatternForConceptName(const juce::File& folder, const juce::String& concept, int seed)
{
    const auto notFound = folder.getChildFile(conceptNotFoundName);
    // Concept names arrive from page files, clipboards and host state: keep them inside the folder.
    if (concept.containsAnyOf("/\\") || concept.contains("..") || juce::File::isAbsolutePath(concept))
        return notFound;

    const auto candidateFor = [&folder](const juce::String& name)
    {
        const auto file = folder.getChildFile(name + ".pge");
        // The parent check keeps only files lying directly in the folder, whatever getChildFile
        // made of the name.
        return file.existsAsFile() && file.getParentDirectory() == folder ? file : juce::File();
    };

    juce::Array<juce::File> candidates;
    if (const auto plain = candidateFor(concept); plain != juce::File())
        candidates.add(plain);

    int misses = 0;
    // A found number resets the miss count: with 01, 02 and 05 present, 03 and 04 miss twice, 05
    // resets the count, and 06 to 08 end the search at n = 8.
    for (int n = 1; n <= maxConceptVariant && misses < conceptMissesInARow; ++n)
    {
        const auto numbered = candidateFor(concept + " " + juce::String(n).paddedLeft('0', 2));
        if (numbered == juce::File())
            ++misses;
        else
        {
            candidates.add(numbered);
            misses = 0;
        }
    }

    // Seed -42 with exactly one candidate falls through to nextInt(1), which returns that
    // candidate.
    if (candidates.isEmpty() || (seed == conceptSingleFileSeed && candidates.size() > 1))
        return notFound;

    // Any other seed gives the same pick for the same candidate list; -1 reseeds for a fresh
    // choice.
    juce::Random random((juce::int64) seed);
    if (seed == conceptRandomSeed)
        random.setSeedRandomly();
    return candidates[random.nextInt(candidates.size())];
}
