/*
 * Tests where LoadSave puts its folders under the home folder given by testing_support::home. The
 * paths cover the product folder in Documents with its patterns, presets, presets_new, data and
 * settings subfolders, and the shared folder with lastChordProgressions. Reading a path creates
 * nothing, and the paths are fixed at their first use in the process. createFolderTree makes what
 * it can, and a PluginModel makes the whole tree when constructed. lastPresetsDirectory is the one
 * path a caller can reassign, so tests that change it restore it.
 */
#include "app/PluginModel.h"
#include "persistence/LoadSave.h"

#include <gtest/gtest.h>

#include "support/TestFiles.h"
#include <cstdlib>

using testing_support::home;

TEST(LoadSaveFolders, treeLiesUnderTheDocumentsFolderOfHome)
{
    const auto documents = home().getChildFile("Documents");
    const auto product = documents.getChildFile("Ondrevox").getChildFile("Larkmoor");
    const auto shared = documents.getChildFile("Ondrevox").getChildFile("Shared");

    EXPECT_EQ(LoadSave::baseDirectory(), product);
    EXPECT_EQ(LoadSave::patternsDirectory(), product.getChildFile("patterns"));
    EXPECT_EQ(LoadSave::presetsNewDirectory(), product.getChildFile("presets_new"));
    EXPECT_EQ(LoadSave::presetsDirectory(), product.getChildFile("presets"));
    EXPECT_EQ(LoadSave::dataDirectory(), product.getChildFile("data"));
    EXPECT_EQ(LoadSave::settingsDirectory(), product.getChildFile("settings"));
    // The last presets folder starts out as the presets folder itself.
    EXPECT_EQ(LoadSave::lastPresetsDirectory(), LoadSave::presetsDirectory());
    EXPECT_EQ(LoadSave::baseDirectoryShared(), shared);
    EXPECT_EQ(LoadSave::lastChordProgressionsDirectoryShared(), shared.getChildFile("lastChordProgressions"));

    // The Documents folder is absent after all the getters above ran, so computing the paths never
    // touches the disk.
    EXPECT_FALSE(documents.exists()) << "reading the folders must not create them";
}

TEST(LoadSaveFolders, treeFollowsHomeSetByTheProcessBeforeFirstUse)
{
    // The paths are fixed at their first use in the process, so another test run before this one
    // would already have fixed them under the old home.
    if (::testing::UnitTest::GetInstance()->test_to_run_count() != 1)
        GTEST_SKIP() << "the folders are fixed at their first use in a process; run this test alone";

    const auto newHome = home().getChildFile("another home");
    ASSERT_TRUE(newHome.createDirectory());
    const auto oldHome = home().getFullPathName();
    // HOME is changed only around the first calls and restored at once, so later code in the
    // process sees the test home again.
    setenv("HOME", newHome.getFullPathName().toRawUTF8(), 1);
    const auto base = LoadSave::baseDirectory();
    const auto settings = LoadSave::settingsDirectory();
    setenv("HOME", oldHome.toRawUTF8(), 1);

    EXPECT_TRUE(base.isAChildOf(newHome)) << base.getFullPathName();
    EXPECT_TRUE(settings.isAChildOf(newHome));
    // Fixed once: a later change of HOME does not move them.
    EXPECT_EQ(LoadSave::baseDirectory(), base);
}

TEST(LoadSaveFolders, createFolderTreeMakesEveryFolderAndSkipsWhatItCannotMake)
{
    // A plain file where "presets_new" belongs: that one fails, the rest are still made.
    ASSERT_TRUE(LoadSave::baseDirectory().createDirectory());
    // A plain file where presets_new belongs makes that one folder fail.
    ASSERT_TRUE(LoadSave::presetsNewDirectory().replaceWithText("in the way"));

    LoadSave::createFolderTree();
    // A second call must neither fail on the existing folders nor replace the blocking file.
    LoadSave::createFolderTree(); // again: nothing changes, nothing fails

    for (const auto& folder : {LoadSave::baseDirectory(), LoadSave::patternsDirectory(), LoadSave::presetsDirectory(),
                               LoadSave::settingsDirectory(), LoadSave::dataDirectory(),
                               LoadSave::baseDirectoryShared(), LoadSave::lastChordProgressionsDirectoryShared()})
        EXPECT_TRUE(folder.isDirectory()) << folder.getFullPathName();
    // The blocking file is left as it was, contents included, rather than being removed to make
    // room.
    EXPECT_TRUE(LoadSave::presetsNewDirectory().existsAsFile());
    EXPECT_EQ(LoadSave::presetsNewDirectory().loadFileAsString(), "in the way");
}

TEST(LoadSaveFolders, lastPresetsFolderIsTheOnlyOneThatMoves)
{
    const auto before = LoadSave::lastPresetsDirectory();
    const auto sub = LoadSave::presetsDirectory().getChildFile("My Package");
    // lastPresetsDirectory returns a reference, so assigning to it moves the last presets folder
    // for the whole process.
    LoadSave::lastPresetsDirectory() = sub;
    EXPECT_EQ(LoadSave::lastPresetsDirectory(), sub);
    EXPECT_EQ(LoadSave::presetsDirectory().getFileName(), "presets");
    LoadSave::lastPresetsDirectory() = before; // shared by the process: later tests start from it
}

TEST(LoadSaveFolders, pluginModelCreatesTheTreeUnderHome)
{
    // A precondition: the tree must not exist yet, so the folders found below were made by the
    // model.
    ASSERT_FALSE(LoadSave::baseDirectory().exists());
    PluginModel model;
    for (const auto& folder :
         {LoadSave::baseDirectory(), LoadSave::patternsDirectory(), LoadSave::presetsNewDirectory(),
          LoadSave::presetsDirectory(), LoadSave::settingsDirectory(), LoadSave::dataDirectory(),
          LoadSave::baseDirectoryShared(), LoadSave::lastChordProgressionsDirectoryShared()})
    {
        EXPECT_TRUE(folder.isDirectory()) << folder.getFullPathName();
        EXPECT_TRUE(folder.isAChildOf(home()));
    }
    // Constructing the model also reads settings, and a fresh home with no settings file must
    // leave lastErrorMessage empty.
    EXPECT_EQ(model.loadSave->lastErrorMessage, "") << "a fresh account has no settings file and no error";
}
