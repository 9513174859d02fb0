/*
 * Drives the plugin model's page save and load flows in product variant 0 through fake user and
 * file dialogs. Saving a tagged page ends with the preset database scanned, listing the file and
 * its tag category. Loading a page whose versionCode is newer is refused with one notice that
 * gives the reason.
 */
#include "app/PluginModel.h"
#include "core/BuildFlavour.h"
#include "core/PageModel.h"
#include "core/PatternModel.h"
#include "persistence/LoadSave.h"
#include "persistence/TagBrowserDataModel.h"

#include "support/FakeFileDialogs.h"
#include "support/FakeUserDialogs.h"

#include <gtest/gtest.h>

// This program is linked for variant "0", a page-engine flavour with the preset browser.

TEST(PluginModelFileFlowsVariantZero, aSavedPageIsInThePresetDatabaseOnceItsUnseenScanHasEnded)
{
    ASSERT_EQ(BuildFlavour::productVariant(), "0");
    testing_support::FakeUserDialogs dialogs;
    testing_support::FakeFileDialogs fileDialogs;
    PluginModel model;
    auto& page = *model.getPage(0);
    page.setTags("Mood:Bright");
    // Checked before the save, so the scanned state seen afterwards must come from the save's own
    // scan.
    ASSERT_FALSE(model.tagBrowserDataModel->getHasBeenScanned());

    // savePage only starts the flow; it completes when the fake file dialog is answered on the
    // next line.
    model.savePage(&page, 0);
    ASSERT_TRUE(fileDialogs.chooseFile(LoadSave::presetsDirectory().getChildFile("Pack/Saved.pge")));

    // The fake windows run the job that shows nothing here and now.
    EXPECT_EQ(dialogs.backgroundJobs, 1) << "the scan runs off the message thread";
    EXPECT_TRUE(model.tagBrowserDataModel->getHasBeenScanned());
    const auto database = model.tagBrowserDataModel->getDatabase();
    ASSERT_TRUE(database->files.contains("Pack/Saved.pge"));
    EXPECT_TRUE(database->categories.contains("Mood"));
    // Pack/Saved.pge under the presets folder gives the preset name Pack/Saved: the relative path
    // without its extension.
    EXPECT_EQ(page.presetName, "Pack/Saved");
}

TEST(PluginModelFileFlowsVariantZero, aPageFileOfANewerVersionIsRefusedWithTheReason)
{
    testing_support::FakeUserDialogs dialogs;
    testing_support::FakeFileDialogs fileDialogs;
    PluginModel model;
    auto& page = *model.getPage(0);
    const auto file = LoadSave::presetsDirectory().getChildFile("Future.pge");
    ASSERT_TRUE(file.replaceWithText("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                                     "<page versionCode=\"9.0\" index=\"0\" tags=\"from the future\"/>"));

    model.loadPage(&page, -1);
    ASSERT_TRUE(fileDialogs.chooseFile(file));

    ASSERT_EQ(dialogs.notices.size(), 1u);
    EXPECT_EQ(dialogs.notices[0].title, "Attention");
    EXPECT_EQ(dialogs.notices[0].message, "Couldn't load file. Reason:\nThe file was saved with a newer version. "
                                          "Please do an update to be able to load the file.");
    // Empty tags show that nothing from the refused file reached the page.
    EXPECT_EQ(page.tags, "");
}
