// Product variant "0" (the flavour with the main screen) brings its preset database up to date
// when its window first opens, and shows its own first-start dialog.

#include "app/PluginModel.h"
#include "app/ScanTask.h"
#include "app/WorkerTask.h"
#include "persistence/LoadSave.h"
#include "support/FakeFirstStartDialog.h"
#include "support/FakeUserDialogs.h"
#include "support/MessagePump.h"
#include "support/PresetLibrary.h"
#include "support/TestFiles.h"

#include <gtest/gtest.h>

namespace
{
    juce::File presetsFolder()
    {
        return LoadSave::presetsDirectory();
    }

    juce::File databaseFile()
    {
        return presetsFolder().getChildFile(TagBrowserDataModel::databaseFileName);
    }

    void writePreset(const juce::String& name)
    {
        ASSERT_TRUE(presetsFolder().getChildFile(name).replaceWithText("<page/>"));
    }
}

TEST(PluginModelWindowHooksVariantZero, withoutADatabaseTheFirstOpeningScansInAWindowOnce)
{
    testing_support::FakeUserDialogs dialogs;
    PluginModel model;
    ASSERT_FALSE(databaseFile().exists());
    writePreset("first.pge");
    testing_support::MessageRecorder browserMessages(*model.tagBrowserDataModel);

    model.theUiOpens();
    model.theUiOpens();

    // The factory content in its window, then one scan window.
    EXPECT_EQ(dialogs.progressTitles, juce::StringArray(WorkerTask::getWindowTitle(), ScanTask::getWindowTitle()));
    EXPECT_TRUE(model.tagBrowserDataModel->getHasBeenScanned());
    EXPECT_TRUE(model.tagBrowserDataModel->getDatabase()->files.contains("first.pge"));
    EXPECT_TRUE(databaseFile().existsAsFile());
    EXPECT_TRUE(testing_support::pumpMessagesUntil([&] { return browserMessages.count("rescanPackageBrowser") == 1; }));

    // The browser screen needs no scan of its own any more.
    model.setMainScreenPage(1);
    EXPECT_EQ(dialogs.progressTitles.size(), 2);
    testing_support::pumpPendingMessages();
    EXPECT_EQ(browserMessages.count("rescanPackageBrowser"), 1);
}

TEST(PluginModelWindowHooksVariantZero, withADatabaseTheOpeningScansWithoutAWindow)
{
    {
        testing_support::FakeUserDialogs dialogs;
        PluginModel earlier;
        writePreset("first.pge");
        earlier.theUiOpens();
        ASSERT_TRUE(databaseFile().existsAsFile());
    }

    testing_support::FakeUserDialogs dialogs;
    PluginModel model;
    writePreset("second.pge");
    testing_support::MessageRecorder browserMessages(*model.tagBrowserDataModel);

    model.theUiOpens();

    EXPECT_TRUE(dialogs.progressTitles.isEmpty());
    EXPECT_TRUE(model.tagBrowserDataModel->getHasBeenScanned());
    const auto database = model.tagBrowserDataModel->getDatabase();
    EXPECT_TRUE(database->files.contains("first.pge"));
    EXPECT_TRUE(database->files.contains("second.pge")) << "the new preset was scanned";
    EXPECT_TRUE(testing_support::pumpMessagesUntil([&] { return browserMessages.count("rescanPackageBrowser") == 1; }));
}

// A large library whose database file holds every preset: written by the database's own writer
// for 50,000 presets of this flavour's start page in packages (about 18.4 MB), read back whole by
// the next start, whose scan tags no preset again and runs behind the window (the real dialogs:
// the opening's jobs on threads of their own), leaving the file as it was.
TEST(PluginModelWindowHooksVariantZero, theOpeningReadsALargeLibrarysDatabaseBackWholeAndTagsNothingAgain)
{
    constexpr int presets = 50000;
    constexpr int packages = presets / testing_support::PresetLibrary::presetsPerPackage;
    juce::StringArray tags;
    {
        PluginModel installing;
        installing.theUiOpens();
        tags = testing_support::tagsOfFirstPage(installing);
    }
    ASSERT_GT(tags.size(), 5);
    const testing_support::PresetLibrary library(presetsFolder(), presets, tags);
    ASSERT_TRUE(library.wasMade());
    ASSERT_GT(databaseFile().getSize(), (juce::int64) presets * 350) << "entries of the flavour's start page";
    const juce::Time writtenAt(2021, 2, 5, 14, 7, 9, 0, true);
    ASSERT_TRUE(databaseFile().setLastModificationTime(writtenAt));

    PluginModel model;
    testing_support::MessageRecorder browserMessages(*model.tagBrowserDataModel);
    model.theUiOpens();
    EXPECT_TRUE(model.isRunningWindowOpeningJob()) << "the scan runs behind the window";
    ASSERT_TRUE(
        testing_support::pumpMessagesUntil([&] { return browserMessages.count("rescanPackageBrowser") == 1; }, 300000));

    // Every entry as written: a preset tagged again (an empty file) has no tags.
    const auto database = model.tagBrowserDataModel->getDatabase();
    ASSERT_EQ(database->files.size(), presets);
    std::vector<juce::Array<TagInfo>> written(packages);
    for (int package = 0; package < packages; ++package)
    {
        for (const auto& tag : tags)
            written[(size_t) package].add(TagInfo::fromString(tag));
        written[(size_t) package].add(
            TagInfo{"Package", testing_support::PresetLibrary::packageName(package * presets / packages)});
    }
    int asWritten = 0;
    for (int i = 0; i < presets; ++i)
    {
        const auto package = i / testing_support::PresetLibrary::presetsPerPackage;
        const auto key = testing_support::PresetLibrary::packageName(i) + "/Preset " + juce::String(i) + ".pge";
        asWritten += database->files[key].tags == written[(size_t) package] ? 1 : 0;
    }
    EXPECT_EQ(asWritten, presets);
    EXPECT_TRUE(model.tagBrowserDataModel->getHasBeenScanned());
    EXPECT_FALSE(model.isRunningWindowOpeningJob());
    EXPECT_EQ(databaseFile().getLastModificationTime(), writtenAt) << "an unchanged library writes nothing";
}

