#include "support/PluginWindowOpening.h"

// The generator product installs its factory content while the instance is built, so its first
// opening shows the first-start dialog without a progress panel.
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
}
