// The preset browser over a preset tag database in a scratch presets folder: the filter by search
// text and tags, the cover and info of a selection with their fall-backs, the reporting of
// selections, the package tiles, a click on a tile, and the package import with its refusals
// (special files, a package swapped for a pipe, an entry far larger than it says), and the
// largest package behind its progress window, cancelled or stopped by the application's quit.

#include "ui/TagBrowserComponent.h"
#include "app/ApplicationQuit.h"
#include "app/PresetFolderInfo.h"
#include "app/ScanTask.h"
#include "persistence/PackageImport.h"
#include "persistence/TagGenerator.h"
#include "support/CraftedZip.h"
#include "support/FakeFileDialogs.h"
#include "support/FakeUserDialogs.h"
#include "support/MessagePump.h"
#include "support/XTestInput.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <set>
#include <thread>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

using testing_support::pumpPendingMessages;

namespace
{
    /** Tags by file name, plus the package tag of the folder right under the presets folder. */
    class TableTagGenerator : public TagGenerator
    {
    public:
        // The presets folder is kept to find the package folder directly beneath it.
        explicit TableTagGenerator(juce::File presetsFolder) : presets(std::move(presetsFolder)) {}

        // Tags come from the table by file name alone, not path, plus the package tag; the second
        // argument is ignored.
        juce::StringArray generateTags(const juce::File& file, const juce::String&) override
        {
            juce::StringArray tags;
            if (const auto found = tagsByName.find(file.getFileName()); found != tagsByName.end())
                tags = found->second;
            const auto package = getPackageTagStringForFileOrDirectory(file);
            if (package.isNotEmpty())
                tags.add(package);
            return tags;
        }

        // Walks up from the file to the folder whose parent is the presets folder and returns
        // "Package:" with that folder's name, so presets/Starter/Bass/Deep.pge gives
        // Package:Starter. A file lying directly in the presets folder gets nothing, a folder
        // there gets its own tag, and anything outside the presets folder gets nothing.
        juce::String getPackageTagStringForFileOrDirectory(const juce::File& file) override
        {
            for (auto folder = file; folder.getParentDirectory() != folder; folder = folder.getParentDirectory())
                if (folder.getParentDirectory() == presets)
                    return folder == file && !file.isDirectory() ? juce::String() : "Package:" + folder.getFileName();
            return {};
        }

        // Keyed by file name, so two presets with one name share their tags.
        std::map<juce::String, juce::StringArray> tagsByName;

    private:
        juce::File presets;
    };

    // A cleared picture; only its size matters to the cover checks.
    juce::Image picture(int width, int height)
    {
        return juce::Image(juce::Image::RGB, width, height, true);
    }

    void writePng(const juce::File& file, const juce::Image& image)
    {
        file.getParentDirectory().createDirectory();
        // The old file goes first, since JUCE's FileOutputStream appends to an existing file.
        file.deleteFile();
        juce::FileOutputStream out(file);
        ASSERT_TRUE(juce::PNGImageFormat().writeImageToStream(image, out));
    }

    struct TagBrowserTest : ::testing::Test
    {
        testing_support::FakeUserDialogs dialogs;
        testing_support::FakeFileDialogs fileDialogs;
        // One fixed folder in the temporary directory, wiped in both SetUp and TearDown.
        juce::File presets = juce::File::getSpecialLocation(juce::File::tempDirectory).getChildFile("presets");
        TableTagGenerator tags{presets};
        std::unique_ptr<TagBrowserDataModel> database;
        std::unique_ptr<TagBrowserComponent> browser;
        // Handed to the browser; the import tests check that the chooser and progress window
        // attach to it.
        juce::Component parent;

        void SetUp() override
        {
            // Leftovers from an earlier run are removed before the folder is made again.
            presets.deleteRecursively();
            ASSERT_TRUE(presets.createDirectory());
        }

        void TearDown() override
        {
            // The browser is built from database.get(), so it goes first; the pump delivers
            // pending messages before the folder is removed.
            browser.reset();
            database.reset();
            pumpPendingMessages();
            presets.deleteRecursively();
        }

        // Writes a minimal page file and registers its tags under its file name, replacing any
        // earlier entry of that name.
        void addPreset(const juce::String& path, juce::StringArray presetTags = {})
        {
            const auto file = presets.getChildFile(path);
            ASSERT_TRUE(file.getParentDirectory().createDirectory());
            ASSERT_TRUE(file.replaceWithText("<page/>"));
            tags.tagsByName[file.getFileName()] = presetTags;
        }