// A few presets new to the database are tagged by the unseen scan, which a quit stops; many (a
// library copied in, or a file the last scan could not write) are left to the progress panel.
TEST(PluginModelWindowHooksVariantZero, theOpeningTagsFewPresetsUnseenUntilAQuitAndLeavesManyToThePanel)
{
    {
        testing_support::FakeUserDialogs dialogs;
        PluginModel earlier;
        writePreset("first.pge");
        earlier.theUiOpens();
        ASSERT_TRUE(databaseFile().existsAsFile());
    }
    const auto written = testing_support::rawBytes(databaseFile());
    constexpr int few = 20;
    for (int i = 0; i < few; ++i)
        writePreset("few " + juce::String(i) + ".pge");

    {
        testing_support::FakeUserDialogs dialogs;
        dialogs.quitAtProgressReport = 5;
        PluginModel model;
        model.theUiOpens();
        EXPECT_EQ(dialogs.backgroundJobs, 1);
        EXPECT_TRUE(dialogs.progressTitles.isEmpty());
        EXPECT_LT(model.tagBrowserDataModel->getDatabase()->files.size(), few) << "the scan stopped";
        EXPECT_FALSE(model.isRunningWindowOpeningJob());
        EXPECT_TRUE(testing_support::rawBytes(databaseFile()) == written) << "a stopped scan writes nothing";
    }

    for (int i = few; i <= PluginModel::mostPresetsTaggedUnseen; ++i)
        writePreset("many " + juce::String(i) + ".pge");
    testing_support::FakeUserDialogs dialogs;
    PluginModel model;
    model.theUiOpens();
    EXPECT_EQ(dialogs.backgroundJobs, 1);
    EXPECT_EQ(dialogs.progressTitles, juce::StringArray(ScanTask::getWindowTitle()));
    EXPECT_EQ(model.tagBrowserDataModel->getDatabase()->files.size(), PluginModel::mostPresetsTaggedUnseen + 2);
    EXPECT_TRUE(model.tagBrowserDataModel->getHasBeenScanned());
}

// The shared product folder holds the generator's first-start picture and example chords too: this
// flavour shows its own picture and offers no chords it could not show.
TEST(PluginModelWindowHooksVariantZero, theFirstStartShowsThePageSequencersPictureWithoutExampleChords)
{
    testing_support::FakeUserDialogs dialogs;
    testing_support::FakeFirstStartDialog firstStartDialog;
    PluginModel model;
    model.theUiOpens();
    ASSERT_TRUE(model.getExampleChordProgressionFile().existsAsFile());
    ASSERT_TRUE(LoadSave::dataDirectory().getChildFile(PluginModel::firstStartPictureFileName).existsAsFile());
    EXPECT_EQ(model.getFirstStartPictureFileName(), PluginModel::pageSequencerFirstStartPictureFileName);

    firstStartDialog.userAction = testing_support::FakeFirstStartDialog::pressExample;
    model.showFirstStartDialog();

    ASSERT_EQ(firstStartDialog.shown.size(), 1u);
    EXPECT_FALSE(firstStartDialog.shown[0].offerExample);
    EXPECT_FALSE(firstStartDialog.content->getExampleButton().isVisible());
    const auto expected = juce::ImageFileFormat::loadFrom(
        LoadSave::dataDirectory().getChildFile(PluginModel::pageSequencerFirstStartPictureFileName));
    const auto& shown = firstStartDialog.content->getPictureComponent().getImage();
    ASSERT_TRUE(expected.isValid());
    ASSERT_EQ(shown.getBounds(), expected.getBounds());
    for (int y = 0; y < shown.getHeight(); y += 7)
        for (int x = 0; x < shown.getWidth(); x += 7)
            ASSERT_EQ(shown.getPixelAt(x, y), expected.getPixelAt(x, y)) << x << ", " << y;
}
