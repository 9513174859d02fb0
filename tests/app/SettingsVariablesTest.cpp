/*
 * Tests the settings-variables reader and the text it is given. The reader parses "key = value"
 * and "key += value" lines into four maps, and any key that reaches the int, double or colour map
 * also has a text entry. Variables holds the maps and makes a fresh reader for each read, so
 * successive reads add up. Further tests check the embedded resource byte for byte, its exact-name
 * lookup and its line ends. They also check how assembleText joins built-in lines, resource and
 * variant lines, and that each variant ends with the same table of values.
 */
#include "app/SettingsVariables.h"
#include "app/BinaryResources.h"
#include "app/HelpPages.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <optional>
#include <set>

namespace
{
    /** The four maps that the reader fills, as the plug-in model holds them. */
    struct Variables
    {
        // Each map is made with mapSlots buckets, as the model makes them.
        SettingsVariables::StringMap strings{SettingsVariables::mapSlots};
        SettingsVariables::IntMap ints{SettingsVariables::mapSlots};
        SettingsVariables::DoubleMap doubles{SettingsVariables::mapSlots};
        SettingsVariables::ColourMap colours{SettingsVariables::mapSlots};

        // The reader is handed the four maps and fills them, so each call adds to or overwrites
        // whatever earlier calls and the test put there.
        void read(const juce::String& text)
        {
            SettingsVariables reader(strings, ints, doubles, colours);
            reader.readText(text);
        }
    };

    // Gathers the keys into a sorted set, so key lists compare regardless of the map's bucket
    // order.
    template <typename Map> std::set<juce::String> keysOf(const Map& map)
    {
        std::set<juce::String> keys;
        for (auto it = map.begin(); it != map.end(); ++it)
            keys.insert(it.getKey());
        return keys;
    }

    juce::File sourceFolder()
    {
        // Two folders above the test data folder; the resource test loads the resource's source
        // file below it.
        return juce::File(LARKMOOR_TEST_DATA_DIR).getParentDirectory().getParentDirectory();
    }
}