        /** Scans the folder and opens the browser at the size the presets screen gives it. */
        void open()
        {
            database = std::make_unique<TagBrowserDataModel>(&tags, presets);
            // The scan runs on this thread, so the database is complete before the browser reads
            // it.
            database->scanBaseDirectoryNonThreaded(nullptr);
            browser = std::make_unique<TagBrowserComponent>(database.get(), &parent);
            browser->setSize(856, 440);
            // Lets the browser's first asynchronous updates arrive before any check.
            pumpPendingMessages();
        }

        // Rows are shown relative to the presets folder, to compare with literal names.
        juce::StringArray shownNames() const
        {
            juce::StringArray names;
            for (int row = 0; row < browser->presetPaths.size(); ++row)
                names.add(database->getStringWithoutBaseDirectory(browser->presetPaths[row]));
            return names;
        }

        // The row is looked up by full path; a failed ASSERT here only ends this helper.
        void select(const juce::String& relativePath)
        {
            const int row = browser->presetPaths.indexOf(presets.getChildFile(relativePath).getFullPathName());
            ASSERT_GE(row, 0) << relativePath;
            browser->presetList.selectRow(row);
        }

        // The shown image's size tells which picture was chosen.
        juce::Rectangle<int> coverSize() const { return browser->presetCoverImage.getImage().getBounds(); }
    };
}

TEST_F(TagBrowserTest, searchTextAndTagsNarrowTheList)
{
    addPreset("Bass/Deep.pge", {"Style:House", "Mood:Dark"});
    addPreset("Starter/Groove.pge", {"Style:House"});
    addPreset("Starter/Bassline.pge", {"Style:Techno"});
    // Lying directly in the presets folder, this one carries no package tag.
    addPreset("Loose.pge", {"Mood:Dark"});
    // A folder name beyond ASCII ("\u00c9b\u00e8ne"), sorted after every ASCII name.
    const juce::String ebenePad(juce::CharPointer_UTF8("\xc3\x89"
                                                       "b\xc3\xa8ne/Pad.pge"));
    addPreset(ebenePad, {"Mood:Calm"});
    open();

    const struct
    {
        const char* name;
        juce::String search;
        juce::StringArray activeTags;
        juce::StringArray shown;
    } cases[] = {
        {"everything, sorted by character code",
         "",
         {},
         {"Bass/Deep.pge", "Loose.pge", "Starter/Bassline.pge", "Starter/Groove.pge", ebenePad}},
        {"search ignores case in a path beyond ASCII too", "PAD", {}, {ebenePad}},
        {"search ignores case, looks at the path", "bass", {}, {"Bass/Deep.pge", "Starter/Bassline.pge"}},
        {"search does not look at tags", "house", {}, {}},
        {"one tag", "", {"Style:House"}, {"Bass/Deep.pge", "Starter/Groove.pge"}},
        {"every active tag must be carried", "", {"Style:House", "Package:Starter"}, {"Starter/Groove.pge"}},
        {"two tags of one category", "", {"Style:House", "Style:Techno"}, {}},
        {"tags and search", "deep", {"Mood:Dark"}, {"Bass/Deep.pge"}},
        {"tags compare case", "", {"style:house"}, {}},
    };
    // Every case starts from no active tags and then sets its own search text, so the cases don't
    // depend on each other.
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Toggling the first active tag removes it; repeated until none is left.
        while (!database->getActiveSearchTags().isEmpty())
            database->addOrRemoveSearchTag(database->getActiveSearchTags().getFirst());
        for (const auto& tag : c.activeTags)
            database->addOrRemoveSearchTag(TagInfo::fromString(tag));
        // The browser shows the tags' change first (and with it the database's search text).
        pumpPendingMessages();
        // The true argument sends the change notification, so the filter reruns.
        browser->searchTextEditor.setText(c.search, true);
        pumpPendingMessages();
        EXPECT_EQ(shownNames(), c.shown);
        // The browser's rows are exactly the database's filtered list.
        EXPECT_EQ(database->getFilteredFiles(), browser->presetPaths);
        EXPECT_EQ(browser->getNumRows(), c.shown.size());
    }

    // The tag panel: a section per category, a toggle per tag; a toggle switches its tag.
    EXPECT_EQ(browser->shownCategories, juce::StringArray({"Mood", "Package", "Style"}));
    EXPECT_EQ(browser->shownTagsByCategory["Style"], juce::StringArray({"House", "Techno"}));
    EXPECT_EQ(browser->tagPanel.getSectionNames(), juce::StringArray({"Mood", "Package", "Style"}));
}

