/*
 * Checks MidiDragFile, which writes a MIDI file into a private folder under the temp directory and
 * names it "midi-<hex>.mid" from 32-bit values handed out by a NameSource. The tests show that
 * write takes candidate names in order and skips any name already present, whether a plain file or
 * a symbolic link. It refuses a private folder that is itself a link, narrows the folder to mode
 * 0700 and the file to 0600, and returns an empty juce::File when it gives up. removeWrittenFiles
 * deletes only the files this process wrote and still lists, then forgets them; SetUp removes the
 * private folder before each test.
 */
#include "app/MidiDragFile.h"

#include "support/TestMidi.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

using testing_support::twoNoteMidiFile;

namespace
{
    // Uses lstat, so a symbolic link reports its own bits rather than its target's; returns the
    // permission bits (st_mode & 0777, e.g. 0600 for rw-------) or -1 when the path cannot be
    // examined.
    int modeOf(const juce::File& file)
    {
        struct stat info;
        return ::lstat(file.getFullPathName().toRawUTF8(), &info) == 0 ? (int) (info.st_mode & 0777) : -1;
    }

    /** Hands out the values given, in order. */
    MidiDragFile::NameSource values(std::vector<juce::uint32> list)
    {
        // The list and the index both sit in shared_ptrs, so every copy of the returned lambda
        // advances the same position; past the end the last value repeats, so {1, 2, 3} yields 1,
        // 2, 3, 3, 3 and so on.
        auto shared = std::make_shared<std::vector<juce::uint32>>(std::move(list));
        auto index = std::make_shared<size_t>(0);
        return [shared, index] { return (*shared)[std::min((*index)++, shared->size() - 1)]; };
    }

    /** Every test starts without the private folder. */
    class MidiDragFileTest : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            // unlink removes a symbolic link left at the folder's path by the link test; on a real
            // folder it fails, and deleteRecursively then removes the folder with its files.
            const auto folder = MidiDragFile::privateFolder();
            ::unlink(folder.getFullPathName().toRawUTF8());
            folder.deleteRecursively();
        }
    };
}

TEST_F(MidiDragFileTest, NamesAreLowerCaseHexadecimalWithoutLeadingZeros)
{
    // 0x0000abcd shows that leading zeros are dropped, 0x10 that inner zeros stay, and 0 that zero
    // still gives one digit.
    const struct
    {
        juce::uint32 value;
        const char* name;
    } cases[] = {{0x0000abcdu, "midi-abcd.mid"},
                 {0u, "midi-0.mid"},
                 {0xffffffffu, "midi-ffffffff.mid"},
                 {0x80000000u, "midi-80000000.mid"},
                 {0x10u, "midi-10.mid"}};
    for (const auto& c : cases)
        EXPECT_EQ(MidiDragFile::fileNameFor(c.value), c.name) << c.value;
}

TEST_F(MidiDragFileTest, WritesATypeOneFileIntoAPrivateFolderThatReadsBack)
{
    // A single candidate fixes the expected name; SetUp removed the folder, so write itself must
    // create it.
    const auto written = MidiDragFile::write(twoNoteMidiFile(), values({0xabcdu}));
    ASSERT_TRUE(written.existsAsFile());
    EXPECT_EQ(written.getFileName(), "midi-abcd.mid");
    EXPECT_EQ(written.getParentDirectory(), MidiDragFile::privateFolder());
    EXPECT_TRUE(written.isAChildOf(juce::File::getSpecialLocation(juce::File::tempDirectory)));
    // The folder must be owner-only (0700) and the file owner read and write only (0600).
    EXPECT_EQ(modeOf(MidiDragFile::privateFolder()), 0700);
    EXPECT_EQ(modeOf(written), 0600);

    juce::FileInputStream in(written);
    juce::MidiFile back;
    int type = -1;
    // readFrom's second argument asks for matching note-offs and the third receives the MIDI file
    // type, which must be 1.
    ASSERT_TRUE(back.readFrom(in, true, &type));
    EXPECT_EQ(type, 1);
    ASSERT_EQ(back.getNumTracks(), 1);
    juce::StringArray notes;
    for (const auto* e : *back.getTrack(0))
        if (e->message.isNoteOnOrOff())
            notes.add(juce::String(e->message.isNoteOn() ? "on " : "off ") + juce::String(e->message.getNoteNumber()) +
                      "@" + juce::String(e->message.getTimeStamp()));
    // Timestamps are in ticks as stored: each note lasts 96 ticks and the second starts where the
    // first ends.
    EXPECT_EQ(notes.joinIntoString(","), "on 60@0,off 60@96,on 64@96,off 64@192");
}

