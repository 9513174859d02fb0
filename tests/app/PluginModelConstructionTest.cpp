/*
 * Checks what constructing a PluginModel does: it loads the default int, double, colour and string
 * variables, creates the LoadSave folder tree and runs a write test by writing an empty
 * "testWrite" file into the settings folder. When that write fails it sets
 * settingsFolderNotWritable and stores a fixed error text naming the folder. It turns on developer
 * mode from a "devMode.txt" file, installs the factory content only when a marker file is absent,
 * and shares one static SettingsHelper among instances through a listener count. flavourObjectFor
 * maps a name and a variant string to a FlavourObject.
 */
#include "app/PluginModel.h"
#include "app/SettingsHelper.h"
#include "persistence/LoadSave.h"
#include "support/MessagePump.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

namespace
{
    juce::File settingsFolder()
    {
        return LoadSave::settingsDirectory();
    }

    // The exact text stored when the write test fails; it embeds the settings folder's full path,
    // so each failure test compares the whole message.
    juce::String expectedErrorText()
    {
        return "Error: It is not possible to write to the settings directory.\n"
               "This is a severe error that means that the product won't work properly.\n\n"
               "Settings directory:\n" +
               settingsFolder().getFullPathName() + "\n\nPlease contact the Ondrevox support.";
    }
}

TEST(PluginModelConstruction, variablesOfTheGeneratorFlavour)
{
    // Construction alone loads the default variables checked below.
    PluginModel model;

    EXPECT_EQ(model.getIntVariable("uiWidth"), 900);
    EXPECT_EQ(model.getIntVariable("uiHeight"), 510);
    EXPECT_EQ(model.getIntVariable("testInt"), 4242);
    EXPECT_NEAR(model.getDoubleVariable("testDouble"), 4242.42, 1e-9);
    EXPECT_EQ(model.getColourVariable("testColour").getARGB(), 0x00174242u);
    EXPECT_EQ(model.getColourVariable("playButtonActive").getARGB(), 0xFF487E89u);
    EXPECT_EQ(model.stringSettings["testString2"], "hello\nworld 2");
    EXPECT_EQ(model.stringSettings["demoFileName"], "4 bars Minor downwards 01.cps");

    // Missing keys: 0, 0.0 and opaque black (not the transparent black of an empty colour).
    EXPECT_EQ(model.getIntVariable("generateTagsAndWriteThemToFile"), 0);
    EXPECT_EQ(model.getDoubleVariable("noSuchVariable"), 0.0);
    EXPECT_EQ(model.getColourVariable("noSuchVariable").getARGB(), 0xFF000000u);
    // A missing key gives 0, so this also shows that lookups do not fold case.
    EXPECT_EQ(model.getIntVariable("UIWIDTH"), 0) << "keys are case-sensitive";
}

TEST(PluginModelConstruction, freshUserAccountGetsTheFolderTreeAndPassesTheWriteTest)
{
    // The base folder must be absent when this test starts, so the constructor itself has to
    // create the whole tree.
    ASSERT_FALSE(LoadSave::baseDirectory().exists());
    PluginModel model;

    // These LoadSave functions return lvalue references, or taking their addresses would not
    // compile; eight folders must exist after construction.
    for (auto* folder : {&LoadSave::baseDirectory(), &LoadSave::patternsDirectory(), &LoadSave::presetsNewDirectory(),
                         &LoadSave::presetsDirectory(), &LoadSave::settingsDirectory(), &LoadSave::dataDirectory(),
                         &LoadSave::baseDirectoryShared(), &LoadSave::lastChordProgressionsDirectoryShared()})
        EXPECT_TRUE(folder->isDirectory()) << folder->getFullPathName();

    // The write test leaves an empty file named testWrite in the settings folder.
    const auto testFile = settingsFolder().getChildFile("testWrite");
    EXPECT_TRUE(testFile.existsAsFile());
    EXPECT_EQ(testFile.getSize(), 0);
    EXPECT_FALSE(model.settingsFolderNotWritable);
    EXPECT_EQ(model.settingsErrorText, "");
    EXPECT_FALSE(model.devMode);
}