// Typed into the search field of the browser on the screen, key by key through the X server: each
// key narrows or widens the list at once.
TEST_F(TagBrowserTest, typingIntoTheSearchFieldNarrowsTheListKeyByKey)
{
    testing_support::XTestInput input;
    // An empty string means the X test input is usable; otherwise it holds the reason why not.
    ASSERT_EQ(input.unavailable(), "");
    addPreset("Bass/Deep.pge");
    addPreset("Starter/Bassline.pge");
    addPreset("Starter/Groove.pge");
    open();
    // The browser is placed on the desktop so real key events can reach it.
    browser->setTopLeftPosition(20, 20);
    browser->addToDesktop(0);
    browser->setVisible(true);
    ASSERT_TRUE(testing_support::pumpMessagesUntil([this] { return browser->searchTextEditor.isShowing(); }));
    ASSERT_TRUE(input.focusWindowOf(*browser));
    auto& field = browser->searchTextEditor;
    // A click on the field's centre gives it keyboard focus.
    ASSERT_TRUE(input.click(field, field.getLocalBounds().getCentre()));
    ASSERT_TRUE(field.hasKeyboardFocus(false)) << "the click gave the field the keys";

    // "b" to "bass" keep both bass paths, "bassl" leaves only Bassline, and BackSpace returns to
    // "bass".
    const struct
    {
        const char* key;
        juce::StringArray shown;
    } keys[] = {
        {"b", {"Bass/Deep.pge", "Starter/Bassline.pge"}},
        {"a", {"Bass/Deep.pge", "Starter/Bassline.pge"}},
        {"s", {"Bass/Deep.pge", "Starter/Bassline.pge"}},
        {"s", {"Bass/Deep.pge", "Starter/Bassline.pge"}},
        {"l", {"Starter/Bassline.pge"}},
        {"BackSpace", {"Bass/Deep.pge", "Starter/Bassline.pge"}},
    };
    for (const auto& k : keys)
    {
        SCOPED_TRACE(k.key);
        // Every key must be handled by the field.
        ASSERT_TRUE(input.press(field, k.key).handled);
        pumpPendingMessages();
        EXPECT_EQ(shownNames(), k.shown);
    }
    EXPECT_EQ(database->getSearchText(), "bass");
    browser->removeFromDesktop();
}

