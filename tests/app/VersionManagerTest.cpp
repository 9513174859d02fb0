/*
 * Checks how the embedded factory archive is unpacked into the product folder: which entries it
 * holds, that a first start writes every file byte for byte and then a marker file, that an
 * existing marker stops later installs, and that a deleted marker or a failed extraction leads to
 * a retry. Archives with entries that would leave the target folder, or that are empty or damaged,
 * must fail without a marker. Progress is checked both from a direct installArchive call and
 * through WorkerTask. The helpers read the embedded archive, pull single entries out of a zip,
 * build small zips with text and symbolic-link entries, and record the progress values a job
 * reports.
 */
#include "app/VersionManager.h"
#include "app/BinaryResources.h"
#include "app/HelpPages.h"
#include "app/WorkerTask.h"
#include "core/Tools.h"
#include "support/FakeUserDialogs.h"

#include <gtest/gtest.h>

namespace
{
    // Counts every zip entry, folder entries included; the progress tests expect one progress
    // value per entry.
    constexpr int archiveEntries = 53;

    // Each path ends with '/', matching the nine folder entries the archive test counts.
    const char* const factoryFolders[] = {"data/",     "patterns/", "presets/",     "presets_new/",
                                          "settings/", "themes/",   "data/sounds/", "data/chord progressions/",
                                          "help/"};
    /** The help pages the product's flavours open. */
    const char* const helpPages[] = {HelpPages::quickStart, HelpPages::pageSequencerQuickStart, HelpPages::sequences,
                                     HelpPages::manual};

    /** The embedded archive's bytes. */
    juce::MemoryBlock embeddedArchive()
    {
        int size = 0;
        const char* data = BinaryData::getNamedResource(VersionManager::getArchiveResourceName().toRawUTF8(), size);
        // A missing resource gives an empty block, which then fails the entry-count and size
        // checks.
        return data == nullptr ? juce::MemoryBlock() : juce::MemoryBlock(data, (size_t) size);
    }

    /** The bytes of one entry of a zip archive. */
    juce::MemoryBlock entryBytes(const juce::MemoryBlock& archive, const juce::String& name)
    {
        // The stream refers to the archive's bytes without copying them, so the archive must
        // outlive the zip; the zip owns and deletes the stream.
        juce::ZipFile zip(new juce::MemoryInputStream(archive, false), true);
        juce::MemoryBlock bytes;
        // A name the zip does not hold gives an empty block, which never equals a file on disk
        // with content.
        const int index = zip.getIndexOfFileName(name);
        if (index >= 0)
        {
            std::unique_ptr<juce::InputStream> in(zip.createStreamForEntry(index));
            in->readIntoMemoryBlock(bytes);
        }
        return bytes;
    }

    /** Records every progress value a job reports. */
    struct RecordingProgress : ProgressTask
    {
        void setProgress(double p) override { values.push_back(p); }
        void setStatusMessage(const juce::String&) override {}
        // Never asks the job to stop, so every entry is processed and reported.
        bool shouldExit() const override { return false; }
        std::vector<double> values;
    };

    /** A small zip made in the test: file entries with text, folder entries, symbolic links. */
    class ZipMaker
    {
    public:
        explicit ZipMaker(const juce::File& scratchFolder) : scratch(scratchFolder) { scratch.createDirectory(); }

        ZipMaker& file(const juce::String& name, const juce::String& text)
        {
            // The stream owns its copy of the text; compression level 9 makes the entry deflated,
            // which the damaged-archive test relies on.
            builder.addEntry(
                new juce::MemoryInputStream(juce::MemoryBlock(text.toRawUTF8(), text.getNumBytesAsUTF8()), true), 9,
                name, juce::Time(2024, 0, 1, 0, 0, 0, 0, true));
            return *this;
        }

        /** An entry that is a symbolic link pointing at `linkTarget` (the builder stores a link
            for a link on disk). */
        ZipMaker& symbolicLink(const juce::String& name, const juce::File& linkTarget)
        {
            // Numbered names let one zip hold several links without overwriting an earlier link
            // file.
            auto link = scratch.getChildFile("link" + juce::String(++links));
            linkTarget.createSymbolicLink(link, true);
            // Stored at level 0 so the builder records the link itself.
            builder.addFile(link, 0, name);
            return *this;
        }

        juce::MemoryBlock bytes()
        {
            juce::MemoryOutputStream out;
            // Builds the whole archive in memory, so tests pass it to installArchive as raw bytes.
            builder.writeToStream(out, nullptr);
            return out.getMemoryBlock();
        }

    private:
        juce::File scratch;
        juce::ZipFile::Builder builder;
        int links = 0;
    };

