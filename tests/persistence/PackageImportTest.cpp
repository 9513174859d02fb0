// Unpacking package zips into the presets folder: a plain package, a second import over the first,
// and the archives that are refused (links, paths that leave the folder, too many entries, too
// many bytes declared or inflated, files that are no archive or no regular file), a cancelled
// import, with what stays on disk; the temporary files a killed import left go at the next one;
// imports while another thread swaps the package's folder for a link write nothing outside.

#include "persistence/PackageImport.h"
#include "core/ProgressTask.h"
#include "support/CraftedZip.h"
#include "support/LeftTemporaries.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>

namespace
{
    struct Entry
    {
        juce::String path;
        juce::String text;
    };

    /** A scratch folder with a presets folder and a folder beside it that must stay untouched. */
    struct PackageImportTest : ::testing::Test
    {
        juce::TemporaryFile scratchName;
        juce::File root = scratchName.getFile();
        juce::File presets = root.getChildFile("presets");
        juce::File outside = root.getChildFile("outside");

        void SetUp() override
        {
            ASSERT_TRUE(presets.createDirectory());
            ASSERT_TRUE(outside.createDirectory());
        }
        void TearDown() override { root.deleteRecursively(); }

        /** A zip of the entries, in order, plus symbolic links (entry path, link target). */
        juce::File makeZip(const juce::String& name, const std::vector<Entry>& entries,
                           const std::vector<std::pair<juce::String, juce::String>>& links = {})
        {
            juce::ZipFile::Builder builder;
            for (const auto& entry : entries)
                builder.addEntry(
                    new juce::MemoryInputStream(entry.text.toRawUTF8(), entry.text.getNumBytesAsUTF8(), true), 9,
                    entry.path, juce::Time::getCurrentTime());
            int linkNumber = 0;
            for (const auto& [path, target] : links)
            {
                const auto link = root.getChildFile("link" + juce::String(linkNumber++));
                EXPECT_TRUE(juce::File(target).createSymbolicLink(link, true));
                builder.addFile(link, 0, path);
            }
            const auto zip = root.getChildFile(name);
            juce::FileOutputStream out(zip);
            EXPECT_TRUE(builder.writeToStream(out, nullptr));
            return zip;
        }

        int filesOutside() const
        {
            return outside.getNumberOfChildFiles(juce::File::findFilesAndDirectories) +
                   root.getNumberOfChildFiles(juce::File::findFiles, "*.pge");
        }
    };
}

TEST_F(PackageImportTest, aPackageLandsInItsFolderAndASecondImportReplacesIt)
{
    const auto zip = makeZip("MyPack.zip", {{"MyPack/cover.png", "not really a picture"},
                                            {"MyPack/info.txt", "A small package"},
                                            {"MyPack/Groove 1.pge", "<page first/>"}});
    auto result = PackageImport::unpack(zip, presets);
    EXPECT_TRUE(result.complete);
    EXPECT_EQ(result.message, "");
    EXPECT_EQ(result.entriesWritten, 3);
    EXPECT_EQ(presets.getChildFile("MyPack/info.txt").loadFileAsString(), "A small package");
    EXPECT_EQ(presets.getChildFile("MyPack/Groove 1.pge").loadFileAsString(), "<page first/>");

    // The user changed the preset; the same package again brings back what it holds.
    ASSERT_TRUE(presets.getChildFile("MyPack/Groove 1.pge").replaceWithText("<page edited by the user, longer/>"));
    result = PackageImport::unpack(zip, presets);
    EXPECT_TRUE(result.complete);
    EXPECT_EQ(presets.getChildFile("MyPack/Groove 1.pge").loadFileAsString(), "<page first/>");
    EXPECT_EQ(presets.getNumberOfChildFiles(juce::File::findFilesAndDirectories, "*"), 1) << "no temporary files";
}