TEST_F(TagBrowserTest, selectionShowsCoverAndInfoWithTheirFallbacks)
{
    // Starter carries a package cover and info, Starter/Own its own pair, and Loose nothing.
    addPreset("Starter/Bass/Deep.pge");
    addPreset("Starter/Own/Lead.pge");
    addPreset("Loose/Pad.pge");
    writePng(presets.getChildFile("Starter/cover.png"), picture(40, 20));
    ASSERT_TRUE(presets.getChildFile("Starter/info.txt").replaceWithText("Package info"));
    writePng(presets.getChildFile("Starter/Own/cover.png"), picture(30, 10));
    ASSERT_TRUE(presets.getChildFile("Starter/Own/info.txt").replaceWithText("Own info"));
    open();
    // Before any selection the usage picture is shown, 368 by 186.
    EXPECT_EQ(coverSize(), juce::Rectangle<int>(0, 0, 368, 186)) << "the usage picture at first";

    juce::int64 now = 1000;
    // The clock is replaced by a counter; with the last selection at 0, the first selection
    // counts.
    browser->secondsNow = [&now] { return now; };
    browser->lastSelectionTime = 0;
    testing_support::MessageRecorder reported(*browser);

    const struct
    {
        const char* preset;
        juce::Rectangle<int> cover;
        juce::String info;
    } cases[] = {
        {"Starter/Own/Lead.pge", {0, 0, 30, 10}, "Own info"},
        {"Starter/Bass/Deep.pge", {0, 0, 40, 20}, "Package info"},
        {"Loose/Pad.pge", {0, 0, 376, 190}, ""},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.preset);
        // Advancing the clock puts each selection in a new second, so all three are reported.
        ++now;
        select(c.preset);
        EXPECT_EQ(database->getSelectedFile(), presets.getChildFile(c.preset).getFullPathName());
        EXPECT_EQ(coverSize(), c.cover);
        EXPECT_EQ(browser->presetCoverImage.getTooltip(), c.info);
        EXPECT_TRUE(browser->busyIndicator.isVisible());
    }
    pumpPendingMessages();
    EXPECT_EQ(reported.count("newPresetSelected"), 3);

    // A second selection within the same second is not reported.
    select("Starter/Own/Lead.pge");
    pumpPendingMessages();
    EXPECT_EQ(reported.count("newPresetSelected"), 3);
    EXPECT_EQ(database->getSelectedFile(), presets.getChildFile("Loose/Pad.pge").getFullPathName());

    // A click on the preset that is loaded loads it again; a double click also opens the page.
    const juce::MouseEvent click(juce::Desktop::getInstance().getMainMouseSource(), {}, {}, 1.0f, 0.0f, 0.0f, 0.0f,
                                 0.0f, &browser->presetList, &browser->presetList, juce::Time::getCurrentTime(), {},
                                 juce::Time::getCurrentTime(), 1, false);
    ++now;
    // The selected row shows Lead while Pad is loaded, so the click reports nothing.
    browser->listBoxItemClicked(browser->presetList.getSelectedRow(), click);
    pumpPendingMessages();
    EXPECT_EQ(reported.count("newPresetSelected"), 3) << "the row shown is not the loaded preset";
    ++now;
    // Selecting Pad, clicking it and double-clicking it, each in a new second, gives three more
    // reports (6 in all), with the double click's message last.
    select("Loose/Pad.pge");
    ++now;
    browser->listBoxItemClicked(browser->presetList.getSelectedRow(), click);
    ++now;
    browser->listBoxItemDoubleClicked(browser->presetList.getSelectedRow(), click);
    pumpPendingMessages();
    EXPECT_EQ(reported.count("newPresetSelected"), 6);
    EXPECT_EQ(reported.count("tagBrowserDoubleclick"), 1);
    EXPECT_EQ(reported.messages[reported.messages.size() - 1], "tagBrowserDoubleclick");

    // The busy bar goes once the notice time is over.
    EXPECT_TRUE(testing_support::pumpMessagesUntil([&] { return !browser->busyIndicator.isVisible(); }));
    EXPECT_EQ(browser->busyProgress, 0.0);
}

TEST_F(TagBrowserTest, packageTilesTheirHeightsAndColumns)
{
    const struct
    {
        int packages;
        int height;
    } cases[] = {{0, 86}, {1, 86}, {2, 172}, {3, 172}, {4, 258}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.packages);
        // Each case rebuilds the folder and uses a fresh component.
        presets.deleteRecursively();
        presets.createDirectory();
        for (int i = 0; i < c.packages; ++i)
            presets.getChildFile("Pack" + juce::String(i)).createDirectory();
        PackageBrowserComponent packages;
        EXPECT_EQ(packages.initAndReturnHeight(presets, &tags), c.height);
        EXPECT_EQ(packages.packageButtons.size(), c.packages);

        packages.setSize(364, c.height);
        ASSERT_NE(packages.allPackagesButton, nullptr);
        EXPECT_EQ(packages.allPackagesButton->getBounds(), juce::Rectangle<int>(27, 9, 150, 77));
        std::set<int> columns;
        for (juce::HashMap<juce::String, juce::ImageButton*>::Iterator it(packages.packageButtons); it.next();)
        {
            columns.insert(it.getValue()->getX());
            EXPECT_LE(it.getValue()->getBounds().getBottom(), c.height);
        }
        if (c.packages >= 2)
        {
            // With two or more tiles the columns sit at x 27 and 186, that is 27 + 150 + 9.
            EXPECT_EQ(columns, (std::set<int>{27, 186}));
        }
    }
}

