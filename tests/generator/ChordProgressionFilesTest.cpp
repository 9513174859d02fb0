/*
 * Tests the folder of recent chord progression files: listing it in name order, pruning it to the
 * newest maxRecentFiles, building file names, and writing a file. Each test gets an empty folder
 * below the temporary folder from freshFolder. The names from nameForMinute differ only in a
 * zero-padded minute, so name order equals time order. The link tests use POSIX symlink.
 */
#include "generator/ChordProgressionFiles.h"
#include "generator/ChordProgressionModel.h"
#include "persistence/LoadSave.h"

#include <gtest/gtest.h>

#include <unistd.h>

namespace
{
    /** A fresh folder below the test's temporary folder. */
    juce::File freshFolder(const juce::String& name)
    {
        auto folder = juce::File::getSpecialLocation(juce::File::tempDirectory).getChildFile(name);
        // The same folder names are reused across tests and runs, so earlier files are removed
        // first.
        folder.deleteRecursively();
        folder.createDirectory();
        return folder;
    }

    juce::String nameForMinute(int minute)
    {
        // The minute is zero-padded so that, for example, "05" sorts before "30" by character
        // codes.
        return juce::String::formatted("2021-05-23 14##%02d C Major (4 chords).cps", minute);
    }
}

TEST(RecentChordProgressions, keepsTheNewestThirtyOldestFirst)
{
    const auto folder = freshFolder("recent");
    // Files are written from minute 30 down to 0, so creation order is the reverse of name order.
    for (int minute = 30; minute >= 0; --minute) // 31 files, written in no particular order
        ASSERT_TRUE(folder.getChildFile(nameForMinute(minute)).replaceWithText("x"));
    folder.getChildFile("notes.txt").replaceWithText("kept");

    const auto names = ChordProgressionFiles::listAndPruneRecentFolder(folder);

    // One file over the limit of 30: minute 0 is deleted, and the list runs from minute 1 to
    // minute 30.
    ASSERT_EQ(names.size(), ChordProgressionFiles::maxRecentFiles);
    EXPECT_EQ(names[0], nameForMinute(1));
    EXPECT_EQ(names[29], nameForMinute(30));
    EXPECT_FALSE(folder.getChildFile(nameForMinute(0)).exists()) << "the oldest is deleted";
    EXPECT_TRUE(folder.getChildFile(nameForMinute(1)).existsAsFile());
    EXPECT_TRUE(folder.getChildFile("notes.txt").existsAsFile()) << "only chord progression files count";

    EXPECT_EQ(ChordProgressionFiles::listAndPruneRecentFolder(folder), names) << "a second look changes nothing";
}

TEST(RecentChordProgressions, sortsByCharacterCodes)
{
    const auto folder = freshFolder("recent");
    // Character-code order puts a space (32) before letters, and uppercase before lowercase.
    for (auto name : {"b.cps", "B.cps", "a.cps", "A b.cps", "Ab.cps"})
        folder.getChildFile(name).replaceWithText("x");
    EXPECT_EQ(ChordProgressionFiles::listAndPruneRecentFolder(folder),
              juce::StringArray({"A b.cps", "Ab.cps", "B.cps", "a.cps", "b.cps"}));
}

