/*
 * Checks AtomicTextFile's single write and its writeAll batch. Text must come out as UTF-8 without
 * a byte-order mark, with every line end as CRLF, and any missing folders must be created. The old
 * file must be replaced by a new one rather than rewritten in place. A write that cannot happen or
 * stops short must leave the old state and no temporary file. writeAll must report each entry
 * separately and carry on past failures.
 */
#include "persistence/AtomicTextFile.h"

#include <gtest/gtest.h>

#include "support/TestFiles.h"
#include <unistd.h>

using testing_support::home;
using testing_support::rawBytes;

TEST(AtomicTextFile, writesUtf8WithWindowsLineEndsAndMakesTheFolders)
{
    const auto file = home().getChildFile("new/folders/text.pge");
    // This text mixes lone "\n" with an existing "\r\n", so the expected bytes show that each line
    // end becomes exactly one "\r\n", and the existing pair is not doubled.
    const auto text = juce::String::fromUTF8("one\ntwo\r\nthr\xc3\xa9\xc3\xa9\n");
    ASSERT_TRUE(AtomicTextFile::write(file, text));

    EXPECT_EQ(rawBytes(file), juce::String::fromUTF8("one\r\ntwo\r\nthr\xc3\xa9\xc3\xa9\r\n"));
    juce::MemoryBlock bytes;
    file.loadFileAsData(bytes);
    // The 19 bytes are "one\r\n" (5), "two\r\n" (5), "thr" (3), four bytes of non-ASCII text and
    // "\r\n" (2); a UTF-8 byte-order mark would add 3 more.
    EXPECT_EQ(bytes.getSize(), 19u) << "UTF-8 without byte-order mark";
    EXPECT_EQ(file.getParentDirectory().findChildFiles(juce::File::findFilesAndDirectories, false, "*").size(), 1)
        << "no temporary file stays behind";
}

TEST(AtomicTextFile, anEmptyTextReplacesTheFileWithAnEmptyOne)
{
    const auto file = home().getChildFile("marker.dat");
    ASSERT_TRUE(file.replaceWithText("old contents"));
    // An empty juce::String still replaces the old contents with an empty file.
    ASSERT_TRUE(AtomicTextFile::write(file, {}));
    EXPECT_TRUE(file.existsAsFile());
    EXPECT_EQ(file.getSize(), 0);
}

TEST(AtomicTextFile, replacesTheOldFileWholeInsteadOfWritingIntoIt)
{
    const auto file = home().getChildFile("preset.pge");
    ASSERT_TRUE(file.replaceWithText("old contents"));
    // A second name for the old file: a write into the old file would show through it.
    const auto secondName = home().getChildFile("second name");
    // The hard link keeps the old inode reachable under a second name, so writing in place would
    // show through it.
    ASSERT_EQ(::link(file.getFullPathName().toRawUTF8(), secondName.getFullPathName().toRawUTF8()), 0);

    ASSERT_TRUE(AtomicTextFile::write(file, "new contents"));
    EXPECT_EQ(file.loadFileAsString(), "new contents");
    EXPECT_EQ(secondName.loadFileAsString(), "old contents");
}

TEST(AtomicTextFile, aWriteThatCannotHappenLeavesEverythingAsItWas)
{
    const auto blocker = home().getChildFile("blocker");
    ASSERT_TRUE(blocker.replaceWithText("a file where a folder is needed"));
    const auto folderInTheWay = home().getChildFile("folder.pge");
    // Makes folder.pge a folder that is not empty, so replacing it with a file must fail.
    ASSERT_TRUE(folderInTheWay.getChildFile("inside").create().wasOk());

    EXPECT_FALSE(AtomicTextFile::write(blocker.getChildFile("text.pge"), "x"));
    EXPECT_FALSE(AtomicTextFile::write(folderInTheWay, "x"));
    EXPECT_FALSE(AtomicTextFile::write(juce::File(), "x"));

    EXPECT_EQ(blocker.loadFileAsString(), "a file where a folder is needed");
    EXPECT_TRUE(folderInTheWay.getChildFile("inside").existsAsFile());
    // Home must still hold only the blocker file and folder.pge, so no temporary file or stray
    // folder was made.
    EXPECT_EQ(home().findChildFiles(juce::File::findFilesAndDirectories, false, "*").size(), 2);
}

TEST(AtomicTextFile, aWriteThatStopsShortKeepsTheOldFile)
{
    const auto file = home().getChildFile("preset.pge");
    ASSERT_TRUE(AtomicTextFile::write(file, "old contents"));

    bool written = true;
    {
        const testing_support::FullDisk fullDisk(8);
        ASSERT_TRUE(fullDisk.isFull());
        // This text is longer than the space left, so the write stops short.
        written = AtomicTextFile::write(file, "new contents that do not fit");
    }

    EXPECT_FALSE(written);
    EXPECT_EQ(rawBytes(file), "old contents");
    EXPECT_EQ(home().findChildFiles(juce::File::findFiles, false, "*preset*").size(), 1)
        << "no temporary file stays behind";
}

TEST(AtomicTextFile, manyFilesAtOnceAreWrittenWholeOrNotAtAll)
{
    const auto folder = home().getChildFile("presets");
    const auto replaced = folder.getChildFile("old.pge");
    const auto tooLong = folder.getChildFile("long.pge");
    ASSERT_TRUE(AtomicTextFile::write(replaced, "old contents"));
    ASSERT_TRUE(AtomicTextFile::write(tooLong, "old contents"));
    ASSERT_TRUE(folder.getChildFile("folder.pge").createDirectory());

    // Only the long text stops short, as on a full disk.
    std::vector<bool> written;
    {
        const testing_support::FullDisk fullDisk(64);
        ASSERT_TRUE(fullDisk.isFull());
        // Unlike writeInOrder, writeAll tries every entry: the long text and the folder in the way
        // fail, later entries still succeed, and the second write to twice.pge replaces the first.
        written = AtomicTextFile::writeAll({{folder.getChildFile("Pack/new.pge"), "new\n"},
                                            {replaced, "replaced"},
                                            {tooLong, juce::String::repeatedString("x", 100)},
                                            {folder.getChildFile("folder.pge"), "a folder is in the way"},
                                            {folder.getChildFile("twice.pge"), "first"},
                                            {folder.getChildFile("twice.pge"), "second"}});
    }

    EXPECT_EQ(written, std::vector<bool>({true, true, false, false, true, true}));
    // The new Pack folder was created, and the lone "\n" became "\r\n".
    EXPECT_EQ(rawBytes(folder.getChildFile("Pack/new.pge")), "new\r\n");
    EXPECT_EQ(rawBytes(replaced), "replaced");
    EXPECT_EQ(rawBytes(tooLong), "old contents");
    EXPECT_TRUE(folder.getChildFile("folder.pge").isDirectory());
    EXPECT_EQ(rawBytes(folder.getChildFile("twice.pge")), "second");
    EXPECT_EQ(folder.findChildFiles(juce::File::findFiles, true, "*.tmp", juce::File::FollowSymlinks::no).size(), 0)
        << "no temporary file stays behind";
}
