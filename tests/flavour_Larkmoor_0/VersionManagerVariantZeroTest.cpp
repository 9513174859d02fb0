// Product variant "0" installs the factory content only in the progress window, from an archive
// named without the product name.

#include "app/VersionManager.h"
#include "app/WorkerTask.h"
#include "support/FakeUserDialogs.h"

#include <gtest/gtest.h>

TEST(VersionManagerVariantZero, installsNothingDuringConstruction)
{
    EXPECT_EQ(VersionManager::getArchiveResourceName(), "factorydata_zip");

    VersionManager versionManager(VersionManager::getDefaultProductFolder());
    EXPECT_FALSE(versionManager.shouldWork(true));
    EXPECT_FALSE(versionManager.installDuringConstructionIfDue());
    EXPECT_FALSE(versionManager.getProductFolder().exists());
}

TEST(VersionManagerVariantZero, withoutItsArchiveTheWindowInstallsNothingAndStaysDue)
{
    testing_support::FakeUserDialogs dialogs;
    VersionManager versionManager(VersionManager::getDefaultProductFolder());
    // This build embeds only the archive of the product's own variant.
    EXPECT_FALSE(versionManager.shouldWork(false));

    WorkerTask::runInProgressWindow(versionManager);

    EXPECT_EQ(dialogs.progressTitles, juce::StringArray("Larkmoor: Extracting new content..."));
    EXPECT_TRUE(versionManager.copyFiles(nullptr).failed());
    EXPECT_FALSE(versionManager.getMarkerFile().exists());
}
