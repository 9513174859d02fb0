/*
 * Tests how LoadSave writes the plug-in's settings to settings.xml in the settings folder and
 * reads them back into a PluginModel. The exact saved bytes are checked, including how folder
 * paths are escaped with markers such as `__SLASH__`. Reading is checked against broken or unusual
 * files, and values must round-trip unchanged. After one instance saves, every other instance must
 * reload through the message loop. A new instance reads the file as it is built. A failed write
 * must leave the old file in place, and a megabyte-sized file must be read and written whole.
 */
#include "app/PluginModel.h"
#include "persistence/LoadSave.h"

#include "support/MessagePump.h"
#include "support/TestFiles.h"

#include <gtest/gtest.h>

namespace
{
    // Path of the file that saveSettings writes and loadSettings reads.
    juce::File settingsFile()
    {
        return LoadSave::settingsDirectory().getChildFile("settings.xml");
    }

    // Compares raw bytes, so the CRLF line endings and the markers are checked exactly. If the
    // file cannot be read, the EXPECT records a failure and an empty string is returned.
    std::string textBytesOf(const juce::File& file)
    {
        juce::MemoryBlock data;
        EXPECT_TRUE(file.loadFileAsData(data));
        return data.toString().toStdString();
    }

    // "<absent>" tells a key that is missing from the model apart from a key set to an empty
    // string.
    juce::String setting(const PluginModel& model, const char* key)
    {
        return model.stringSettings.contains(key) ? model.stringSettings[key] : juce::String("<absent>");
    }
}

TEST(LoadSaveSettings, writtenFileHasTheExactBytes)
{
    PluginModel model;
    model.inputTransformer.setValuesFromString("9,20,0,0,0,0,0_");
    model.stringSettings.set("lastMidiImportFolder", "/home/me/MIDI in");
    model.stringSettings.set("lastMidiExportFolder", "C:\\Export<1>&");
    // A removed key is still written, as an empty attribute.
    model.stringSettings.remove("lastMidiPatternImportFolder");
    model.loadSave->saveSettings();

    // Path separators and XML special characters become markers, while spaces are kept. For
    // example, "C:\Export<1>&" is written as "C:__BACKSLASH__Export__LT__1__GT____AND__". The
    // writer breaks the line after the second attribute and indents with ten spaces.
    const std::string expected = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
                                 "\r\n"
                                 "<settings inputTransform=\"9,20,0,0,0,0,0_\" "
                                 "lastMidiImportFolder=\"__SLASH__home__SLASH__me__SLASH__MIDI in\"\r\n"
                                 "          lastMidiExportFolder=\"C:__BACKSLASH__Export__LT__1__GT____AND__\"\r\n"
                                 "          lastMidiPatternImportFolder=\"\"/>\r\n";
    EXPECT_EQ(textBytesOf(settingsFile()), expected);

    // A transformer in its reset state is written as an empty text; an earlier file is replaced whole.
    model.inputTransformer.reset();
    model.stringSettings.clear();
    model.loadSave->saveSettings();
    EXPECT_EQ(
        textBytesOf(settingsFile()),
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n<settings inputTransform=\"\" lastMidiImportFolder=\"\" "
        "lastMidiExportFolder=\"\"\r\n          lastMidiPatternImportFolder=\"\"/>\r\n");
    // Only settings.xml matches this pattern, so no temporary file from the write is left behind.
    EXPECT_EQ(LoadSave::settingsDirectory().getNumberOfChildFiles(juce::File::findFiles, "*settings*"), 1)
        << "no temporary file is left behind";
}

