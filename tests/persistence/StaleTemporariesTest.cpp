// What the removal of the temporary files that killed writes left may remove, through both of its
// callers (the preset scan at a window opening and a package import), in every arrangement of the
// user's folders around the presets folder: only what this product wrote. A shared folder of the
// user's holds files named as other programs (and earlier versions of this one) name their
// temporary files, an hour old.

#include "persistence/PackageImport.h"
#include "persistence/TagBrowserDataModel.h"
#include "support/FakeTagGenerator.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>

#include <unistd.h>

namespace
{
    /** The user's own files in the shared folder, by their path below it, with what they hold. */
    const std::map<juce::String, juce::String> sharedFiles{
        {".notes.txt.0123456789abcdef.tmp", "another program's draft"},
        {".draft.deadbeef.tmp", "another program's draft"},
        {"deep/.x.1234567890.tmp", "another program's draft"},
        {"notes.txt", "the user's notes"},
    };

    /** One arrangement: how the presets folder and the shared folder lie, set up by `arrange`
        (given the scratch folder, the presets folder's path and the shared folder), with the
        files that must stay and the product's own leftovers that go (paths below the scratch
        folder). */
    struct FolderArrangement
    {
        const char* name;
        std::function<void(const juce::File& scratch, const juce::File& presets, const juce::File& shared)> arrange;
        juce::StringArray keptBesideShared;
        juce::StringArray removed;
    };

    const auto leftAnHourAgo = [] { return juce::Time::getCurrentTime() - juce::RelativeTime::hours(1); };

    void plantFile(const juce::File& file, const juce::String& text)
    {
        ASSERT_TRUE(file.getParentDirectory().createDirectory());
        ASSERT_TRUE(file.replaceWithText(text));
        ASSERT_TRUE(file.setLastModificationTime(leftAnHourAgo()));
    }

    void hardLink(const juce::File& existing, const juce::File& secondName)
    {
        ASSERT_TRUE(secondName.getParentDirectory().createDirectory());
        ASSERT_EQ(link(existing.getFullPathName().toRawUTF8(), secondName.getFullPathName().toRawUTF8()), 0);
    }

    /** Leftovers of a write of this product, killed an hour ago. */
    const juce::String ownLeftover = ".a.pge.larkmoor-0123456789abcdef.tmp";
    const juce::String ownDeepLeftover = ".b.pge.larkmoor-00000000000000ff.tmp";

    const FolderArrangement folderArrangements[] = {
        {"the presets folder a link to the shared folder",
         [](const juce::File&, const juce::File& presets, const juce::File& shared)
         {
             ASSERT_TRUE(shared.createSymbolicLink(presets, true));
             plantFile(shared.getChildFile(ownLeftover), "half a preset");
             plantFile(shared.getChildFile("deep").getChildFile(ownDeepLeftover), "half a preset");
         },
         {},
         {"shared/" + ownLeftover, "shared/deep/" + ownDeepLeftover}},
        {"a subfolder a link to the shared folder",
         [](const juce::File&, const juce::File& presets, const juce::File& shared)
         {
             ASSERT_TRUE(presets.createDirectory());
             ASSERT_TRUE(shared.createSymbolicLink(presets.getChildFile("Linked"), true));
             plantFile(presets.getChildFile(ownLeftover), "half a preset");
         },
         {},
         {"presets/" + ownLeftover}},
        {"a user's file of a second name in the form of another program's temporary files",
         [](const juce::File&, const juce::File& presets, const juce::File& shared)
         { hardLink(shared.getChildFile("notes.txt"), presets.getChildFile("Pack/.notes.txt.0123456789abcdef.tmp")); },
         {"presets/Pack/.notes.txt.0123456789abcdef.tmp"},
         {}},
        {"a user's file of a second name in the form of this product's temporary files",
         [](const juce::File&, const juce::File& presets, const juce::File& shared) {
             hardLink(shared.getChildFile("notes.txt"),
                      presets.getChildFile("Pack/.notes.txt.larkmoor-0123456789abcdef.tmp"));
         },
         {"presets/Pack/.notes.txt.larkmoor-0123456789abcdef.tmp"},
         {}},
        {"another program's temporary file in the presets folder",
         [](const juce::File&, const juce::File& presets, const juce::File&)
         {
             plantFile(presets.getChildFile("Pack/.a.pge.0123456789abcdef.tmp"), "another program's draft");
             plantFile(presets.getChildFile("deep/.b.pge.deadbeef.tmp"), "another program's draft");
         },
         {"presets/Pack/.a.pge.0123456789abcdef.tmp", "presets/deep/.b.pge.deadbeef.tmp"},
         {}},
    };

    /** The two callers of the removal: the scan of the presets folder, and an import that writes
        into its top folder, "deep" and "Pack". */
    enum class RemovalCaller
    {
        scan,
        import
    };

    void removeThrough(RemovalCaller caller, const juce::File& scratch, const juce::File& presets)
    {
        if (caller == RemovalCaller::scan)
        {
            testing_support::FakeTagGenerator generator;
            TagBrowserDataModel database(&generator, presets);
            database.scanBaseDirectoryNonThreaded(nullptr);
            return;
        }
        juce::ZipFile::Builder builder;
        for (const char* path : {"a.pge", "deep/b.pge", "Pack/c.pge"})
            builder.addEntry(new juce::MemoryInputStream("<page/>", 7, false), 9, path, juce::Time::getCurrentTime());
        const auto zip = scratch.getChildFile("package.zip");
        {
            juce::FileOutputStream out(zip);
            ASSERT_TRUE(builder.writeToStream(out, nullptr));
        }
        EXPECT_TRUE(PackageImport::unpack(zip, presets).complete);
    }
}

TEST(StaleTemporaries, onlyWhatTheProductWroteIsRemovedInEveryArrangementOfTheUsersFolders)
{
    const auto home = juce::File::getSpecialLocation(juce::File::userHomeDirectory);
    int number = 0;
    for (const auto caller : {RemovalCaller::scan, RemovalCaller::import})
        for (const auto& arrangement : folderArrangements)
        {
            SCOPED_TRACE(juce::String(caller == RemovalCaller::scan ? "scan: " : "import: ") + arrangement.name);
            const auto scratch = home.getChildFile("arrangement" + juce::String(number++));
            const auto presets = scratch.getChildFile("presets");
            const auto shared = scratch.getChildFile("shared");
            for (const auto& [path, text] : sharedFiles)
                plantFile(shared.getChildFile(path), text);
            arrangement.arrange(scratch, presets, shared);

            std::map<juce::String, juce::String> kept;
            for (const auto& [path, text] : sharedFiles)
                kept["shared/" + path] = text;
            for (const auto& path : arrangement.keptBesideShared)
                kept[path] = scratch.getChildFile(path).loadFileAsString();

            removeThrough(caller, scratch, presets);

            for (const auto& [path, text] : kept)
            {
                EXPECT_TRUE(scratch.getChildFile(path).existsAsFile()) << path << " was removed";
                EXPECT_EQ(scratch.getChildFile(path).loadFileAsString(), text) << path;
            }
            for (const auto& path : arrangement.removed)
                EXPECT_FALSE(scratch.getChildFile(path).exists()) << path << ", the product's own, stayed";
        }
}
