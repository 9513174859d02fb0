/*
 * Checks AtomicBinaryFile against real folders under the test home. Contents must land byte for
 * byte, and an existing file must be replaced by a new one rather than overwritten. A failed or
 * short write must keep the old file, and no temporary file may be left behind. The batch calls
 * are checked for how they report results and where they stop. Two tests run a second thread, one
 * removing temporary files and one swapping a folder with a symbolic link through renameat2, so
 * that writes are checked while the folder changes under them. The two helpers read a file back
 * and build a fixed byte pattern to compare against.
 */
#include "persistence/AtomicBinaryFile.h"
#include "persistence/OpenFolder.h"

#include <gtest/gtest.h>

#include "support/TestFiles.h"
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using testing_support::home;

namespace
{
    // Reads the whole file into a block, so results can be compared with an expected block byte
    // for byte.
    juce::MemoryBlock bytesOf(const juce::File& file)
    {
        juce::MemoryBlock block;
        file.loadFileAsData(block);
        return block;
    }

    // Builds a fixed pattern in which byte i is i * 7 mod 256, so two sizes give different
    // contents and a wrong order of bytes shows; byte 40, for example, is 280 % 256 = 24.
    juce::MemoryBlock someBytes(size_t size)
    {
        juce::MemoryBlock block(size);
        for (size_t i = 0; i < size; ++i)
            block[i] = (char) (i * 7 % 256);
        return block;
    }
}

TEST(AtomicBinaryFile, writesTheBytesExactlyAndReplacesTheOldFileWhole)
{
    // Neither folder on this path exists yet, so the write has to create both.
    const auto file = home().getChildFile("new/folder/a.mid");
    const auto first = someBytes(300);
    ASSERT_TRUE(AtomicBinaryFile::write(file, first));
    EXPECT_EQ(bytesOf(file), first);

    // A second name for the old file: a write into the old file would show through it.
    const auto secondName = home().getChildFile("second name");
    // The hard link gives the old file's inode a second path; if the second write went into that
    // inode in place, secondName would read the new bytes, and the check below that it still holds
    // `first` would fail.
    ASSERT_EQ(::link(file.getFullPathName().toRawUTF8(), secondName.getFullPathName().toRawUTF8()), 0);
    const auto second = someBytes(10);
    ASSERT_TRUE(AtomicBinaryFile::write(file, second));
    EXPECT_EQ(bytesOf(file), second);
    EXPECT_EQ(bytesOf(secondName), first);

    // A null pointer with size zero is accepted and leaves an empty file in place of the old one.
    ASSERT_TRUE(AtomicBinaryFile::write(file, nullptr, 0));
    EXPECT_EQ(file.getSize(), 0);
    // Only a.mid may remain in its folder; the hard link lives in home, so a count of 1 means no
    // temporary file is left.
    EXPECT_EQ(file.getParentDirectory().findChildFiles(juce::File::findFilesAndDirectories, false, "*").size(), 1)
        << "no temporary file stays behind";
}