TEST(PluginModelConstruction, writeTestFailsWhenAFolderTakesTheTestFilesName)
{
    // A folder under the test file's name makes writing it fail even though the settings folder
    // itself is writable.
    const auto testFolder = settingsFolder().getChildFile("testWrite");
    ASSERT_TRUE(testFolder.createDirectory());

    PluginModel model;

    EXPECT_TRUE(model.settingsFolderNotWritable);
    EXPECT_EQ(model.settingsErrorText, expectedErrorText());
    EXPECT_TRUE(testFolder.isDirectory()) << "the user's folder is left alone";
}

TEST(PluginModelConstruction, writeTestFailsWhenTheSettingsFolderCannotExist)
{
    // A plain file where the settings folder belongs: nothing can be written below it, even by
    // a user whom file permissions do not stop.
    ASSERT_TRUE(LoadSave::baseDirectory().createDirectory());
    ASSERT_TRUE(settingsFolder().replaceWithText("not a folder"));

    PluginModel model;

    EXPECT_TRUE(model.settingsFolderNotWritable);
    EXPECT_EQ(model.settingsErrorText, expectedErrorText());
    // The model must not replace the blocking file with a folder or rewrite it.
    EXPECT_EQ(settingsFolder().loadFileAsString(), "not a folder");
}

TEST(PluginModelConstruction, writeTestAlwaysWritesEvenOverAnEarlierTestFile)
{
    const auto testFile = settingsFolder().getChildFile("testWrite");
    ASSERT_TRUE(settingsFolder().createDirectory());
    // A non-empty leftover shows the write happens every time: a check for existence alone would
    // leave its text in place.
    ASSERT_TRUE(testFile.replaceWithText("left from an earlier start"));

    PluginModel model;
    EXPECT_FALSE(model.settingsFolderNotWritable);
    EXPECT_EQ(model.settingsErrorText, "");
    EXPECT_TRUE(testFile.existsAsFile());
    EXPECT_EQ(testFile.getSize(), 0) << "the test file was written again";
}

TEST(PluginModelConstruction, writeTestFailsInAReadOnlyFolderDespiteAnEarlierTestFile)
{
    const auto testFile = settingsFolder().getChildFile("testWrite");
    ASSERT_TRUE(settingsFolder().createDirectory());
    ASSERT_TRUE(testFile.replaceWithText(""));

    const auto path = settingsFolder().getFullPathName();
    // With the folder read-only, the existing empty testWrite must not count as success; access()
    // still reports it writable only for a user such as root, and then the mode is restored and
    // the test skipped.
    ASSERT_EQ(chmod(path.toRawUTF8(), 0555), 0);
    if (access(path.toRawUTF8(), W_OK) == 0)
    {
        chmod(path.toRawUTF8(), 0755);
        GTEST_SKIP() << "file permissions do not bind this user (root)";
    }

    auto model = std::make_unique<PluginModel>();
    // The mode is restored right after construction and before the checks, so the folder stays
    // writable for later tests whatever the outcome.
    chmod(path.toRawUTF8(), 0755);
    EXPECT_TRUE(model->settingsFolderNotWritable);
    EXPECT_EQ(model->settingsErrorText, expectedErrorText());
}

TEST(PluginModelConstruction, developerModeFromAFileInTheSettingsFolder)
{
    const struct
    {
        const char* name;
        bool makeFile;
        bool makeFolder;
        bool expected;
    } cases[] = {
        {"no marker", false, false, false},
        {"devMode.txt as a file", true, false, true},
        {"devMode.txt as a folder", false, true, false},
    };

    ASSERT_TRUE(settingsFolder().createDirectory());
    const auto marker = settingsFolder().getChildFile("devMode.txt");
    for (auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // deleteRecursively removes the marker left by the previous case, file or folder, so each
        // case starts with none.
        marker.deleteRecursively();
        if (c.makeFile)
        {
            ASSERT_TRUE(marker.replaceWithText(""));
        }
        if (c.makeFolder)
        {
            ASSERT_TRUE(marker.createDirectory());
        }

        PluginModel model;
        // Only a regular file named devMode.txt turns developer mode on; a folder of that name
        // does not.
        EXPECT_EQ(model.devMode, c.expected);
    }
}