TEST_F(TagBrowserTest, clickingAPackageTileFiltersByThatPackageAlone)
{
    addPreset("Starter/Groove.pge", {"Style:House"});
    addPreset("Night/Pad.pge", {"Style:House"});
    writePng(presets.getChildFile("Starter/cover.png"), picture(50, 25));
    ASSERT_TRUE(presets.getChildFile("Starter/info.txt").replaceWithText("Starter info"));
    open();

    // Search text and a tag together narrow the list to Night/Pad before the tile is clicked.
    browser->searchTextEditor.setText("pad", true);
    database->addOrRemoveSearchTag(TagInfo::fromString("Style:House"));
    pumpPendingMessages();
    ASSERT_EQ(shownNames(), juce::StringArray("Night/Pad.pge"));

    auto* starter = browser->packageBrowser.packageButtons["Package:Starter"];
    ASSERT_NE(starter, nullptr);
    // The tile clears the search text in the field and the database, replaces every tag with its
    // package tag alone, and shows that package's cover and info.
    starter->triggerClick();
    pumpPendingMessages();
    EXPECT_EQ(database->getSearchText(), "");
    EXPECT_EQ(browser->searchTextEditor.getText(), "");
    ASSERT_EQ(database->getActiveSearchTags().size(), 1);
    EXPECT_EQ(database->getActiveSearchTags()[0], TagInfo::fromString("Package:Starter"));
    EXPECT_EQ(shownNames(), juce::StringArray("Starter/Groove.pge"));
    EXPECT_EQ(coverSize(), juce::Rectangle<int>(0, 0, 50, 25));
    EXPECT_EQ(browser->presetCoverImage.getTooltip(), "Starter info");

    // The all-packages tile clears the tags and brings back the usage picture.
    browser->packageBrowser.allPackagesButton->triggerClick();
    pumpPendingMessages();
    EXPECT_TRUE(database->getActiveSearchTags().isEmpty());
    EXPECT_EQ(shownNames().size(), 2);
    EXPECT_EQ(coverSize(), juce::Rectangle<int>(0, 0, 368, 186)) << "the usage picture";
}

TEST_F(TagBrowserTest, importingAPackageAddsItsTileAndItsPresets)
{
    open();
    const auto zip = juce::File::getSpecialLocation(juce::File::tempDirectory).getChildFile("MyPack.zip");
    {
        juce::MemoryOutputStream cover;
        juce::PNGImageFormat().writeImageToStream(picture(60, 30), cover);
        juce::ZipFile::Builder builder;
        // Compression level 9; the builder is given each stream with its entry path under MyPack.
        builder.addEntry(new juce::MemoryInputStream(cover.getMemoryBlock(), true), 9, "MyPack/cover.png", {});
        builder.addEntry(new juce::MemoryInputStream("About MyPack", 12, true), 9, "MyPack/info.txt", {});
        builder.addEntry(new juce::MemoryInputStream("<page/>", 7, true), 9, "MyPack/Groove 1.pge", {});
        zip.deleteFile();
        juce::FileOutputStream out(zip);
        ASSERT_TRUE(builder.writeToStream(out, nullptr));
    }

    // The same package is imported twice; the second import must give the same result.
    for (int round = 0; round < 2; ++round)
    {
        SCOPED_TRACE(round == 0 ? "first import" : "again");
        // The chooser opens asynchronously, so messages are pumped before checking it.
        browser->addPackageButton.triggerClick();
        pumpPendingMessages();
        ASSERT_TRUE(fileDialogs.isOpen());
        const auto& request = fileDialogs.requests.back();
        EXPECT_EQ(request.title, "Choose a package...");
        EXPECT_EQ(request.filePatterns, "*.zip");
        EXPECT_FALSE(request.useNativeDialog);
        EXPECT_EQ(request.associatedComponent, &parent);
        ASSERT_TRUE(fileDialogs.chooseFile(zip));
        pumpPendingMessages();

        EXPECT_TRUE(dialogs.notices.empty());
        // Each import adds one progress window, so the count grows by one per round.
        EXPECT_EQ(dialogs.progressTitles.size(), round + 1) << "rescanned";
        auto* tile = browser->packageBrowser.packageButtons["Package:MyPack"];
        ASSERT_NE(tile, nullptr);
        // One row of tiles: the all-packages tile and MyPack.
        EXPECT_EQ(browser->packageListHeight, 86) << "one row: all packages and MyPack";
        tile->triggerClick();
        pumpPendingMessages();
        EXPECT_EQ(browser->packageBrowser.selectedPackageImage.getBounds(), juce::Rectangle<int>(0, 0, 60, 30));
        EXPECT_EQ(browser->packageBrowser.selectedPackageInfo, "About MyPack");
        EXPECT_EQ(shownNames(), juce::StringArray("MyPack/Groove 1.pge"));
        // The imported preset carries its package tag in the database.
        EXPECT_TRUE(
            database->getDatabase()->files["MyPack/Groove 1.pge"].tags.contains(TagInfo::fromString("Package:MyPack")));
    }
}