TEST(AtomicBinaryFile, aWriteThatCannotHappenOrStopsShortKeepsTheOldFile)
{
    const auto blocker = home().getChildFile("blocker");
    ASSERT_TRUE(blocker.replaceWithText("a file where a folder is needed"));
    // The parent path runs through a regular file, so no folder can be made there.
    EXPECT_FALSE(AtomicBinaryFile::write(blocker.getChildFile("a.mid"), someBytes(4)));
    // The target is the home folder itself, which a file write must not replace.
    EXPECT_FALSE(AtomicBinaryFile::write(home(), someBytes(4)));
    // A default juce::File has an empty path.
    EXPECT_FALSE(AtomicBinaryFile::write(juce::File(), someBytes(4)));
    // A link to a folder in the target's place is not replaced by a file.
    const auto linkToAFolder = home().getChildFile("linked folder");
    ASSERT_TRUE(home().getChildFile("a folder").createDirectory());
    ASSERT_TRUE(home().getChildFile("a folder").createSymbolicLink(linkToAFolder, true));
    EXPECT_FALSE(AtomicBinaryFile::write(linkToAFolder, someBytes(4)));
    // writeAll reports one bool per entry, here a single false for the linked folder.
    EXPECT_EQ(AtomicBinaryFile::writeAll({{linkToAFolder, someBytes(4)}}), std::vector<bool>{false});
    EXPECT_TRUE(linkToAFolder.isSymbolicLink() && linkToAFolder.isDirectory());

    const auto file = home().getChildFile("a.mid");
    const auto old = someBytes(16);
    ASSERT_TRUE(AtomicBinaryFile::write(file, old));

    bool written = true;
    {
        // The disk stays full only inside this scope, so the checks below run with space again.
        const testing_support::FullDisk fullDisk(64);
        ASSERT_TRUE(fullDisk.isFull());
        // 100000 bytes cannot fit, so this write stops short partway through.
        written = AtomicBinaryFile::write(file, someBytes(100000));
    }

    EXPECT_FALSE(written);
    EXPECT_EQ(bytesOf(file), old);
    // Counts every file whose name contains a.mid; the target alone should remain.
    EXPECT_EQ(home().findChildFiles(juce::File::findFiles, false, "*a.mid*").size(), 1)
        << "no temporary file stays behind";
}

TEST(AtomicBinaryFile, filesInOrderStopAtTheFirstThatCannotBeWritten)
{
    const auto folder = home().getChildFile("presets");
    const auto replaced = folder.getChildFile("old.pge");
    const auto after = folder.getChildFile("after.pge");
    ASSERT_TRUE(AtomicBinaryFile::write(replaced, someBytes(10)));
    ASSERT_TRUE(AtomicBinaryFile::write(after, someBytes(20)));
    ASSERT_TRUE(folder.getChildFile("folder.pge").createDirectory());

    // writeInOrder returns how many entries were written before the first failure: new.pge (its
    // Pack folder is created) and old.pge succeed, folder.pge fails because a directory holds that
    // name, and after.pge is never tried, which gives 2.
    const auto written = AtomicBinaryFile::writeInOrder({{folder.getChildFile("Pack/new.pge"), someBytes(5)},
                                                         {replaced, someBytes(30)},
                                                         {folder.getChildFile("folder.pge"), someBytes(3)},
                                                         {after, someBytes(40)}});
    EXPECT_EQ(written, 2u);
    EXPECT_EQ(bytesOf(folder.getChildFile("Pack/new.pge")), someBytes(5));
    EXPECT_EQ(bytesOf(replaced), someBytes(30));
    EXPECT_TRUE(folder.getChildFile("folder.pge").isDirectory());
    EXPECT_EQ(bytesOf(after), someBytes(20)) << "after the failed file, nothing is written";
    // The search is recursive and does not follow links, so it also covers the new Pack folder.
    EXPECT_EQ(folder.findChildFiles(juce::File::findFiles, true, "*.tmp", juce::File::FollowSymlinks::no).size(), 0)
        << "no temporary file stays behind";
}