TEST_F(PackageImportTest, folderEntriesAreMade)
{
    const auto zip = makeZip("Folders.zip", {{"Pack/", ""}, {"Pack/Sub/", ""}, {"Pack/Sub/a.pge", "a"}});
    const auto result = PackageImport::unpack(zip, presets);
    EXPECT_TRUE(result.complete);
    EXPECT_EQ(result.entriesWritten, 3);
    EXPECT_EQ(presets.getChildFile("Pack/Sub/a.pge").loadFileAsString(), "a");
}

TEST_F(PackageImportTest, refusedEntriesStopTheImportAndNothingIsWrittenOutside)
{
    // A link inside the presets folder that leads out of it, made before the import.
    ASSERT_TRUE(outside.createSymbolicLink(presets.getChildFile("Escape"), true));

    const struct
    {
        const char* name;
        std::vector<Entry> entries;
        std::vector<std::pair<juce::String, juce::String>> links;
    } cases[] = {
        {"climbs out", {{"Pack/first.pge", "1"}, {"../outside/x.pge", "x"}, {"Pack/never.pge", "n"}}, {}},
        {"climbs out from a folder", {{"Pack/first.pge", "1"}, {"Pack/../../outside/x.pge", "x"}}, {}},
        {"absolute", {{"Pack/first.pge", "1"}, {outside.getChildFile("x.pge").getFullPathName(), "x"}}, {}},
        {"backslashes climb out", {{"Pack/first.pge", "1"}, {"..\\outside\\x.pge", "x"}}, {}},
        {"through a link in the folder", {{"Pack/first.pge", "1"}, {"Escape/x.pge", "x"}}, {}},
        {"symbolic link entry", {{"Pack/first.pge", "1"}}, {{"Pack/link.pge", "/etc/passwd"}}},
        {"symbolic link to a folder outside", {{"Pack/first.pge", "1"}}, {{"Pack/out", "/tmp"}}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        presets.getChildFile("Pack").deleteRecursively();
        const auto zip = makeZip(juce::String(c.name).replaceCharacter(' ', '_') + ".zip", c.entries, c.links);

        const auto result = PackageImport::unpack(zip, presets);
        EXPECT_FALSE(result.complete);
        EXPECT_EQ(result.message, "Couldn't uncompress the data.");
        EXPECT_EQ(result.entriesWritten, 1);
        EXPECT_EQ(presets.getChildFile("Pack/first.pge").loadFileAsString(), "1") << "entries before stay";
        EXPECT_FALSE(presets.getChildFile("Pack/never.pge").exists());
        EXPECT_FALSE(presets.getChildFile("Pack/link.pge").exists());
        EXPECT_FALSE(presets.getChildFile("Pack/out").exists());
        EXPECT_EQ(filesOutside(), 0);
    }
}

TEST_F(PackageImportTest, archivesThatAreTooLargeAreRefused)
{
    const PackageImport::Limits limits{3, 10};

    // Too many entries: refused before anything is written.
    auto zip = makeZip("many.zip", {{"P/1.pge", "1"}, {"P/2.pge", "2"}, {"P/3.pge", "3"}, {"P/4.pge", "4"}});
    auto result = PackageImport::unpack(zip, presets, limits);
    EXPECT_FALSE(result.complete);
    EXPECT_EQ(result.message, "Couldn't uncompress the data.");
    EXPECT_EQ(result.entriesWritten, 0);
    EXPECT_FALSE(presets.getChildFile("P").exists());

    // The entries declare more bytes than allowed in all: refused before anything is written. The
    // second entry packs well (one repeated letter) and unpacks to more than it takes in the
    // archive.
    zip = makeZip("big.zip", {{"P/small.pge", "123456"}, {"P/big.pge", juce::String::repeatedString("a", 5000)}});
    result = PackageImport::unpack(zip, presets, limits);
    EXPECT_FALSE(result.complete);
    EXPECT_EQ(result.message, "Couldn't uncompress the data.");
    EXPECT_EQ(result.entriesWritten, 0);
    EXPECT_FALSE(presets.getChildFile("P").exists());

    // An archive file larger than the limits allow for its entries and their headers is not read.
    const auto large = root.getChildFile("large.zip");
    ASSERT_TRUE(large.replaceWithData(juce::String::repeatedString("z", (int) limits.archiveBytes() + 1).toRawUTF8(),
                                      (size_t) limits.archiveBytes() + 1));
    result = PackageImport::unpack(large, presets, limits);
    EXPECT_EQ(result.message, "Couldn't uncompress the data.");

    // Exactly at the limits is fine.
    zip = makeZip("fits.zip", {{"Q/a.pge", "12345"}, {"Q/b.pge", "67890"}});
    EXPECT_TRUE(PackageImport::unpack(zip, presets, limits).complete);
}

TEST_F(PackageImportTest, anEntryThatInflatesPastItsSizeIsRefusedThere)
{
    // Declares 1 KB and inflates to 1 MB, well within what a package may hold in all: refused once
    // 1 KB and a byte are out, nothing written.
    const auto zip = root.getChildFile("bomb.zip");
    const auto bomb = testing_support::crafted_zip::bombOf("Bomb/huge.pge", 1024, 1);
    ASSERT_TRUE(zip.replaceWithData(bomb.getData(), bomb.getSize()));
    const auto result = PackageImport::unpack(zip, presets);
    EXPECT_FALSE(result.complete);
    EXPECT_EQ(result.message, "Couldn't uncompress the data.");
    EXPECT_FALSE(presets.getChildFile("Bomb/huge.pge").exists());
    EXPECT_EQ(presets.findChildFiles(juce::File::findFiles, true, "*", juce::File::FollowSymlinks::no).size(), 0);
}

TEST_F(PackageImportTest, aCancelledImportKeepsWholeFilesOnly)
{
    /** Asks to stop from the start: the import stops at its first chance, after a whole batch. */
    struct StopAtOnce : ProgressTask
    {
        void setProgress(double) override {}
        void setStatusMessage(const juce::String&) override {}
        bool shouldExit() const override { return true; }
    } stop;

    const auto crowded = testing_support::crafted_zip::crowdedPackage(1500);
    const auto zip = root.getChildFile("crowded.zip");
    ASSERT_TRUE(zip.replaceWithData(crowded.getData(), crowded.getSize()));
    PackageImport package(zip);
    ASSERT_EQ(package.getNumEntries(), 1500);
    const auto result = package.unpackInto(presets, &stop);
    EXPECT_TRUE(result.cancelled);
    EXPECT_FALSE(result.complete);
    EXPECT_EQ(result.message, "");
    ASSERT_GT(result.entriesWritten, 0);
    ASSERT_LT(result.entriesWritten, 1500);

    const auto written = presets.findChildFiles(juce::File::findFiles, true, "*", juce::File::FollowSymlinks::no);
    EXPECT_EQ(written.size(), result.entriesWritten) << "no temporary file stays behind";
    for (const auto& file : written)
        EXPECT_TRUE(file.loadFileAsString().startsWith("<page presetName=\"Crowd ") &&
                    file.loadFileAsString().endsWith("\"/>"))
            << file.getFullPathName();
}

TEST_F(PackageImportTest, theTemporaryFilesAKilledImportLeftInThePackageGoAtTheNextImportAndNothingElse)
{
    namespace left = testing_support::left_temporaries;
    const auto pack = presets.getChildFile("MyPack");
    left::plant(pack);
    left::plant(pack.getChildFile("Sub"));

    const auto zip =
        makeZip("MyPack.zip", {{"MyPack/Groove 1.pge", "<page/>"}, {"MyPack/Sub/Groove 2.pge", "<page/>"}});
    const auto result = PackageImport::unpack(zip, presets);
    EXPECT_TRUE(result.complete);

    EXPECT_EQ(left::namesIn(pack, {"Sub"}), left::keptAnd({"Groove 1.pge"}));
    EXPECT_EQ(left::namesIn(pack.getChildFile("Sub")), left::keptAnd({"Groove 2.pge"}));
}

TEST_F(PackageImportTest, filesThatAreNoArchiveCountAsEmpty)
{
    const auto text = root.getChildFile("text.zip");
    ASSERT_TRUE(text.replaceWithText("this is not a zip file"));
    const auto empty = makeZip("empty.zip", {});
    // Read neither by name nor blocking: a named pipe without a writer, devices and a file of
    // /proc under a package's name, a link that leads to itself, a folder.
    const auto pipe = root.getChildFile("pipe.zip");
    ASSERT_EQ(mkfifo(pipe.getFullPathName().toRawUTF8(), 0600), 0);
    std::vector<juce::File> files{text, empty, root.getChildFile("missing.zip"), pipe, root.getChildFile("folder.zip")};
    ASSERT_TRUE(files.back().createDirectory());
    for (const auto* device : {"/dev/zero", "/dev/urandom", "/proc/self/pagemap"})
    {
        files.push_back(root.getChildFile(juce::File(device).getFileName() + ".zip"));
        ASSERT_TRUE(juce::File(device).createSymbolicLink(files.back(), true));
    }
    files.push_back(root.getChildFile("loop.zip"));
    ASSERT_TRUE(files.back().createSymbolicLink(files.back(), true));
    for (const auto& file : files)
    {
        SCOPED_TRACE(file.getFileName());
        const auto result = PackageImport::unpack(file, presets);
        EXPECT_FALSE(result.complete);
        EXPECT_EQ(result.message, "Zip file is empty.");
    }
    EXPECT_EQ(presets.getNumberOfChildFiles(juce::File::findFilesAndDirectories), 0);
}

namespace
{
    /** What a folder holds, name by name: kind, size, last change and contents, as lstat and a
        read give them. */
    std::map<std::string, std::string> snapshotOf(const juce::File& folder)
    {
        std::map<std::string, std::string> snapshot;
        for (const auto& entry : juce::RangedDirectoryIterator(folder, true, "*", juce::File::findFilesAndDirectories,
                                                               juce::File::FollowSymlinks::no))
        {
            const auto file = entry.getFile();
            struct stat status;
            EXPECT_EQ(lstat(file.getFullPathName().toRawUTF8(), &status), 0);
            snapshot[file.getRelativePathFrom(folder).toStdString()] =
                std::to_string(status.st_mode) + " " + std::to_string(status.st_size) + " " +
                std::to_string(status.st_mtim.tv_sec) + "." + std::to_string(status.st_mtim.tv_nsec) + " " +
                (S_ISREG(status.st_mode) ? file.loadFileAsString().toStdString() : std::string());
        }
        return snapshot;
    }
}

TEST_F(PackageImportTest, importsWhileThePackageFolderIsSwappedForALinkWriteNothingOutside)
{
    // The user's folder outside holds files of the names the package brings, an hour old; the
    // package's folder in the presets folder is swapped, at random moments, with a link that leads
    // there. Whenever an import meets the folder, it writes into it or is refused; never through
    // the link.
    constexpr int presetsInPackage = 40;
    constexpr int imports = 300;
    std::vector<Entry> entries;
    const auto anHourAgo = juce::Time::getCurrentTime() - juce::RelativeTime::hours(1);
    for (int i = 0; i < presetsInPackage; ++i)
    {
        const auto name = "p" + juce::String(i) + ".pge";
        entries.push_back({"Pack/" + name, "<page from the package " + juce::String(i) + "/>"});
        ASSERT_TRUE(outside.getChildFile(name).replaceWithText("the user's own " + juce::String(i)));
        ASSERT_TRUE(outside.getChildFile(name).setLastModificationTime(anHourAgo));
    }
    const auto zip = makeZip("Pack.zip", entries);
    const auto pack = presets.getChildFile("Pack");
    const auto swap = presets.getChildFile("Swap");
    ASSERT_TRUE(pack.createDirectory());
    ASSERT_TRUE(outside.createSymbolicLink(swap, true));
    const auto before = snapshotOf(outside);

    // The package's own folder, opened before the swaps begin, whatever its name at a moment:
    // each import finds the names new there (a replacing import waits for a flush of the disk,
    // which a busy machine makes take long), and a whole import is looked for there.
    const int packFolder = open(pack.getFullPathName().toRawUTF8(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(packFolder, 0);
    std::atomic<bool> stop{false};
    std::atomic<int> swaps{0};
    std::thread swapper(
        [&]
        {
            std::minstd_rand random(20240611u);
            std::uniform_int_distribution<int> pauseMicroseconds(0, 2000);
            while (!stop.load())
            {
                if (renameat2(AT_FDCWD, pack.getFullPathName().toRawUTF8(), AT_FDCWD,
                              swap.getFullPathName().toRawUTF8(), RENAME_EXCHANGE) == 0)
                    ++swaps;
                std::this_thread::sleep_for(std::chrono::microseconds(pauseMicroseconds(random)));
            }
        });

    const auto presetNames = [&]
    {
        std::vector<std::string> names;
        for (int i = 0; i < presetsInPackage; ++i)
            names.push_back("p" + std::to_string(i) + ".pge");
        return names;
    }();
    int complete = 0, refused = 0, landed = 0;
    for (int i = 0; i < imports; ++i)
    {
        for (const auto& name : presetNames)
            unlinkat(packFolder, name.c_str(), 0);
        const auto result = PackageImport::unpack(zip, presets);
        if (result.complete)
            ++complete;
        else if (result.message == PackageImport::uncompressFailedMessage)
            ++refused;
        struct stat status;
        landed += std::all_of(presetNames.begin(), presetNames.end(),
                              [&](const std::string& name)
                              { return fstatat(packFolder, name.c_str(), &status, AT_SYMLINK_NOFOLLOW) == 0; })
                      ? 1
                      : 0;
    }
    stop = true;
    swapper.join();
    // The package's folder back under its name.
    if (pack.isSymbolicLink())
    {
        ASSERT_EQ(renameat2(AT_FDCWD, pack.getFullPathName().toRawUTF8(), AT_FDCWD, swap.getFullPathName().toRawUTF8(),
                            RENAME_EXCHANGE),
                  0);
    }

    // Every name of the user's folder as it was: none created, replaced, changed or gone.
    const auto after = snapshotOf(outside);
    juce::StringArray created, changed, gone;
    for (const auto& [name, what] : after)
    {
        if (before.count(name) == 0)
            created.add(name);
        else if (before.at(name) != what)
            changed.add(name);
    }
    for (const auto& [name, what] : before)
        if (after.count(name) == 0)
            gone.add(name);
    EXPECT_TRUE(created.isEmpty() && changed.isEmpty() && gone.isEmpty())
        << "through the link: " << created.size() << " names created, " << changed.size()
        << " of the user's files changed, " << gone.size() << " gone; among them:\n"
        << changed.joinIntoString("\n", 0, 4) << "\n"
        << created.joinIntoString("\n", 0, 4);
    EXPECT_EQ(complete + refused, imports) << "an import either wrote the package or was refused";
    EXPECT_GT(swaps.load(), 0);
    EXPECT_GT(complete, 0) << "imports met the folder";
    EXPECT_GT(refused, 0) << "imports met the link";
    EXPECT_EQ(landed, complete) << "each whole import wrote the package into its own folder";
    close(packFolder);
}

TEST(PackageImportNames, acceptableEntryNames)
{
    const struct
    {
        const char* name;
        bool acceptable;
    } cases[] = {
        {"Pack/a.pge", true}, {"Pack/", true},          {"a.pge", true},        {"", false},
        {"../a.pge", false},  {"Pack/../a.pge", false}, {"/etc/a.pge", false},  {"\\a.pge", false},
        {"C:/a.pge", false},  {"./a.pge", false},       {"Pack\\..\\a", false}, {"~/a.pge", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PackageImport::isAcceptableEntryName(c.name), c.acceptable) << c.name;
}