TEST(PluginModelConstruction, firstConstructionInstallsTheFactoryContentOnce)
{
    const auto soundFont = LoadSave::dataDirectory().getChildFile("sounds/Grand Piano.sf2");
    // The marker file in the settings folder records that the factory content was installed and
    // holds "true".
    const auto marker = settingsFolder().getChildFile("1.0.0");
    {
        PluginModel model;
        ASSERT_NE(model.versionManager, nullptr);
        // shouldWork(false) returning false means nothing remains to be done once construction has
        // finished.
        EXPECT_FALSE(model.versionManager->shouldWork(false)) << "nothing is due after construction";
    }
    ASSERT_TRUE(soundFont.existsAsFile());
    EXPECT_EQ(marker.loadFileAsString().trim(), "true");
    // The install also puts 25 .cps files into the data folder's "chord progressions" folder.
    EXPECT_EQ(LoadSave::dataDirectory()
                  .getChildFile("chord progressions")
                  .getNumberOfChildFiles(juce::File::findFiles, "*.cps"),
              25);

    // A second instance finds the marker and rewrites nothing.
    const juce::Time longAgo(2001, 0, 1, 12, 0);
    // Back-dating the sound font makes any rewrite visible: a second construction that installed
    // it again would change the time.
    ASSERT_TRUE(soundFont.setLastModificationTime(longAgo));
    {
        PluginModel model;
    }
    EXPECT_EQ(soundFont.getLastModificationTime(), longAgo);
}

TEST(PluginModelConstruction, instancesShareOneSettingsHelper)
{
    // The shared helper is a static created by the first instance; none may exist when the test
    // starts.
    ASSERT_EQ(SettingsHelper::settingsHelper, nullptr);

    auto first = std::make_unique<PluginModel>();
    auto* helper = SettingsHelper::settingsHelper;
    ASSERT_NE(helper, nullptr);
    // listenerCounter counts live instances: the second instance reuses the helper, destroying one
    // keeps it, and destroying the last deletes it and resets the pointer to null.
    EXPECT_EQ(SettingsHelper::listenerCounter, 1);

    auto second = std::make_unique<PluginModel>();
    EXPECT_EQ(SettingsHelper::settingsHelper, helper);
    EXPECT_EQ(SettingsHelper::listenerCounter, 2);

    first.reset();
    EXPECT_EQ(SettingsHelper::settingsHelper, helper);
    EXPECT_EQ(SettingsHelper::listenerCounter, 1);

    second.reset();
    EXPECT_EQ(SettingsHelper::settingsHelper, nullptr);
    EXPECT_EQ(SettingsHelper::listenerCounter, 0);
}

TEST(PluginModelConstruction, constructAndDestroyRepeatedly)
{
    for (int round = 0; round < 3; ++round)
    {
        SCOPED_TRACE(round);
        {
            PluginModel model;
            // Every round builds 390 pattern models, and only this one instance is counted as
            // listener.
            EXPECT_EQ(model.getNumberOfPatternModels(), 390);
            EXPECT_EQ(model.getIntVariable("uiWidth"), 900);
            EXPECT_FALSE(model.settingsFolderNotWritable);
            EXPECT_EQ(SettingsHelper::listenerCounter, 1);
            // Called while the model lives, so a notice is queued before the model is destroyed at
            // the end of the block.
            SettingsHelper::updateSettingsInAllInstances();
        }
        // A notice still queued for the destroyed model must go nowhere.
        testing_support::pumpPendingMessages();
        EXPECT_EQ(SettingsHelper::settingsHelper, nullptr);
        EXPECT_EQ(SettingsHelper::listenerCounter, 0);
    }
}

TEST(PluginModelConstruction, flavourSwitch)
{
    using F = PluginModel::FlavourObject;
    const struct
    {
        const char* name;
        const char* variant;
        F expected;
    } cases[] = {
        {"Larkmoor", "2", F::generatorModel},
        {"Vrenn", "2", F::generatorModel},
        {"Vrenn", "1", F::subProjectVrenn},
        {"Zantiphon", "1", F::subProjectZantiphon},
        {"Larkmoor", "1", F::none},
        {"vrenn", "1", F::none},
        {"Vrenn", "0", F::none},
        {"Larkmoor", "3", F::none},
        {"Larkmoor", "", F::none},
    };
    // Names match case-sensitively and only the listed name and variant pairs select an object; a
    // lower-case name, variant "0" or "3", or an empty variant gives none.
    for (auto& c : cases)
        EXPECT_EQ(PluginModel::flavourObjectFor(c.name, c.variant), c.expected) << c.name << " " << c.variant;
}