TEST(LoadSaveSettings, readingVariants)
{
    // For a missing, non-XML or cut-off file, and for an unknown root, the transformer ends up
    // reset to "" while folders absent from the file keep their earlier values. Only a foreign
    // root name sets the error "File format not compatible." The root name is matched in any case,
    // but attribute names must match exactly.
    const struct
    {
        const char* name;
        const char* contents; // nullptr: no file at all
        const char* transform;
        const char* importFolder;
        const char* patternFolder;
        const char* error;
    } cases[] = {
        {"no file", nullptr, "", "keep", "<absent>", ""},
        {"not XML", "settings, but not as XML", "", "keep", "<absent>", ""},
        {"cut off", "<settings inputTransform=\"9,20,0,0,0,0,0_\"", "", "keep", "<absent>", ""},
        {"another root", "<config inputTransform=\"9,20,0,0,0,0,0_\" lastMidiImportFolder=\"x\"/>", "", "keep",
         "<absent>", "File format not compatible."},
        {"root in other case", "<SETTINGS inputTransform=\"9,20,0,0,0,0,0_\"/>", "9,20,0,0,0,0,0_", "keep", "<absent>",
         ""},
        {"attribute in other case", "<settings InputTransform=\"9,20,0,0,0,0,0_\"/>", "", "keep", "<absent>", ""},
        {"folders unescaped",
         "<settings lastMidiImportFolder=\"__SLASH__a__SLASH__b\" "
         "lastMidiPatternImportFolder=\"D:__BACKSLASH__x __AND__ y\"/>",
         "", "/a/b", "D:\\x & y", ""},
        {"marker written literally", "<settings lastMidiImportFolder=\"my__SLASH__folder\"/>", "", "my/folder",
         "<absent>", ""},
        {"empty folder", "<settings lastMidiImportFolder=\"\"/>", "", "", "<absent>", ""},
    };

    for (const auto& c : cases)
    {
        // Removes the previous case's file so that the "no file" case really finds none.
        settingsFile().deleteFile();
        if (c.contents != nullptr)
        {
            LoadSave::settingsDirectory().createDirectory();
            ASSERT_TRUE(settingsFile().replaceWithText(c.contents)) << c.name;
        }
        PluginModel model;
        // Non-default starting values make a reset or a kept value visible in the results.
        model.inputTransformer.setValuesFromString("3,3,0,0,0,0,0_");
        model.stringSettings.set("lastMidiImportFolder", "keep");
        model.stringSettings.remove("lastMidiPatternImportFolder");
        // Clears any earlier error so each case sees only its own message.
        model.loadSave->lastErrorMessage = {};

        model.loadSave->loadSettings();
        EXPECT_EQ(model.inputTransformer.getDataString(), juce::String(c.transform)) << c.name;
        EXPECT_EQ(setting(model, "lastMidiImportFolder"), juce::String(c.importFolder)) << c.name;
        EXPECT_EQ(setting(model, "lastMidiPatternImportFolder"), juce::String(c.patternFolder)) << c.name;
        EXPECT_EQ(model.loadSave->lastErrorMessage, juce::String(c.error)) << c.name;
    }
}

TEST(LoadSaveSettings, pathsRoundTripThroughTheFile)
{
    PluginModel model;
    // Covers non-ASCII text, quotes, ampersands, angle brackets, backslashes and the empty path.
    const juce::String folders[] = {"/home/me/MIDI", juce::String::fromUTF8("/home/m\xc3\xbcller/\"quoted\" & <odd>"),
                                    "C:\\Users\\me", ""};
    for (const auto& folder : folders)
    {
        model.stringSettings.set("lastMidiExportFolder", folder);
        model.loadSave->saveSettings();
        // Removing the value before loading forces it to come back from the file.
        model.stringSettings.remove("lastMidiExportFolder");
        model.loadSave->loadSettings();
        EXPECT_EQ(setting(model, "lastMidiExportFolder"), folder);
    }
}

TEST(LoadSaveSettings, everyInstanceReadsTheSettingsAgainAfterASave)
{
    PluginModel first;
    PluginModel second;
    // Handles any messages queued while the two models are built, before the first save.
    testing_support::pumpPendingMessages();

    first.inputTransformer.setValuesFromString("9,20,0,0,0,0,0_1001");
    first.stringSettings.set("lastMidiPatternImportFolder", "/patterns/from/first");
    first.loadSave->saveSettings();
    // The save reaches `second` only through the message loop, so the test pumps messages until
    // the value arrives.
    EXPECT_TRUE(testing_support::pumpMessagesUntil(
        [&] { return setting(second, "lastMidiPatternImportFolder") == "/patterns/from/first"; }));
    EXPECT_EQ(second.inputTransformer.getDataString(), "9,20,0,0,0,0,0_1001");

    // The last instance that saved decides for all, the saving one included.
    second.inputTransformer.setValuesFromString("4,0,0,0,0,0,0_");
    second.stringSettings.set("lastMidiPatternImportFolder", "/patterns/from/second");
    // This unsaved change in `first` is overwritten when `first` reloads after `second` saves.
    first.stringSettings.set("lastMidiPatternImportFolder", "/unsaved");
    second.loadSave->saveSettings();
    EXPECT_TRUE(testing_support::pumpMessagesUntil(
        [&] { return setting(first, "lastMidiPatternImportFolder") == "/patterns/from/second"; }));
    EXPECT_EQ(first.inputTransformer.getDataString(), "4,0,0,0,0,0,0_");
    EXPECT_EQ(second.inputTransformer.getDataString(), "4,0,0,0,0,0,0_");
}

