// Product variant "0" (the flavour with the main screen) brings its preset database up to date
// when its window first opens, and shows its own first-start dialog.

#include "app/PluginModel.h"
#include "app/ScanTask.h"
#include "app/WorkerTask.h"
#include "persistence/LoadSave.h"
#include "support/FakeFirstStartDialog.h"
#include "support/FakeUserDialogs.h"
#include "support/MessagePump.h"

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