    class VersionManagerTest : public ::testing::Test
    {
    protected:
        juce::File productFolder = VersionManager::getDefaultProductFolder();
        juce::File soundFont = productFolder.getChildFile("data/sounds/Grand Piano.sf2");
        juce::File chordFolder = productFolder.getChildFile("data/chord progressions");
    };
}

TEST_F(VersionManagerTest, archiveIsEmbeddedUnderTheProductName)
{
    EXPECT_EQ(VersionManager::getArchiveResourceName(), "factorydataLarkmoor_zip");
    EXPECT_EQ(productFolder, Tools::getBaseDirectory("Larkmoor", false));
    // The marker file lives in the settings folder.
    EXPECT_EQ(VersionManager(productFolder).getMarkerFile(), productFolder.getChildFile("settings/1.0.0"));

    const auto archive = embeddedArchive();
    juce::ZipFile zip(new juce::MemoryInputStream(archive, false), true);
    ASSERT_EQ(zip.getNumEntries(), archiveEntries);
    int folders = 0, progressions = 0;
    for (int i = 0; i < zip.getNumEntries(); ++i)
    {
        const auto& name = zip.getEntry(i)->filename;
        // Zip folder entries are recognised by their trailing slash.
        folders += name.endsWithChar('/') ? 1 : 0;
        progressions += name.startsWith("data/chord progressions/") && name.endsWith(".cps") ? 1 : 0;
    }
    EXPECT_EQ(folders, 9);
    EXPECT_EQ(progressions, 25);
    EXPECT_GE(zip.getIndexOfFileName("data/sounds/Grand Piano.sf2"), 0);
    EXPECT_GE(zip.getIndexOfFileName("data/boardingInstructions.png"), 0);
    EXPECT_GE(zip.getIndexOfFileName("data/boardingInstructionsSequencer.png"), 0);
    for (auto* page : helpPages)
        EXPECT_GE(zip.getIndexOfFileName(juce::String("help/") + page), 0) << page;
}

TEST_F(VersionManagerTest, firstStartInstallsEverythingAndWritesTheMarker)
{
    VersionManager versionManager(productFolder);
    // Before anything is installed, both modes of shouldWork report that work is due.
    EXPECT_TRUE(versionManager.shouldWork(true));
    EXPECT_TRUE(versionManager.shouldWork(false));

    EXPECT_TRUE(versionManager.installDuringConstructionIfDue());

    for (auto* folder : factoryFolders)
        EXPECT_TRUE(productFolder.getChildFile(folder).isDirectory()) << folder;
    EXPECT_GT(soundFont.getSize(), 1000000);
    EXPECT_EQ(chordFolder.findChildFiles(juce::File::findFiles, false, "*.cps").size(), 25);
    EXPECT_TRUE(chordFolder.getChildFile("4 bars Minor downwards 01.cps").existsAsFile());
    EXPECT_TRUE(productFolder.getChildFile("data/boardingInstructions.png").existsAsFile());
    for (auto* page : helpPages)
        EXPECT_TRUE(HelpPages::page(page).existsAsFile()) << page;

    // Every file on disk is the archive's version, byte for byte.
    const auto archive = embeddedArchive();
    juce::ZipFile zip(new juce::MemoryInputStream(archive, false), true);
    for (int i = 0; i < zip.getNumEntries(); ++i)
    {
        const auto& name = zip.getEntry(i)->filename;
        // Folder entries have no bytes to compare.
        if (name.endsWithChar('/'))
            continue;
        juce::MemoryBlock onDisk;
        ASSERT_TRUE(productFolder.getChildFile(name).loadFileAsData(onDisk)) << name;
        // Every file entry on disk must equal the entry's bytes.
        EXPECT_TRUE(onDisk == entryBytes(archive, name)) << name;
    }

    EXPECT_EQ(versionManager.getMarkerFile().loadFileAsString(), "true");
    // Writing the marker is what turns shouldWork off in both modes.
    EXPECT_FALSE(versionManager.shouldWork(true));
    EXPECT_FALSE(versionManager.shouldWork(false));
}

TEST_F(VersionManagerTest, secondStartRewritesNothing)
{
    ASSERT_TRUE(VersionManager(productFolder).installDuringConstructionIfDue());
    const auto edited = chordFolder.getChildFile("4 bars Minor pop 01.cps");
    ASSERT_TRUE(edited.replaceWithText("edited by the user"));
    // A deleted factory file must stay deleted while the marker is present.
    ASSERT_TRUE(soundFont.deleteFile());

    VersionManager second(productFolder);
    EXPECT_FALSE(second.shouldWork(false));
    EXPECT_FALSE(second.installDuringConstructionIfDue());
    // copyFiles reports success even though it restores nothing here.
    EXPECT_TRUE(second.copyFiles(nullptr).wasOk());

    EXPECT_EQ(edited.loadFileAsString(), "edited by the user");
    EXPECT_FALSE(soundFont.exists());
}

