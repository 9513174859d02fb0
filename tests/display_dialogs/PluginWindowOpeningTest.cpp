#include "support/PluginWindowOpening.h"
#include "app/HelpPages.h"
#include "app/PluginModel.h"
#include "support/WindowChecks.h"

// The generator product installs its factory content while the instance is built, so its first
// opening shows the first-start dialog without a progress panel: its own picture, with the example
// chords it can show. Its About box lies inside the window and names its own quick start.
TEST(PluginWindowOpening, theHostsCallReturnsAndTheFirstStartDialogShowsCentredInTheWindow)
{
    const auto seen = testing_support::openThePluginWindowAsAHost();

    EXPECT_FALSE(seen.loopRanInsideTheOpeningCall);
    EXPECT_TRUE(seen.everyIdleCallReturned);
    EXPECT_FALSE(seen.progressPanelShown);
    ASSERT_TRUE(seen.dialogWasModal) << "the first-start dialog shows once the window is on screen";
    EXPECT_TRUE(seen.editorBounds.contains(seen.dialogContentBounds)) << seen.dialogContentBounds.toString();
    EXPECT_NEAR(seen.dialogContentBounds.getCentreX(), seen.editorBounds.getCentreX(), 1);
    EXPECT_NEAR(seen.dialogContentBounds.getCentreY(), seen.editorBounds.getCentreY(), 1);
    EXPECT_TRUE(seen.dialogClosedByOk);
    EXPECT_EQ(seen.dialogButtons.joinIntoString("|"), "OK|Start with example chords");
    EXPECT_TRUE(testing_support::showsTheInstalledPicture(seen, PluginModel::firstStartPictureFileName));

    testing_support::expectAboutBoxInsideTheWindow(seen, "About v1.0.0");
}
