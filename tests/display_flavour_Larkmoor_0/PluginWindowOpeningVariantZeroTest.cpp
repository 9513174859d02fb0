#include "app/HelpPages.h"
#include "app/PluginModel.h"
#include "support/PluginWindowOpening.h"
#include "support/WindowChecks.h"

// This flavour installs the product's content and scans its preset database when its window first
// opens: both run behind a panel inside the window while the host's calls return, and the
// first-start dialog that the installed picture brings follows inside the window: the page
// sequencer's own picture, and no example chords, which it could not show, although the shared
// product folder holds them. The top bar then offers the SoundFonts the opening installed through
// its "..." button, as after a restart. Its About box lies inside the window, below the top bar it
// is opened from.
TEST(PluginWindowOpeningVariantZero, theHostsCallReturnsAndTheJobsRunBehindAPanelInTheWindow)
{
    const auto seen = testing_support::openThePluginWindowAsAHost();

    EXPECT_FALSE(seen.loopRanInsideTheOpeningCall);
    EXPECT_TRUE(seen.everyIdleCallReturned);
    EXPECT_TRUE(seen.progressPanelShown);
    ASSERT_TRUE(seen.dialogWasModal) << "the first-start dialog follows the jobs, inside the window";
    EXPECT_TRUE(seen.editorBounds.contains(seen.dialogContentBounds)) << seen.dialogContentBounds.toString();
    EXPECT_TRUE(seen.dialogClosedByOk);
    EXPECT_EQ(seen.dialogButtons.joinIntoString("|"), "OK");
    EXPECT_TRUE(seen.dataFolderPictures.count(PluginModel::firstStartPictureFileName) == 1)
        << "the generator's picture is there too";
    EXPECT_TRUE(testing_support::showsTheInstalledPicture(seen, PluginModel::pageSequencerFirstStartPictureFileName));
    EXPECT_FALSE(seen.soundFontNames.isEmpty()) << "the first opening installs the factory SoundFonts";
    EXPECT_TRUE(seen.soundFontMenuShown);

    testing_support::expectAboutBoxInsideTheWindow(seen, "About Larkmoor v1.0.0");
}