TEST_F(VersionManagerTest, deletedMarkerBringsTheFactorySoundFontBackAndKeepsUserFiles)
{
    VersionManager first(productFolder);
    ASSERT_TRUE(first.installDuringConstructionIfDue());
    juce::MemoryBlock factorySoundFont;
    ASSERT_TRUE(soundFont.loadFileAsData(factorySoundFont));

    // Overwriting a factory file shows that reinstalling replaces it with the archive's bytes.
    ASSERT_TRUE(soundFont.replaceWithText("a changed SoundFont"));
    const auto userFile = productFolder.getChildFile("data/sounds/My Strings.sf2");
    // A file the archive does not hold must survive reinstallation untouched.
    ASSERT_TRUE(userFile.replaceWithText("the user's own"));
    ASSERT_TRUE(first.getMarkerFile().deleteFile());

    VersionManager second(productFolder);
    EXPECT_TRUE(second.shouldWork(true));
    EXPECT_TRUE(second.installDuringConstructionIfDue());

    juce::MemoryBlock restored;
    ASSERT_TRUE(soundFont.loadFileAsData(restored));
    EXPECT_TRUE(restored == factorySoundFont);
    EXPECT_EQ(userFile.loadFileAsString(), "the user's own");
    EXPECT_EQ(second.getMarkerFile().loadFileAsString(), "true");
}

TEST_F(VersionManagerTest, failedExtractionLeavesNoMarkerAndIsRetried)
{
    // A plain file where the archive needs the folder "data/sounds".
    const auto blocker = productFolder.getChildFile("data/sounds");
    ASSERT_TRUE(productFolder.getChildFile("data").createDirectory());
    // A plain file at the path where the archive needs the folder "data/sounds" makes extraction
    // fail.
    ASSERT_TRUE(blocker.replaceWithText("not a folder"));

    VersionManager versionManager(productFolder);
    EXPECT_FALSE(versionManager.installDuringConstructionIfDue());
    EXPECT_TRUE(versionManager.copyFiles(nullptr).failed());

    // A failed extraction must leave no marker, so the next start tries again.
    EXPECT_FALSE(versionManager.getMarkerFile().exists());
    EXPECT_TRUE(versionManager.shouldWork(true));
    // The blocking file is neither removed nor overwritten.
    EXPECT_EQ(blocker.loadFileAsString(), "not a folder");
    // The other entries were still unpacked.
    EXPECT_EQ(chordFolder.findChildFiles(juce::File::findFiles, false, "*.cps").size(), 25);

    ASSERT_TRUE(blocker.deleteFile());
    // Once the blocker is gone, the same manager installs fully and writes the marker.
    EXPECT_TRUE(versionManager.installDuringConstructionIfDue());
    EXPECT_TRUE(soundFont.existsAsFile());
    EXPECT_TRUE(versionManager.getMarkerFile().existsAsFile());
}

TEST_F(VersionManagerTest, unsafeEntriesAreRefused)
{
    const auto root = juce::File::getSpecialLocation(juce::File::tempDirectory).getChildFile("unsafe");
    const auto product = root.getChildFile("inner/product");
    const auto linkTarget = root.getChildFile("secret.txt");
    ASSERT_TRUE(root.createDirectory());
    ASSERT_TRUE(linkTarget.replaceWithText("secret"));

    const struct
    {
        const char* what;
        juce::String name;
        bool symbolicLink;
    } cases[] = {
        {"parent folder", "../escape.txt", false},
        {"parent folder inside a path", "data/../../escape.txt", false},
        {"parent folder with backslashes", "data\\..\\..\\escape.txt", false},
        {"dots inside a name", "data/escape..txt", false},
        {"absolute path", root.getChildFile("escape.txt").getFullPathName(), false},
        {"drive letter", "C:/escape.txt", false},
        {"symbolic link", "data/escape.txt", true},
    };
    for (auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        ZipMaker maker(root.getChildFile("scratch"));
        maker.file("data/safe.txt", "safe");
        if (c.symbolicLink)
            maker.symbolicLink(c.name, linkTarget);
        else
            maker.file(c.name, "escaped");
        const auto zip = maker.bytes();

        VersionManager versionManager(product);
        const auto result = versionManager.installArchive(zip.getData(), zip.getSize(), nullptr);
        EXPECT_TRUE(result.failed());
        EXPECT_FALSE(versionManager.getMarkerFile().exists());
        // The safe entry was extracted even though the archive as a whole failed.
        EXPECT_EQ(product.getChildFile("data/safe.txt").loadFileAsString(), "safe");

        // Searches recursively under the whole temporary root, product folder included, so a file
        // that escaped anywhere is found.
        auto escaped = root.findChildFiles(juce::File::findFiles, true, "escape*");
        // escaped[0] is only read for the message when the list is not empty.
        EXPECT_TRUE(escaped.isEmpty()) << escaped[0].getFullPathName();
        EXPECT_FALSE(product.getChildFile("data/escape.txt").isSymbolicLink());
        EXPECT_EQ(linkTarget.loadFileAsString(), "secret");
        // Both folders are removed so every case starts from an empty product folder.
        product.deleteRecursively();
        root.getChildFile("scratch").deleteRecursively();
    }
}