// In each row an empty optional demands that its map lack the key, and a filled one gives the
// value. A row with a typed value but no text still demands a text entry, with its wording left
// unchecked. For example, "a = b += c" is read as an append to the key "a = b". "int 2147483647"
// followed by "+= int 1" stays at 2147483647. "mint 5 leaves" yields an int entry of 0 and keeps
// its whole text. "12 int 3" yields 12.
TEST(SettingsVariables, lineRules)
{
    const struct
    {
        const char* name;
        const char* text;
        const char* key;
        std::optional<juce::String> string;
        std::optional<int> integer;
        std::optional<double> floating;
        // ARGB as one 32-bit number with alpha in the top byte, so 0xFF487E89 is opaque and
        // 0x00174242 is fully transparent.
        std::optional<juce::uint32> colour;
    } cases[] = {
        {"plain text", "name = hello world", "name", juce::String("hello world"), {}, {}, {}},
        {"key and value are trimmed",
         "  \t name\t=   spaced value  ",
         "name",
         juce::String("spaced value"),
         {},
         {},
         {}},
        {"value keeps later equal signs", "a = b = c", "a", juce::String("b = c"), {}, {}, {}},
        {"later assignment wins", "a = 1\na = 2", "a", juce::String("2"), {}, {}, {}},
        {"append joins texts with a line break", "a = x\na += y\na += z", "a", juce::String("x\ny\nz"), {}, {}, {}},
        {"append to a missing key is the value", "a += y", "a", juce::String("y"), {}, {}, {}},
        {"append line when = stands before +=", "a = b += c", "a = b", juce::String("c"), {}, {}, {}},
        {"that append line leaves the first key alone", "a = b += c", "a", {}, {}, {}, {}},
        {"comment line stores nothing", "// a = 1", "a", {}, {}, {}, {}},
        {"remark after a value is dropped", "a = int 5 // was 4", "a", juce::String("int 5"), 5, {}, {}},
        {"remark before the equal sign leaves nothing", "a // = 5", "a", {}, {}, {}, {}},
        {"line without equal sign is ignored", "just words", "just words", {}, {}, {}, {}},
        {"empty key is a key", " = lonely", "", juce::String("lonely"), {}, {}, {}},
        {"empty value", "a =", "a", juce::String(), {}, {}, {}},
        {"keys are case-sensitive", "Width = int 5", "width", {}, {}, {}, {}},
        {"keys are case-sensitive (own key)", "Width = int 5", "Width", juce::String("int 5"), 5, {}, {}},
        {"int", "w = int 900", "w", juce::String("int 900"), 900, {}, {}},
        {"int with sign and trailing text", "w = int -12abc", "w", {}, -12, {}, {}},
        {"int with plus sign", "w = int +7", "w", {}, 7, {}, {}},
        {"int without digits is 0", "w = int many", "w", {}, 0, {}, {}},
        {"int clamps instead of overflowing", "w = int 99999999999", "w", {}, 2147483647, {}, {}},
        {"every int word is removed", "w = int int 3", "w", {}, 3, {}, {}},
        {"int word inside another word", "w = mint 5 leaves", "w", juce::String("mint 5 leaves"), 0, {}, {}},
        {"int word later in the value", "w = 12 int 3", "w", juce::String("12 int 3"), 12, {}, {}},
        {"int assignments replace", "w = int 1\nw = int 2", "w", juce::String("int 2"), 2, {}, {}},
        {"int appends add", "w = int 40\nw += int 2", "w", juce::String("int 40\nint 2"), 42, {}, {}},
        {"int append sum clamps", "w = int 2147483647\nw += int 1", "w", {}, 2147483647, {}, {}},
        {"double", "d = double 0.45", "d", juce::String("double 0.45"), {}, 0.45, {}},
        {"double with exponent", "d = double 1.5e3", "d", {}, {}, 1500.0, {}},
        {"double that does not convert", "d = double abc", "d", {}, {}, 0.0, {}},
        {"double whose exponent has more digits than an int holds", "d = double 1e-99999999999", "d", {}, {}, 0.0, {}},
        {"double appends add", "d = double 42.42\nd += double 4200.0", "d", {}, {}, 4242.42, {}},
        {"int wins over double", "x = int 3 double 4", "x", {}, 3, std::optional<double>(), {}},
        {"int append beside a double keeps the double", "x = double 1.5\nx += int 2", "x", {}, 2, 1.5, {}},
        {"colour of eight digits is opaque",
         "c = colour #FF487E89",
         "c",
         juce::String("colour #FF487E89"),
         {},
         {},
         0xFF487E89u},
        {"colour of six digits is transparent", "c = colour #174242", "c", {}, {}, {}, 0x00174242u},
        {"colour without hex digits is transparent black", "c = colour xyz", "c", {}, {}, {}, 0x00000000u},
        {"colour append replaces", "c = colour #FF000001\nc += colour #FF000002", "c", {}, {}, {}, 0xFF000002u},
        {"double wins over colour", "c = double 2 colour 1", "c", {}, {}, 2.0, std::optional<juce::uint32>()},
        {"lines split at CR LF and lone CR", "a = 1\r\nb = 2\rc = int 3", "c", juce::String("int 3"), 3, {}, {}},
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Fresh maps for each row, so no row's keys leak into the next.
        Variables v;
        v.read(c.text);

        // A key in any typed map must also be in the text map, and a key with no expectation must
        // be absent from every map; comment lines and lines without an equal sign are checked this
        // way.
        EXPECT_EQ(v.strings.contains(c.key),
                  c.string.has_value() || c.integer.has_value() || c.floating.has_value() || c.colour.has_value());
        if (c.string)
        {
            EXPECT_EQ(v.strings[c.key], *c.string);
        }

        EXPECT_EQ(v.ints.contains(c.key), c.integer.has_value());
        if (c.integer)
        {
            EXPECT_EQ(v.ints[c.key], *c.integer);
        }

        EXPECT_EQ(v.doubles.contains(c.key), c.floating.has_value());
        if (c.floating)
        {
            // Compared within a few units in the last place, which lets 42.42 + 4200.0 land on
            // 4242.42.
            EXPECT_DOUBLE_EQ(v.doubles[c.key], *c.floating);
        }

        EXPECT_EQ(v.colours.contains(c.key), c.colour.has_value());
        if (c.colour)
        {
            // Compared as ARGB so the alpha byte counts: "#174242" must read as 0x00174242, not as
            // opaque.
            EXPECT_EQ(v.colours[c.key].getARGB(), *c.colour);
        }
    }
}