TEST(AtomicBinaryFile, aCleanupOnAnotherThreadLeavesTheTemporaryFilesOfRunningWritesAlone)
{
    // Removing every temporary file however young, while batches that replace their files (and
    // so keep their temporary files through a flush of the disk) and single writes run: only
    // what this process does not use may go.
    const auto folder = home().getChildFile("presets");
    std::vector<AtomicBinaryFile::Entry> batch;
    for (int i = 0; i < 40; ++i)
        batch.push_back({folder.getChildFile("p" + juce::String(i) + ".pge"), someBytes(100)});
    // Creates the 40 files first, so every later writeAll round replaces existing files rather
    // than making new ones.
    ASSERT_EQ(AtomicBinaryFile::writeInOrder(batch), batch.size());

    std::atomic<bool> stop{false};
    std::atomic<int> rounds{0};
    std::atomic<bool> allWritten{true};
    std::thread writer(
        [&]
        {
            while (!stop.load())
            {
                // Any false, from the batch or from the single write, is recorded, so the final
                // check shows whether the cleanup broke a running write.
                const auto written = AtomicBinaryFile::writeAll(batch);
                const bool single = AtomicBinaryFile::write(folder.getChildFile("single.pge"), someBytes(50));
                if (!single || std::find(written.begin(), written.end(), false) != written.end())
                    allWritten = false;
                ++rounds;
            }
        });

    int removed = 0;
    int temporariesSeen = 0;
    const auto deadline = juce::Time::getMillisecondCounter() + 20000;
    // The loop runs until the writer has done at least 3 rounds and at least one temporary file
    // has been seen, with a 20-second deadline so it cannot hang.
    while ((rounds.load() < 3 || temporariesSeen == 0) && juce::Time::getMillisecondCounter() < deadline)
    {
        for (const auto& file : folder.findChildFiles(juce::File::findFiles, false, ".*.tmp"))
        {
            ++temporariesSeen;
            // Every file matching the hidden ".*.tmp" pattern must be one that AtomicBinaryFile
            // recognises as its own temporary file.
            EXPECT_TRUE(AtomicBinaryFile::isTemporaryName(file.getFileName())) << file.getFileName();
        }
        // An age of 0 lets the cleanup take temporary files of any age, so only the fact that they
        // are in use keeps them; the sum must stay 0.
        removed += AtomicBinaryFile::removeStaleTemporaries(folder, folder, AtomicBinaryFile::Depth::folderOnly, 0);
    }
    stop = true;
    writer.join();

    EXPECT_GT(temporariesSeen, 0) << "the cleanup met running writes";
    EXPECT_EQ(removed, 0);
    EXPECT_TRUE(allWritten.load());
    // The count is 41: the 40 batch files plus single.pge.
    EXPECT_EQ(folder.findChildFiles(juce::File::findFiles, false, "*").size(), 41) << "no temporary file stays";
}

TEST(AtomicBinaryFile, filesInAFolderHeldOpenLandThereWhateverItsPathLeadsToByThen)
{
    const auto presets = home().getChildFile("presets");
    const auto outside = home().getChildFile("outside");
    ASSERT_TRUE(presets.getChildFile("Pack").createDirectory());
    ASSERT_TRUE(outside.createDirectory());
    ASSERT_TRUE(outside.getChildFile("replaced.pge").replaceWithText("the user's own"));
    // The folder is opened by descriptor before it is moved, so later writes through `pack` go to
    // the folder itself, not to whatever its path names by then.
    const auto pack = OpenFolder::byPath(presets, OpenFolder::Make::no)->subfolder("Pack", OpenFolder::Make::no);
    ASSERT_NE(pack, nullptr);

    // Between the folder's opening and the write, it moves away and a link to the user's folder
    // takes its name.
    ASSERT_TRUE(presets.getChildFile("Pack").moveFileTo(presets.getChildFile("Moved")));
    // The path "Pack" now leads through a link to `outside`, where a file named replaced.pge
    // already exists.
    ASSERT_TRUE(outside.createSymbolicLink(presets.getChildFile("Pack"), true));

    std::vector<AtomicBinaryFile::EntryIn> batch{
        {pack, "new.pge", someBytes(5)}, {pack, "replaced.pge", someBytes(6)}, {pack, "../escape.pge", someBytes(7)}};
    // Two entries land; "../escape.pge" is refused because the name leaves the held folder.
    EXPECT_EQ(AtomicBinaryFile::writeInOrder(batch), 2u);
    EXPECT_EQ(bytesOf(presets.getChildFile("Moved/new.pge")), someBytes(5));
    EXPECT_EQ(bytesOf(presets.getChildFile("Moved/replaced.pge")), someBytes(6));
    EXPECT_EQ(outside.getChildFile("replaced.pge").loadFileAsString(), "the user's own");
    // `outside` still holds only its own file: nothing was written or left there through the link.
    EXPECT_EQ(outside.getNumberOfChildFiles(juce::File::findFilesAndDirectories, "*"), 1);
    EXPECT_FALSE(home().getChildFile("escape.pge").exists());
    EXPECT_FALSE(presets.getChildFile("escape.pge").exists());
    EXPECT_EQ(presets.findChildFiles(juce::File::findFiles, true, "*.tmp", juce::File::FollowSymlinks::no).size(), 0)
        << "no temporary file stays behind";
}