TEST_F(TagBrowserTest, refusedImportsSayWhyAndDoNotRescan)
{
    open();
    const auto temp = juce::File::getSpecialLocation(juce::File::tempDirectory);
    const auto climbing = temp.getChildFile("climbing.zip");
    {
        juce::ZipFile::Builder builder;
        builder.addEntry(new juce::MemoryInputStream("1", 1, true), 9, "Pack/first.pge", {});
        // This entry's path climbs above the package folder.
        builder.addEntry(new juce::MemoryInputStream("2", 1, true), 9, "../outside.pge", {});
        climbing.deleteFile();
        juce::FileOutputStream out(climbing);
        ASSERT_TRUE(builder.writeToStream(out, nullptr));
    }
    const auto text = temp.getChildFile("notazip.zip");
    // A plain text file given a .zip name.
    ASSERT_TRUE(text.replaceWithText("plain text"));

    const struct
    {
        juce::File file;
        const char* message;
    } cases[] = {{climbing, "Couldn't uncompress the data."}, {text, "Zip file is empty."}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.file.getFileName());
        dialogs.notices.clear();
        // addPackage is called directly instead of through the button.
        browser->addPackage();
        ASSERT_TRUE(fileDialogs.chooseFile(c.file));
        ASSERT_EQ(dialogs.notices.size(), 1u);
        EXPECT_EQ(dialogs.notices[0].title, "Attention");
        EXPECT_EQ(dialogs.notices[0].message, c.message);
        EXPECT_EQ(dialogs.notices[0].buttons, juce::StringArray("OK"));
        // A refused import opens no progress window, so nothing is rescanned.
        EXPECT_TRUE(dialogs.progressTitles.isEmpty());
    }
    // The climbing entry was not written outside; the entry before it was already written and
    // stays.
    EXPECT_FALSE(temp.getChildFile("outside.pge").exists());
    EXPECT_TRUE(presets.getChildFile("Pack/first.pge").existsAsFile()) << "written before the refusal";

    // Cancelled, a missing file, or a location that is no local file: nothing happens.
    dialogs.notices.clear();
    // An empty URL, a missing file and a web address all end the import without a notice or a
    // rescan.
    for (const auto& answer :
         {juce::URL(), juce::URL(temp.getChildFile("missing.zip")), juce::URL("https://www.example.com/pack.zip")})
    {
        browser->addPackage();
        ASSERT_TRUE(fileDialogs.chooseUrl(answer));
    }
    EXPECT_TRUE(dialogs.notices.empty());
    EXPECT_TRUE(dialogs.progressTitles.isEmpty());
}

TEST_F(TagBrowserTest, specialFilesChosenAsAPackageAreNoArchive)
{
    open();
    const auto temp = juce::File::getSpecialLocation(juce::File::tempDirectory);
    // A named pipe without a writer, and links to devices and to a file of /proc: "Zip file is
    // empty." at once, nothing opened by name, nothing waiting.
    const auto pipe = temp.getChildFile("pipe.zip");
    // Read and write for the owner only, with no writer attached.
    ASSERT_EQ(mkfifo(pipe.getFullPathName().toRawUTF8(), 0600), 0);
    std::vector<juce::File> noArchives{pipe};
    for (const auto* device : {"/dev/zero", "/dev/urandom", "/proc/self/pagemap"})
    {
        noArchives.push_back(temp.getChildFile(juce::File(device).getFileName() + ".zip"));
        // Each link carries a .zip name; true replaces any link left from an earlier run.
        ASSERT_TRUE(juce::File(device).createSymbolicLink(noArchives.back(), true));
    }
    for (const auto& file : noArchives)
    {
        SCOPED_TRACE(file.getFileName());
        dialogs.notices.clear();
        browser->addPackageButton.triggerClick();
        pumpPendingMessages();
        ASSERT_TRUE(fileDialogs.chooseFile(file));
        pumpPendingMessages();
        ASSERT_EQ(dialogs.notices.size(), 1u);
        EXPECT_EQ(dialogs.notices[0].title, "Attention");
        EXPECT_EQ(dialogs.notices[0].message, "Zip file is empty.");
    }

    // A link that leads to itself and a folder name no existing file: nothing happens.
    const auto loop = temp.getChildFile("loop.zip");
    // A link that points to itself.
    ASSERT_TRUE(loop.createSymbolicLink(loop, true));
    const auto folder = temp.getChildFile("folder.zip");
    ASSERT_TRUE(folder.createDirectory());
    dialogs.notices.clear();
    for (const auto& file : {loop, folder})
    {
        browser->addPackageButton.triggerClick();
        pumpPendingMessages();
        ASSERT_TRUE(fileDialogs.chooseFile(file));
        pumpPendingMessages();
    }
    EXPECT_TRUE(dialogs.notices.empty());
    EXPECT_TRUE(dialogs.progressTitles.isEmpty());
    // The presets folder stays empty after every one of these attempts.
    EXPECT_EQ(presets.getNumberOfChildFiles(juce::File::findFilesAndDirectories), 0);
}