// A key set at run time, before the text is read, survives a read that does not mention it.
TEST(SettingsVariables, readerAddsToMapsThatAlreadyHoldRunTimeKeys)
{
    Variables v;
    v.strings.set("lastMidiImportFolder", "/somewhere");
    v.read("uiWidth = int 900");
    EXPECT_EQ(v.strings["lastMidiImportFolder"], "/somewhere");
    EXPECT_EQ(v.ints["uiWidth"], 900);
}

// The lookup must match only the exact generated name. The found data must equal the source file's
// bytes and be followed by a zero byte, while another letter case or a null name gives nullptr
// with size set to 0.
TEST(SettingsVariables, resourceIsFoundByItsExactName)
{
    int size = -1;
    const char* data = BinaryData::getNamedResource("variablesLarkmoor_txt", size);
    ASSERT_NE(data, nullptr);

    juce::MemoryBlock fileBytes;
    ASSERT_TRUE(sourceFolder().getChildFile("resources/embedded/variablesLarkmoor.txt").loadFileAsData(fileBytes));
    ASSERT_EQ((size_t) size, fileBytes.getSize());
    EXPECT_EQ(std::memcmp(data, fileBytes.getData(), fileBytes.getSize()), 0);
    EXPECT_EQ(data[size], 0) << "a zero byte follows the text";

    for (const char* otherCase : {"VariablesLarkmoor_txt", "variableslarkmoor_txt", "variablesLarkmoor_TXT"})
    {
        // Reset to -1 each time, so a size of 0 shows that this call wrote it.
        size = -1;
        EXPECT_EQ(BinaryData::getNamedResource(otherCase, size), nullptr) << otherCase;
        EXPECT_EQ(size, 0) << otherCase;
    }

    size = -1;
    EXPECT_EQ(BinaryData::getNamedResource(nullptr, size), nullptr);
    EXPECT_EQ(size, 0);
}

// Every byte is below 128, every LF follows a CR, every CR precedes an LF, and the text ends in CR
// LF; the size check keeps data + size - 2 inside the resource.
TEST(SettingsVariables, resourceIsAsciiWithCrLfLineEnds)
{
    int size = 0;
    const char* data = BinaryData::getNamedResource("variablesLarkmoor_txt", size);
    ASSERT_NE(data, nullptr);
    ASSERT_GT(size, 2);
    for (int i = 0; i < size; ++i)
    {
        const auto byte = (unsigned char) data[i];
        ASSERT_LT(byte, 128) << "byte " << i;
        if (byte == '\n')
        {
            ASSERT_TRUE(i > 0 && data[i - 1] == '\r') << "lone LF at byte " << i;
        }
        if (byte == '\r')
        {
            ASSERT_TRUE(i + 1 < size && data[i + 1] == '\n') << "lone CR at byte " << i;
        }
    }
    EXPECT_EQ(juce::String(data + size - 2, 2), "\r\n");
}