TEST(RecentChordProgressions, prunesNothingOutsideTheFolderItself)
{
    const auto folder = freshFolder("recent");
    const auto outside = freshFolder("outside");

    // The two oldest names are surplus: one is only in a subfolder, one is a link to a file
    // elsewhere. Neither the subfolder's file nor the link's target may go.
    const auto subfolderFile = folder.getChildFile("old").getChildFile("0000 oldest.cps");
    subfolderFile.getParentDirectory().createDirectory();
    subfolderFile.replaceWithText("in a subfolder");
    const auto target = outside.getChildFile("precious.cps");
    target.replaceWithText("the user's file");
    const auto link = folder.getChildFile("0001 link.cps");
    // symlink returns 0 on success.
    ASSERT_EQ(symlink(target.getFullPathName().toRawUTF8(), link.getFullPathName().toRawUTF8()), 0);
    // A linked folder is not searched.
    ASSERT_EQ(
        symlink(outside.getFullPathName().toRawUTF8(), folder.getChildFile("linked").getFullPathName().toRawUTF8()), 0);
    // 29 files plus the link make exactly 30 names in the folder itself. If the subfolder file or
    // the linked folder were searched, there would be more, and the oldest would be pruned.
    for (int minute = 0; minute < 29; ++minute)
        folder.getChildFile(nameForMinute(minute)).replaceWithText("x");

    const auto names = ChordProgressionFiles::listAndPruneRecentFolder(folder);

    EXPECT_EQ(names.size(), 30);
    EXPECT_FALSE(names.contains("0000 oldest.cps"));
    EXPECT_FALSE(names.contains("precious.cps")) << "a linked folder is not listed";
    EXPECT_TRUE(subfolderFile.existsAsFile());
    EXPECT_EQ(target.loadFileAsString(), "the user's file");
    EXPECT_TRUE(link.isSymbolicLink()) << "a link is not deleted either";
}

TEST(RecentChordProgressions, aMissingFolderGivesNoNames)
{
    // Both an empty File and a path that does not exist give an empty list, with no error.
    EXPECT_TRUE(ChordProgressionFiles::listAndPruneRecentFolder(juce::File()).isEmpty());
    EXPECT_TRUE(ChordProgressionFiles::listAndPruneRecentFolder(freshFolder("gone").getChildFile("nothing")).isEmpty());

    // The model's list is the shared recent folder's.
    LoadSave::createFolderTree();
    const auto shared = LoadSave::lastChordProgressionsDirectoryShared();
    shared.getChildFile(nameForMinute(1)).replaceWithText("x");
    EXPECT_EQ(ChordProgressionModel::getListOfLastChordProgressions(), juce::StringArray(nameForMinute(1)));
    shared.deleteRecursively();
    EXPECT_TRUE(ChordProgressionModel::getListOfLastChordProgressions().isEmpty());
}

TEST(RecentChordProgressions, namesCarryTimeScaleAndChordCount)
{
    // The month is 4, which is May because months count from 0, and the time is local.
    const juce::Time time(2021, 4, 23, 14, 5, 0, 0, true); // months count from 0
    EXPECT_EQ(ChordProgressionFiles::getRecentFileName(time, "D Minor", 4), "2021-05-23 14##05 D Minor (4 chords).cps");
    EXPECT_EQ(ChordProgressionFiles::getRecentFileName(time, "F# Dorian", 1),
              "2021-05-23 14##05 F# Dorian (1 chord).cps");
    EXPECT_EQ(ChordProgressionFiles::getRecentFileName(time, "C Major", 0), "2021-05-23 14##05 C Major (0 chords).cps");
}

TEST(RecentChordProgressions, writesTheTextAsItIsAndReplacesAnOlderFile)
{
    const auto folder = freshFolder("written");
    const auto file = folder.getChildFile("a.cps");
    // The old text is longer than the new one, so any leftover tail would show in the byte
    // comparison.
    file.replaceWithText("older text that is longer than the new one");

    const juce::String text = "bpm:120;mt:3;mb:4;tpq:96;sRoot:0;sScale:2;data:;^bpm:120;data:;";
    ASSERT_TRUE(ChordProgressionFiles::writeFile(file, text));

    juce::MemoryBlock bytes;
    file.loadFileAsData(bytes);
    EXPECT_EQ(bytes.toString(), text) << "no byte-order mark, no line end";
    EXPECT_EQ(
        folder.findChildFiles(juce::File::findFilesAndDirectories, false, "*", juce::File::FollowSymlinks::no).size(),
        1)
        << "no temporary file is left behind";
    // Passing a folder as the target must return false and leave the folder in place.
    EXPECT_FALSE(ChordProgressionFiles::writeFile(folder, text)) << "a folder is never replaced";
}