TEST_F(TagBrowserTest, aPackageSwappedForAPipeWhileItIsImportedIsReadWholeOrNotAtAll)
{
    open();
    const auto temp = juce::File::getSpecialLocation(juce::File::tempDirectory);
    const auto real = temp.getChildFile("real.zip");
    // A package of 20 entries, which the count below expects as 20 preset files.
    const auto package = testing_support::crafted_zip::crowdedPackage(20);
    ASSERT_TRUE(real.replaceWithData(package.getData(), package.getSize()));
    const auto chosen = temp.getChildFile("chosen.zip");
    ASSERT_TRUE(real.copyFileTo(chosen));

    // The chosen name stands for the real package and for a named pipe in turn, swapped as fast as
    // the file system allows while the imports run.
    std::atomic<bool> swapping{true};
    // Hard-links the real package and makes a pipe under scratch names, then renames each over the
    // chosen name, so that name changes whole in one step each time.
    std::thread swapper(
        [&]
        {
            const auto path = chosen.getFullPathName().toStdString();
            const auto packageCopy = temp.getChildFile("package.swap").getFullPathName().toStdString();
            const auto pipeCopy = temp.getChildFile("pipe.swap").getFullPathName().toStdString();
            while (swapping)
            {
                if (link(real.getFullPathName().toRawUTF8(), packageCopy.c_str()) == 0)
                    rename(packageCopy.c_str(), path.c_str());
                if (mkfifo(pipeCopy.c_str(), 0600) == 0)
                    rename(pipeCopy.c_str(), path.c_str());
            }
        });

    // Over 40 rounds every import must either land whole with a rescan or be refused with one
    // notice, never land in part.
    int imported = 0, refused = 0;
    for (int round = 0; round < 40; ++round)
    {
        dialogs.notices.clear();
        const auto scans = dialogs.progressTitles.size();
        browser->addPackageButton.triggerClick();
        pumpPendingMessages();
        ASSERT_TRUE(fileDialogs.chooseFile(chosen));
        pumpPendingMessages();
        if (dialogs.notices.empty())
        {
            EXPECT_EQ(dialogs.progressTitles.size(), scans + 1) << "a whole package is rescanned";
            ++imported;
        }
        else
        {
            ASSERT_EQ(dialogs.notices.size(), 1u);
            EXPECT_EQ(dialogs.notices[0].message, "Zip file is empty.") << "round " << round;
            ++refused;
        }
    }
    // The swapper stops and is joined before the folder is counted.
    swapping = false;
    swapper.join();
    EXPECT_EQ(imported + refused, 40);
    if (imported > 0)
    {
        // Any round that imported leaves exactly the 20 presets, and no round leaves temporary
        // files behind.
        EXPECT_EQ(presets.findChildFiles(juce::File::findFiles, true, "*.pge").size(), 20);
    }
    EXPECT_EQ(presets.findChildFiles(juce::File::findFiles, true, "*.tmp").size(), 0);
}