// For "Larkmoor", variant "2" puts the 17 built-in lines, joined by line breaks, and then a blank
// line before the resource. Variants "1" and "3" give a line break and the resource, and "0" adds
// two window-size lines after it. A product with no resource keeps only the built-in lines and a
// final line break for "2", and nothing for "1".
TEST(SettingsVariables, builtInLinesOnlyInTheGeneratorVariant)
{
    int size = 0;
    const char* data = BinaryData::getNamedResource("variablesLarkmoor_txt", size);
    ASSERT_NE(data, nullptr);
    const juce::String resource(data, (size_t) size);

    const auto builtIn = SettingsVariables::builtInLines();
    EXPECT_EQ(builtIn.size(), 17);
    EXPECT_EQ(SettingsVariables::assembleText("Larkmoor", "2"), builtIn.joinIntoString("\n") + "\n\n" + resource);
    for (auto variant : {"1", "3"})
        EXPECT_EQ(SettingsVariables::assembleText("Larkmoor", variant), "\n" + resource) << variant;
    // The flavour with the main screen reads its own window size after the product's text.
    EXPECT_EQ(SettingsVariables::assembleText("Larkmoor", "0"),
              "\n" + resource + "\nuiWidth = int 1100\nuiHeight = int 660");

    // A product without a resource has only the built-in lines, or nothing.
    EXPECT_EQ(SettingsVariables::assembleText("Nowhere", "2"), builtIn.joinIntoString("\n") + "\n");
    EXPECT_EQ(SettingsVariables::assembleText("Nowhere", "1"), juce::String());
    // For "Larkmoor" the resource name is the exact one the lookup tests use.
    EXPECT_EQ(SettingsVariables::resourceName("Larkmoor"), "variablesLarkmoor_txt");
}

// Read alone, the built-in lines give the values below: testString2 and chordTransformActions each
// span two lines, the six-digit colour reads transparent, and there are exactly three int keys;
// loadPatchesInOdxDirectory is not among them.
TEST(SettingsVariables, builtInLinesAloneGiveTheirOwnValues)
{
    Variables v;
    v.read(SettingsVariables::assembleText("Nowhere", "2"));
    EXPECT_EQ(v.strings["testString"], "hello world");
    EXPECT_EQ(v.strings["testString2"], "hello\nworld");
    EXPECT_EQ(v.ints["testInt"], 42);
    EXPECT_DOUBLE_EQ(v.doubles["testDouble"], 0.42);
    EXPECT_EQ(v.colours["testColour"].getARGB(), 0x00424242u);
    EXPECT_EQ(v.strings["chordTransformActions"], "Test 1 = 20,9,0,0,0,0,0_;\nTest 2 = 2,9,0,0,0,0,0_;");
    EXPECT_FALSE(v.strings.contains("loadPatchesInOdxDirectory"));
    EXPECT_EQ(keysOf(v.ints), (std::set<juce::String>{"testInt", "uiWidth", "uiHeight"}));
}