TEST(AtomicBinaryFile, aTemporaryFileIsRenamedInTheFolderItWasMadeInWhileTheFolderIsSwappedForALink)
{
    // Writes by path into a folder that another thread swaps, again and again, with a link to
    // another folder: each file is made and renamed in whichever of the two the path led to when
    // the batch opened it, never made in one and renamed into (or left in) the other.
    const auto folder = home().getChildFile("folder");
    const auto swap = home().getChildFile("swap");
    const auto other = home().getChildFile("other");
    ASSERT_TRUE(folder.createDirectory());
    ASSERT_TRUE(other.createDirectory());
    ASSERT_TRUE(other.createSymbolicLink(swap, true));
    // Both folders by their descriptors, opened before the swaps begin.
    const auto held = OpenFolder::byPath(folder, OpenFolder::Make::no);
    const auto heldOther = OpenFolder::byPath(other, OpenFolder::Make::no);
    ASSERT_TRUE(held != nullptr && heldOther != nullptr);

    std::atomic<bool> stop{false};
    std::thread swapper(
        [&]
        {
            while (!stop.load())
            {
                // RENAME_EXCHANGE swaps the two names in one step, so "folder" names the real
                // folder and the link to `other` in turn, and never neither.
                renameat2(AT_FDCWD, folder.getFullPathName().toRawUTF8(), AT_FDCWD, swap.getFullPathName().toRawUTF8(),
                          RENAME_EXCHANGE);
                std::this_thread::yield();
            }
        });

    constexpr int rounds = 200;
    constexpr int filesPerRound = 8;
    int written = 0, whole = 0;
    for (int round = 0; round < rounds; ++round)
    {
        std::vector<AtomicBinaryFile::Entry> batch;
        for (int i = 0; i < filesPerRound; ++i)
            batch.push_back(
                {folder.getChildFile("r" + juce::String(round) + "f" + juce::String(i) + ".pge"), someBytes(64)});
        for (const bool done : AtomicBinaryFile::writeAll(batch))
            written += done ? 1 : 0;
        // Each written file is whole in one of the two folders.
        for (const auto& entry : batch)
        {
            const auto name = entry.target.getFileName();
            struct stat status;
            // The checks go through descriptors opened before the swaps, so they look at the two
            // real folders whatever the names point to now.
            const bool here = fstatat(held->descriptor(), name.toRawUTF8(), &status, 0) == 0;
            const bool there = fstatat(heldOther->descriptor(), name.toRawUTF8(), &status, 0) == 0;
            // A file counts as whole only if it is in exactly one of the two folders and holds all
            // 64 bytes.
            whole += (here != there && status.st_size == 64) ? 1 : 0;
        }
    }
    stop = true;
    swapper.join();

    // Every write must succeed despite the swaps: 200 rounds of 8 files give 1600.
    EXPECT_EQ(written, rounds * filesPerRound);
    EXPECT_EQ(whole, written);
    // Neither real folder may keep a temporary file, whichever folder a write was made in.
    for (const auto& place : {folder, other})
        EXPECT_EQ(place.findChildFiles(juce::File::findFiles, false, "*.tmp", juce::File::FollowSymlinks::no).size(), 0)
            << "no temporary file stays behind in " << place.getFileName();
}