TEST_F(MidiDragFileTest, NeverReplacesOrFollowsWhatAlreadyHasTheName)
{
    ASSERT_TRUE(MidiDragFile::preparePrivateFolder());
    const auto folder = MidiDragFile::privateFolder();
    // A regular file takes the first candidate name and a link to a file outside the folder takes
    // the second; write must skip both, overwriting neither and writing nothing through the link,
    // and land on the third.
    const auto planted = folder.getChildFile(MidiDragFile::fileNameFor(0x1u));
    ASSERT_TRUE(planted.replaceWithText("planted"));
    const auto victim = juce::File::getSpecialLocation(juce::File::tempDirectory).getChildFile("victim.txt");
    ASSERT_TRUE(victim.replaceWithText("victim"));
    const auto link = folder.getChildFile(MidiDragFile::fileNameFor(0x2u));
    ASSERT_EQ(::symlink(victim.getFullPathName().toRawUTF8(), link.getFullPathName().toRawUTF8()), 0);

    const auto written = MidiDragFile::write(twoNoteMidiFile(), values({0x1u, 0x2u, 0x3u}));
    EXPECT_EQ(written.getFileName(), "midi-3.mid");
    EXPECT_EQ(planted.loadFileAsString(), "planted");
    EXPECT_EQ(victim.loadFileAsString(), "victim");
}

TEST_F(MidiDragFileTest, RefusesAPrivateFolderThatIsALinkAndClosesAnOpenOne)
{
    const auto folder = MidiDragFile::privateFolder();
    const auto elsewhere = juce::File::getSpecialLocation(juce::File::tempDirectory).getChildFile("elsewhere");
    ASSERT_TRUE(elsewhere.createDirectory());
    // With the private folder's path a link to another folder, write returns an empty juce::File
    // and creates nothing at the link's target.
    ASSERT_EQ(::symlink(elsewhere.getFullPathName().toRawUTF8(), folder.getFullPathName().toRawUTF8()), 0);
    EXPECT_EQ(MidiDragFile::write(twoNoteMidiFile(), values({0x5u})), juce::File());
    EXPECT_EQ(elsewhere.getNumberOfChildFiles(juce::File::findFilesAndDirectories), 0);

    ASSERT_EQ(::unlink(folder.getFullPathName().toRawUTF8()), 0);
    // mkdir's mode is reduced by the umask, so chmod sets 0755 exactly; write must then accept the
    // real folder and narrow it to 0700.
    ASSERT_EQ(::mkdir(folder.getFullPathName().toRawUTF8(), 0755), 0);
    ASSERT_EQ(::chmod(folder.getFullPathName().toRawUTF8(), 0755), 0);
    EXPECT_TRUE(MidiDragFile::write(twoNoteMidiFile(), values({0x6u})).existsAsFile());
    EXPECT_EQ(modeOf(folder), 0700);
}

TEST_F(MidiDragFileTest, GivesUpWhenEveryNameIsTaken)
{
    ASSERT_TRUE(MidiDragFile::preparePrivateFolder());
    ASSERT_TRUE(MidiDragFile::privateFolder().getChildFile(MidiDragFile::fileNameFor(0x7u)).replaceWithText("x"));
    // The source repeats 0x7 without end, so every try finds the name taken; write must stop and
    // return an empty juce::File, leaving only the planted file.
    EXPECT_EQ(MidiDragFile::write(twoNoteMidiFile(), values({0x7u})), juce::File());
    EXPECT_EQ(MidiDragFile::privateFolder().getNumberOfChildFiles(juce::File::findFiles), 1);
}

TEST_F(MidiDragFileTest, TheFilesWrittenInThisProcessAreRemovedAndNothingElse)
{
    // The tests before this one in the process wrote files of these names too.
    MidiDragFile::removeWrittenFiles();
    // Each write adds its file to the process's list, which the call above emptied of the earlier
    // tests' files.
    const auto first = MidiDragFile::write(twoNoteMidiFile(), values({0x1u}));
    const auto second = MidiDragFile::write(twoNoteMidiFile(), values({0x2u}));
    ASSERT_TRUE(first.existsAsFile());
    ASSERT_TRUE(second.existsAsFile());
    // Its owner removed one already; another process of the user wrote one of its own.
    ASSERT_TRUE(first.deleteFile());
    const auto others = MidiDragFile::privateFolder().getChildFile("midi-3.mid");
    ASSERT_TRUE(others.replaceWithText("another process's"));

    MidiDragFile::removeWrittenFiles();
    // The listed file is gone, the unlisted one stays, and the listed file already deleted by hand
    // causes no failure.
    EXPECT_FALSE(second.exists());
    EXPECT_TRUE(others.existsAsFile());

    // Listed no more: a file of the same name written by someone else afterwards stays.
    ASSERT_TRUE(second.replaceWithText("written later"));
    // The previous call emptied the list, so the new file at the same path is no longer listed and
    // survives.
    MidiDragFile::removeWrittenFiles();
    EXPECT_TRUE(second.existsAsFile());
}
