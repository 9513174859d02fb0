// The window's opening scans the preset tag database on a thread of its own, behind the window,
// while the user goes on on the message thread: saves a page into the presets folder (whose scan
// the running one makes), loads a preset and opens the browser. Built with ThreadSanitizer in CI.

#include "app/PluginModel.h"
#include "core/PageModel.h"
#include "persistence/LoadSave.h"
#include "persistence/TagBrowserDataModel.h"

#include "support/FakeFileDialogs.h"
#include "support/MessagePump.h"

#include <gtest/gtest.h>

TEST(OpeningScanThreads, theUnseenScanTagsPresetsWhileTheUserSavesAndLoadsThem)
{
    // Presets new to the database, few enough to be tagged unseen.
    constexpr int newPresets = 300;
    static_assert(newPresets < PluginModel::mostPresetsTaggedUnseen);
    const auto presets = LoadSave::presetsDirectory();
    testing_support::FakeFileDialogs fileDialogs;
    {
        PluginModel earlier;
        earlier.theUiOpens();
        const auto page = earlier.loadSave->getXmlForPageModel(earlier.getPage(0), 0, false)->toString();
        ASSERT_TRUE(presets.getChildFile("first.pge").replaceWithText(page));
        earlier.tagBrowserDataModel->scanBaseDirectoryNonThreaded(nullptr);
        ASSERT_TRUE(presets.getChildFile(TagBrowserDataModel::databaseFileName).existsAsFile());
        ASSERT_TRUE(presets.getChildFile("Pack").createDirectory());
        for (int i = 0; i < newPresets; ++i)
            ASSERT_TRUE(presets.getChildFile("Pack/Preset " + juce::String(i) + ".pge").replaceWithText(page));
    }

    PluginModel model;
    testing_support::MessageRecorder browserMessages(*model.tagBrowserDataModel);
    model.theUiOpens();
    ASSERT_TRUE(model.isRunningWindowOpeningJob());
    // The user goes on once the scan has begun on its thread (tagging the presets takes a while).
    ASSERT_TRUE(testing_support::pumpMessagesUntil(
        [&] { return model.tagBrowserDataModel->isScanning() || browserMessages.count("rescanPackageBrowser") == 1; }));

    model.savePage(model.getPage(0), 0);
    ASSERT_TRUE(fileDialogs.chooseFile(presets.getChildFile("Mine/Saved.pge")));
    model.loadPageFromFilename(model.getPage(1), presets.getChildFile("Pack/Preset 0.pge").getFullPathName());
    model.setMainScreenPage(1);
    EXPECT_LE(model.tagBrowserDataModel->getDatabase()->files.size(), newPresets + 2);

    ASSERT_TRUE(testing_support::pumpMessagesUntil([&] { return browserMessages.count("rescanPackageBrowser") == 1; }));
    const auto database = model.tagBrowserDataModel->getDatabase();
    EXPECT_EQ(database->files.size(), newPresets + 2);
    EXPECT_TRUE(database->files.contains("Mine/Saved.pge")) << "the save's scan, made by the running one";
    EXPECT_FALSE(database->files["Pack/Preset 7.pge"].tags.isEmpty());
    EXPECT_TRUE(model.tagBrowserDataModel->getHasBeenScanned());
    EXPECT_EQ(model.mainScreenPage, 1);
}