/** The table every product variant must end up with, with or without the built-in lines. */
TEST(SettingsVariables, productTextGivesTheVariableTable)
{
    // The table is the same for variant "2", where the built-in lines come first, and for "0",
    // which has none, so the resource must bring each built-in key to the table's value, for
    // example testInt from 42 to 4242.
    const std::map<juce::String, juce::String> texts = {
        {"testString", "hello, world"},
        {"testString2", "hello\nworld 2"},
        {"chordTransformActions",
         "Original = 0,0,0,0,0,0,0_;\nSmooth player = 9,20,0,0,0,0,0_;\nOpen chords = 9,20,2,0,0,0,0_;"},
        {"loadPatchesInOdxDirectory", ""},
        {"demoFileName", "4 bars Minor downwards 01.cps"},
        {"automaticTagsFromNames",
         "bass = bass; keys = chords; strings = strings; chords = chords; arpeggio = arpeggio, arp; melodic = melody, "
         "melodic, lead; lead = melody, melodic, lead; polyphonic = layered, chords, keys, pad;"},
        {"tagClusters",
         "Main categories : bass, basic, piano, keys, guitar, organ, strings, pad, lead, minimalistic; Rhythm : "
         "backbeat, beatFocused, dynamic, calm, irregular, syncopated, stabs; Playing style : arpeggio, chords, "
         "melodic, monotonic, glide, polyphonic, highRange, monophonic, octaveJumps, staccato, legato, strum, "
         "chordsAndMelody, rhythmic, inversions, downwardMelody, upwardMelody;"},
        {"automaticSoundsFromNames",
         "bass + focus = Grand Piano; chords + bass = Grand Piano; piano = Grand Piano; guitar = Nylon Guitar; "
         "melodic + bass = Synth Bass 1f; bass = Synth Bass 1f; organ = msg_percussive_organ; pad = "
         "msg_percussive_organ; arpeggio = Saw Lead 1; keys = Grand Piano; chords = jRhodes3a-looped_2; strings = "
         "msg_synth_strings_2; layered = jRhodes3a-looped_2; melody = Saw Lead 1;"},
    };
    const std::map<juce::String, int> ints = {
        {"testInt", 4242},         {"uiWidth", 900},
        {"uiHeight", 510},         {"modificatorPanelWidth", 379},
        {"showTagSearchField", 1}, {"showSwingAndOctaveField", 1},
    };
    const std::map<juce::String, double> doubles = {{"testDouble", 4242.42}, {"patchBackgroundAlpha", 0.45}};
    const std::map<juce::String, juce::uint32> colours = {
        {"testColour", 0x00174242},
        {"playButtonActive", 0xFF487E89},
        {"playButtonInactive", 0xFF4E4E4E},
        {"cModificatorComponentsHolder", 0xFF1B1B1B},
        {"cModificatorComponentsHolderBottomBar", 0xFF262626},
        {"cModificatorComponentsHolderOutline1", 0xFF131313},
        {"cModificatorComponentsHolderOutline2", 0xFF2F2F2F},
        {"cMainPanel", 0xFF2A2A2A},
        {"cProgressBar", 0xFF707070},
        {"cMainBackground", 0xFF2A2A2A},
        {"cModificatorPanel", 0xFF2A2A2A},
        {"cModificatorPanelTitleBar", 0xFF343434},
        {"cModificatorPanelTitleBarLine", 0xFF1A1A1A},
        {"cModificatorPanelTag", 0xFF4E4E4E},
        {"cPatchBackground", 0xFF424242},
        {"cPatchLine", 0xFF131313},
        {"cActivePatchMarker", 0xFF487E89},
    };

    for (auto variant : {"2", "0"})
    {
        SCOPED_TRACE(juce::String("variant ") + variant);
        Variables v;
        v.read(SettingsVariables::assembleText("Larkmoor", variant));
        // Only the window differs: the main screen is drawn for 1100 x 660.
        auto expectedInts = ints;
        if (juce::String(variant) == "0")
        {
            expectedInts["uiWidth"] = 1100;
            expectedInts["uiHeight"] = 660;
        }

        // infoWebsite is the one text key outside the table; its value is checked at the end.
        std::set<juce::String> allKeys = {"infoWebsite"};
        for (auto& [key, value] : texts)
        {
            allKeys.insert(key);
            EXPECT_EQ(v.strings[key], value) << key;
        }
        for (auto& [key, value] : expectedInts)
        {
            allKeys.insert(key);
            EXPECT_EQ(v.ints[key], value) << key;
        }
        for (auto& [key, value] : doubles)
        {
            allKeys.insert(key);
            EXPECT_NEAR(v.doubles[key], value, 1e-9) << key;
        }
        for (auto& [key, value] : colours)
        {
            allKeys.insert(key);
            EXPECT_EQ(v.colours[key].getARGB(), value) << key;
        }

        // Exactly these keys, and a typed entry only where the table has one.
        EXPECT_EQ(keysOf(v.strings), allKeys);
        // Each table key was found with its value above, so a typed map whose size equals the
        // table's has no extra entries.
        EXPECT_EQ(keysOf(v.ints).size(), ints.size());
        EXPECT_EQ(keysOf(v.doubles).size(), doubles.size());
        EXPECT_EQ(keysOf(v.colours).size(), colours.size());
        EXPECT_FALSE(v.ints.contains("generateTagsAndWriteThemToFile"));

        // The information page is the manual among the installed help pages, a path below the
        // product folder, its slashes written so that "//" cannot start a remark.
        const auto website = v.strings["infoWebsite"];
        EXPECT_FALSE(website.contains("/"));
        // Turning each "_SLASH_" back into "/" must give the help folder and the manual's page
        // name joined by one slash.
        EXPECT_EQ(website.replace("_SLASH_", "/"), juce::String(HelpPages::folderName) + "/" + HelpPages::manual);
    }
}
