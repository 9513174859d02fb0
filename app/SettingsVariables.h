#pragma once

#include <juce_graphics/juce_graphics.h>

/** The reader of the settings variables: a small key/value configuration made of text lines
    such as "uiWidth = int 900" or "chordTransformActions += Smooth player = 9,20,0,0,0,0,0_;".

    Every variable line stores its value text in the text map; a value that holds one of the
    type words "int ", "double " or "colour " is stored a second time, converted, in the
    matching typed map. "+=" appends to the text ("\n" between) and adds numbers; "//" starts a
    comment; a later line wins over an earlier one. Keys are compared as exact text.

    The reader fills maps that belong to its owner (the plug-in model keeps them as members, and
    other parts keep run-time keys in the same text map), so it holds references only.
    Message thread while loading; the maps are only read afterwards.
*/
class SettingsVariables
{
public:
    using StringMap = juce::HashMap<juce::String, juce::String>;
    using IntMap = juce::HashMap<juce::String, int>;
    using DoubleMap = juce::HashMap<juce::String, double>;
    using ColourMap = juce::HashMap<juce::String, juce::Colour>;

    /** Slots of each map's hash table. */
    static constexpr int mapSlots = 101;

    /** Type words that mark a typed value; every occurrence is removed before conversion. */
    static constexpr const char* intTypeWord = "int ";
    static constexpr const char* doubleTypeWord = "double ";
    static constexpr const char* colourTypeWord = "colour ";

    /** Reads into the four given maps, which must outlive the reader. */
    SettingsVariables(StringMap& stringSettings, IntMap& intVariables, DoubleMap& doubleVariables,
                      ColourMap& colourVariables);

    /** Splits `text` into lines (at "\n", "\r\n" or a lone "\r"), trims them, drops the empty
        ones and reads each in order (`readLine`). Message thread.
    */
    void readText(const juce::String& text);

    /** Reads one trimmed, non-empty line: drops a "//" comment, then treats it as an append
        line (holds "+="), an assignment (holds "=") or ignores it. Message thread.
    */
    void readLine(const juce::String& line);

    /** The complete text that a product loads: the built-in lines (only for product variant
        "2"), then "\n" and the embedded resource "variables" + product name + "_txt" when it
        exists (read up to its terminating zero byte, one character per byte), and last, in
        product variant "0", `mainScreenWindowLines`. Any thread.
    */
    static juce::String assembleText(const juce::String& productName, const juce::String& productVariant);

    /** The built-in lines that product variant "2" reads before its resource, in order. */
    static juce::StringArray builtInLines();

    /** The window size of product variant "0", read after the product's resource: the size its
        main screen is drawn for. */
    static juce::StringArray mainScreenWindowLines();

    /** "variables" + product name + "_txt": the name of the product's variables resource. */
    static juce::String resourceName(const juce::String& productName);

    /** The integer conversion of a value, like the C `atoi`: leading white space, an optional
        sign and the leading decimal digits; 0 when there are none. Out-of-range numbers (and
        sums of appended numbers) are clamped to the int range instead of overflowing.
    */
    static int parseInt(const juce::String& text);

private:
    enum class ValueType
    {
        text,
        integer,
        floating,
        colour
    };

    static ValueType detectType(const juce::String& value);
    static juce::String withoutTypeWord(const juce::String& value, const char* typeWord);
    static double parseDouble(const juce::String& text);
    static int clampToInt(long long value);

    void storeTyped(const juce::String& key, const juce::String& value, bool append);

    StringMap& strings;
    IntMap& ints;
    DoubleMap& doubles;
    ColourMap& colours;
};
