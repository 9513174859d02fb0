// Product variant "0" installs the factory content only in the progress window, from an archive
// named without the product name: the folder tree and the help pages its help screen opens. It
// shares the product folder and its marker with the product's other flavours, so it unpacks the
// product's own content as well: the flavour that installs first leaves nothing missing.

#include "app/HelpPages.h"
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

TEST(VersionManagerVariantZero, theWindowInstallsTheProductsContentAndTheHelpPages)
{
    testing_support::FakeUserDialogs dialogs;
    VersionManager versionManager(VersionManager::getDefaultProductFolder());
    ASSERT_TRUE(versionManager.shouldWork(false));

    WorkerTask::runInProgressWindow(versionManager);

    EXPECT_EQ(dialogs.progressTitles, juce::StringArray("Larkmoor: Extracting new content..."));
    const auto& productFolder = versionManager.getProductFolder();
    for (auto* folder : {"data", "patterns", "presets", "presets_new", "settings", "themes", "help"})
        EXPECT_TRUE(productFolder.getChildFile(folder).isDirectory()) << folder;
    for (auto* page :
         {HelpPages::quickStart, HelpPages::pageSequencerQuickStart, HelpPages::sequences, HelpPages::manual})
        EXPECT_GT(HelpPages::page(page).getSize(), 0) << page;
    EXPECT_EQ(HelpPages::folder(), productFolder.getChildFile("help"));
    // Its own quick start, beside the generator's in the shared folder.
    EXPECT_EQ(HelpPages::flavourQuickStart(), HelpPages::pageSequencerQuickStart);
    EXPECT_TRUE(HelpPages::page(HelpPages::pageSequencerQuickStart).loadFileAsString().contains("page sequencer"));
    for (auto* content : {"data/sounds/Grand Piano.sf2", "data/chord progressions/4 bars Minor pop 01.cps",
                          "data/boardingInstructionsSequencer.png"})
        EXPECT_TRUE(productFolder.getChildFile(content).existsAsFile()) << content;
    EXPECT_TRUE(versionManager.getMarkerFile().existsAsFile());
    EXPECT_FALSE(versionManager.shouldWork(false));
}
