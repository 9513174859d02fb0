/*
 * Parses settings-variable text into four caller-owned maps and assembles that text for a product.
 * readLine strips a remark, splits key from value and stores the text; storeTyped adds a converted
 * copy when a type word is present. Later lines overwrite earlier ones, so assembleText's order
 * decides which value wins.
 */
#include "app/SettingsVariables.h"

#include "app/BinaryResources.h"
#include "core/StringTools.h"

#include <limits>

SettingsVariables::SettingsVariables(StringMap& stringSettings, IntMap& intVariables, DoubleMap& doubleVariables,
                                     ColourMap& colourVariables)
    : strings(stringSettings), ints(intVariables), doubles(doubleVariables), colours(colourVariables)
{
}

void SettingsVariables::readText(const juce::String& text)
{
    juce::StringArray lines;
    lines.addLines(text); // breaks at "\n", "\r\n" and a lone "\r"
    lines.trim();
    lines.removeEmptyStrings();
    for (auto& line : lines)
        readLine(line);
}

void SettingsVariables::readLine(const juce::String& line)
{
    // No value can hold "//": everything from the first one on is a remark.
    const auto commentStart = line.indexOf("//");
    const auto rest = commentStart >= 0 ? line.substring(0, commentStart) : line;

    // "+=" is looked for before "=", since an append line also holds "="; any line holding "+=" is
    // an append, split at its first occurrence.
    const auto appendAt = rest.indexOf("+=");
    if (appendAt >= 0)
    {
        const auto key = rest.substring(0, appendAt).trim();
        const auto value = rest.substring(appendAt + 2).trim();
        // Example: "testString2 = hello" then "testString2 += world" leaves "hello\nworld"; an
        // append to an unknown key just stores the value.
        strings.set(key, strings.contains(key) ? strings[key] + "\n" + value : value);
        storeTyped(key, value, true);
        return;
    }

    // Split at the first "=" only, so "chordTransformActions =  Test 1 = 20,..." keeps "Test 1 =
    // 20,..." as its value.
    const auto assignAt = rest.indexOfChar('=');
    if (assignAt < 0)
        return;

    const auto key = rest.substring(0, assignAt).trim();
    const auto value = rest.substring(assignAt + 1).trim();
    strings.set(key, value);
    storeTyped(key, value, false);
}

void SettingsVariables::storeTyped(const juce::String& key, const juce::String& value, bool append)
{
    switch (detectType(value))
    {
        case ValueType::integer:
        {
            const auto number = parseInt(withoutTypeWord(value, intTypeWord));
            // The sum is taken in long long and clamped, so "int 2147483647" then "+= int 1" stays
            // at 2147483647.
            if (append && ints.contains(key))
                ints.set(key, clampToInt((long long) ints[key] + number));
            else
                ints.set(key, number);
            break;
        }
        case ValueType::floating:
        {
            const auto number = parseDouble(withoutTypeWord(value, doubleTypeWord));
            // Appended doubles are added with no limit; an append to a key with no double yet just
            // stores the number.
            doubles.set(key, (append && doubles.contains(key)) ? doubles[key] + number : number);
            break;
        }
        case ValueType::colour:
            // Colours are never added; an append replaces the colour like an assignment.
            colours.set(key, juce::Colour::fromString(withoutTypeWord(value, colourTypeWord)));
            break;
        case ValueType::text: break;
    }
}

SettingsVariables::ValueType SettingsVariables::detectType(const juce::String& value)
{
    // The type word may sit anywhere in the value and is checked in this order, so a value holding
    // both "int " and "double " counts as an integer.
    if (value.contains(intTypeWord))
        return ValueType::integer;
    if (value.contains(doubleTypeWord))
        return ValueType::floating;
    if (value.contains(colourTypeWord))
        return ValueType::colour;
    return ValueType::text;
}

juce::String SettingsVariables::withoutTypeWord(const juce::String& value, const char* typeWord)
{
    return value.replace(typeWord, "").trim();
}

int SettingsVariables::parseInt(const juce::String& text)
{
    return StringTools::readLeadingInteger(text);
}

int SettingsVariables::clampToInt(long long value)
{
    return (int) juce::jlimit((long long) std::numeric_limits<int>::min(), (long long) std::numeric_limits<int>::max(),
                              value);
}

double SettingsVariables::parseDouble(const juce::String& text)
{
    return StringTools::readDouble(text);
}

// The line starting with "//" is all remark, so readLine sets nothing from it.
juce::StringArray SettingsVariables::builtInLines()
{
    return {"testString = hello world",
            "testString2 = hello",
            "testString2 += world",
            "testInt = int 42",
            "testDouble = double 0.42",
            "testColour = colour #424242",
            "playButtonActive = colour #FF487E89",
            "playButtonInactive = colour #FF4E4E4E",
            "cModificatorComponentsHolder = colour #FF1B1B1B",
            "cMainPanel = colour #FF2A2A2A",
            "cMainBackground = colour #FF2A2A2A",
            "uiWidth = int 900",
            "uiHeight = int 510",
            "chordTransformActions =  Test 1 = 20,9,0,0,0,0,0_;",
            "chordTransformActions += Test 2 = 2,9,0,0,0,0,0_;",
            "// loadPatchesInOdxDirectory = Zantiphon/presets",
            "automaticTagsFromNames = piano = piano, keys; melodic = melody, melodic, lead; glide = glide"};
}

juce::StringArray SettingsVariables::mainScreenWindowLines()
{
    return {"uiWidth = int 1100", "uiHeight = int 660"};
}

juce::String SettingsVariables::resourceName(const juce::String& productName)
{
    return "variables" + productName + "_txt";
}

juce::String SettingsVariables::assembleText(const juce::String& productName, const juce::String& productVariant)
{
    juce::String text;
    // Only variant "2" gets these lines, and they come first, so the product's resource overrides
    // any key they share.
    if (productVariant == "2")
        for (auto& line : builtInLines())
            text << line << "\n";

    int size = 0;
    // The lookup fills in size; a null pointer means there is no such resource and only the other
    // lines are used.
    const char* resource = BinaryData::getNamedResource(resourceName(productName).toRawUTF8(), size);
    if (resource != nullptr)
    {
        // Starts the resource on a line of its own; an empty line this makes is dropped by
        // readText.
        text << "\n";
        // Each byte above 127 becomes a character taking two UTF-8 bytes, so twice the resource
        // size covers the worst case.
        text.preallocateBytes(text.getNumBytesAsUTF8() + (size_t) size * 2);
        // One character per byte, up to the terminating zero: the resource is plain ASCII, and
        // any byte above 127 reads as its Latin-1 character instead of breaking the text.
        for (int i = 0; i < size && resource[i] != 0; ++i)
            text += (juce::juce_wchar)(unsigned char) resource[i];
    }
    // The page view and the help screen of the flavour with the main screen are drawn 1100 px
    // wide; the product's window size would cut every pattern row.
    if (productVariant == "0")
        for (auto& line : mainScreenWindowLines())
            text << "\n" << line;
    return text;
}