TEST_F(VersionManagerTest, emptyOrDamagedArchivesLeaveNoMarker)
{
    const auto archive = embeddedArchive();
    ASSERT_GT(archive.getSize(), 1000u);

    // A zip whose one file has damaged compressed data: the entry comes out short.
    ZipMaker maker(juce::File::getSpecialLocation(juce::File::tempDirectory).getChildFile("scratch"));
    maker.file("data/long.txt", juce::String::repeatedString("chords ", 5000));
    auto damaged = maker.bytes();
    // The local header is 30 bytes and the name "data/long.txt" 13, so the entry's deflated data
    // begins at byte 43 and bytes 60 to 89 corrupt it.
    for (size_t i = 60; i < 90; ++i)
        static_cast<char*>(damaged.getData())[i] = (char) 0xff;

    // 500 bytes of text, which is no zip.
    const juce::MemoryBlock random(juce::String::repeatedString("not a zip ", 50).toRawUTF8(), 500);
    const struct
    {
        const char* what;
        const void* data;
        size_t size;
    } cases[] = {
        {"no bytes", nullptr, 0},
        {"not a zip", random.getData(), random.getSize()},
        {"cut in half", archive.getData(), archive.getSize() / 2},
        {"damaged entry", damaged.getData(), damaged.getSize()},
    };
    for (auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        VersionManager versionManager(productFolder);
        EXPECT_TRUE(versionManager.installArchive(c.data, c.size, nullptr).failed());
        EXPECT_FALSE(versionManager.getMarkerFile().exists());
        // The damaged entry's shortened output must not be left on disk.
        EXPECT_FALSE(productFolder.getChildFile("data/long.txt").exists());
    }
}

TEST_F(VersionManagerTest, progressCountsTheEntries)
{
    const auto archive = embeddedArchive();
    VersionManager versionManager(productFolder);
    RecordingProgress progress;
    ASSERT_TRUE(versionManager.installArchive(archive.getData(), archive.getSize(), &progress).wasOk());

    ASSERT_EQ(progress.values.size(), (size_t) archiveEntries);
    // Progress is reported before each entry, so entry i reports i/53, from 0 up to 52/53, and 1.0
    // is never reported.
    for (size_t i = 0; i < progress.values.size(); ++i)
        EXPECT_DOUBLE_EQ(progress.values[i], (double) i / archiveEntries);
}

TEST_F(VersionManagerTest, workerTaskInstallsBehindTheProgressWindow)
{
    testing_support::FakeUserDialogs dialogs;
    VersionManager versionManager(productFolder);
    ASSERT_TRUE(versionManager.shouldWork(false));

    WorkerTask::runInProgressWindow(versionManager);

    EXPECT_EQ(dialogs.progressTitles, juce::StringArray("Larkmoor: Extracting new content..."));
    // The last value the window shows is the one before the last entry, 52/53.
    EXPECT_DOUBLE_EQ(dialogs.lastProgress, (archiveEntries - 1.0) / archiveEntries);
    EXPECT_TRUE(soundFont.existsAsFile());
    EXPECT_FALSE(versionManager.shouldWork(false));
}

TEST_F(VersionManagerTest, workerTaskShowsABusyBarFirst)
{
    VersionManager versionManager(productFolder);
    WorkerTask task(versionManager);
    RecordingProgress progress;
    task.run(progress);

    ASSERT_EQ(progress.values.size(), (size_t) archiveEntries + 1);
    // A value outside 0..1 before the first entry shows an indeterminate busy bar.
    EXPECT_TRUE(progress.values[0] < 0.0 || progress.values[0] > 1.0);
    // After the busy value come the 53 entry values, starting at 0.
    EXPECT_DOUBLE_EQ(progress.values[1], 0.0);
    EXPECT_TRUE(versionManager.getMarkerFile().existsAsFile());
}