TEST(LoadSaveSettings, newInstanceStartsFromTheSavedSettings)
{
    {
        PluginModel model;
        model.inputTransformer.setValuesFromString("9,20,0,0,0,0,0_");
        model.stringSettings.set("lastMidiImportFolder", "/chords");
        model.loadSave->saveSettings();
    }
    PluginModel later;
    EXPECT_EQ(later.inputTransformer.getDataString(), "9,20,0,0,0,0,0_");
    EXPECT_EQ(setting(later, "lastMidiImportFolder"), "/chords");
}

TEST(LoadSaveSettings, failedWriteKeepsThePreviousFile)
{
    PluginModel model;
    model.stringSettings.set("lastMidiPatternImportFolder", "/kept");
    model.loadSave->saveSettings();
    const auto previous = textBytesOf(settingsFile());

    {
        // The disk stays full only while `fullDisk` is in scope.
        const testing_support::FullDisk fullDisk(16);
        ASSERT_TRUE(fullDisk.isFull());
        model.stringSettings.set("lastMidiPatternImportFolder", "/lost in the failed write");
        model.loadSave->saveSettings();
    }

    // The old bytes survive the failed save, and no partial or temporary file remains.
    EXPECT_EQ(textBytesOf(settingsFile()), previous);
    EXPECT_EQ(LoadSave::settingsDirectory().getNumberOfChildFiles(juce::File::findFiles, "*settings*"), 1);
}

TEST(LoadSaveSettings, aMegabyteOfMarkersAndTransformerValuesIsReadAndWrittenWhole)
{
    // A file of a megabyte: two folders deep in folders, their separators written as markers,
    // and a chord transformer with a value at every second character. Each marker and each value
    // is taken in one pass over its text: read or written once per marker or value, a file like
    // this kept the plug-in's construction busy for many minutes.
    const juce::String escaped = "__SLASH__home__SLASH__user__SLASH__Music __AND__ MIDI__SLASH__Patterns";
    const juce::String plain = "/home/user/Music & MIDI/Patterns";
    // Each escaped copy is 70 characters, so the two folders alone come to 2 × 5000 × 70 = 700,000
    // characters.
    constexpr int copies = 5000;
    juce::MemoryOutputStream escapedFolder, plainFolder, transformer;
    transformer << "9,20";
    for (int i = 0; i < copies; ++i)
    {
        escapedFolder << escaped;
        plainFolder << plain;
        transformer << ",0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0";
    }
    transformer << "_1001";

    LoadSave::settingsDirectory().createDirectory();
    ASSERT_TRUE(settingsFile().replaceWithText(
        "<settings inputTransform=\"" + transformer.toString() + "\" lastMidiImportFolder=\"" +
        escapedFolder.toString() + "\" lastMidiPatternImportFolder=\"" + escapedFolder.toString() + "\"/>"));
    // Makes sure the file really is larger than a megabyte before testing that it is handled
    // quickly.
    ASSERT_GT(settingsFile().getSize(), 1000 * 1000);

    PluginModel model; // reads the settings as it is built
    // Comparing inside EXPECT_TRUE keeps a failure from printing the megabyte-long strings.
    EXPECT_TRUE(setting(model, "lastMidiImportFolder") == plainFolder.toString());
    EXPECT_TRUE(setting(model, "lastMidiPatternImportFolder") == plainFolder.toString());
    EXPECT_TRUE(model.inputTransformer.getDataString() == transformer.toString());
    // The two leading values become the first two fx values, and the number after the underscore
    // becomes the chord-change value.
    EXPECT_EQ(model.inputTransformer.getFxValue(0), 9);
    EXPECT_EQ(model.inputTransformer.getFxValue(1), 20);
    EXPECT_EQ(model.inputTransformer.getChordChangeValue(), 1001);

    model.loadSave->saveSettings();
    const auto written = textBytesOf(settingsFile());
    // Saving again must write the folder back with exactly the same markers it was read with.
    EXPECT_NE(written.find("lastMidiPatternImportFolder=\"" + escapedFolder.toString().toStdString() + "\""),
              std::string::npos);
}