TEST_F(TagBrowserTest, theLargestPackageImportsBehindAProgressWindowWithCancel)
{
    open();
    const auto zip = juce::File::getSpecialLocation(juce::File::tempDirectory).getChildFile("crowded.zip");
    const auto package = testing_support::crafted_zip::crowdedPackage(PackageImport::maxEntries);
    ASSERT_TRUE(zip.replaceWithData(package.getData(), package.getSize()));

    // Cancelled: the files written so far are whole, nothing is said and nothing rescanned.
    dialogs.cancelProgress = true;
    browser->addPackageButton.triggerClick();
    pumpPendingMessages();
    ASSERT_TRUE(fileDialogs.chooseFile(zip));
    pumpPendingMessages();
    EXPECT_TRUE(dialogs.notices.empty());
    ASSERT_EQ(dialogs.progressTitles, juce::StringArray("Larkmoor: Importing package..."));
    EXPECT_EQ(dialogs.progressCentredOn.back(), &parent);
    // Every file kept is a preset that ends with its closing "\"/>", so none was left
    // half-written.
    const auto kept = presets.getChildFile("Crowd").findChildFiles(juce::File::findFiles, true, "*");
    EXPECT_GT(kept.size(), 0);
    EXPECT_LT(kept.size(), PackageImport::maxEntries);
    for (const auto& file : kept)
        ASSERT_TRUE(file.getFileName().endsWith(".pge") && file.loadFileAsString().endsWith("\"/>"))
            << file.getFullPathName();

    // Let run: every entry lands and the database knows it.
    dialogs.cancelProgress = false;
    dialogs.progressTitles.clear();
    browser->addPackageButton.triggerClick();
    pumpPendingMessages();
    ASSERT_TRUE(fileDialogs.chooseFile(zip));
    pumpPendingMessages();
    EXPECT_TRUE(dialogs.notices.empty());
    // An import that runs to the end shows its own window and then the scan's.
    ASSERT_EQ(dialogs.progressTitles.size(), 2);
    EXPECT_EQ(dialogs.progressTitles[0], "Larkmoor: Importing package...");
    EXPECT_EQ(dialogs.progressTitles[1], ScanTask::getWindowTitle());
    // The database counts every entry of the package.
    EXPECT_EQ(database->getDatabase()->files.size(), PackageImport::maxEntries);
    EXPECT_EQ(presets.getChildFile("Crowd").findChildFiles(juce::File::findFiles, true, "*").size(),
              PackageImport::maxEntries);
}

TEST_F(TagBrowserTest, aQuitWhileAPackageIsImportedStopsItWithoutAWordOrARescan)
{
    open();
    const auto zip = juce::File::getSpecialLocation(juce::File::tempDirectory).getChildFile("crowded.zip");
    const auto package = testing_support::crafted_zip::crowdedPackage(PackageImport::maxEntries);
    ASSERT_TRUE(zip.replaceWithData(package.getData(), package.getSize()));
    // The application begins to quit once the first batch is written.
    dialogs.quitAtProgressReport = 1;

    browser->addPackageButton.triggerClick();
    pumpPendingMessages();
    ASSERT_TRUE(fileDialogs.chooseFile(zip));
    pumpPendingMessages();

    // The quit has begun, and the import stopped without a notice or a scan window.
    ASSERT_TRUE(ApplicationQuit::hasBegun());
    EXPECT_EQ(dialogs.progressTitles, juce::StringArray("Larkmoor: Importing package...")) << "no rescan";
    EXPECT_TRUE(dialogs.notices.empty());
    // No dialog was shown after the quit began; any that were are listed in the failure message.
    EXPECT_TRUE(dialogs.shownWhileQuitting.isEmpty()) << dialogs.shownWhileQuitting.joinIntoString(", ");
    const auto kept = presets.getChildFile("Crowd").findChildFiles(juce::File::findFiles, true, "*");
    EXPECT_GT(kept.size(), 0);
    // Fewer files than entries prove the import stopped early, and each kept file is whole.
    EXPECT_LT(kept.size(), PackageImport::maxEntries) << "the import stopped";
    for (const auto& file : kept)
        ASSERT_TRUE(file.getFileName().endsWith(".pge") && file.loadFileAsString().endsWith("\"/>"))
            << file.getFullPathName();
}

TEST_F(TagBrowserTest, anEntryThatInflatesFarPastItsSizeIsRefused)
{
    open();
    // Declares 1 KB and inflates to 4 GB.
    const auto zip = juce::File::getSpecialLocation(juce::File::tempDirectory).getChildFile("bomb.zip");
    const auto bomb = testing_support::crafted_zip::bombOf("Bomb/huge.pge", 1024, 4096);
    ASSERT_TRUE(zip.replaceWithData(bomb.getData(), bomb.getSize()));
    browser->addPackageButton.triggerClick();
    pumpPendingMessages();
    ASSERT_TRUE(fileDialogs.chooseFile(zip));
    pumpPendingMessages();
    ASSERT_EQ(dialogs.notices.size(), 1u);
    // The entry is refused with a notice, no progress window opens, and nothing, not even its
    // folder, is written.
    EXPECT_EQ(dialogs.notices[0].message, "Couldn't uncompress the data.");
    EXPECT_TRUE(dialogs.progressTitles.isEmpty());
    EXPECT_EQ(presets.getNumberOfChildFiles(juce::File::findFilesAndDirectories), 0);
}
