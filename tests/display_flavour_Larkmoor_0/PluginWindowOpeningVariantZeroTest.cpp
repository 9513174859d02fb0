#include "support/PluginWindowOpening.h"

// This flavour installs the product's content and scans its preset database when its window first
// opens: both run behind a panel inside the window while the host's calls return, and the
// first-start dialog that the installed picture brings follows inside the window.
TEST(PluginWindowOpeningVariantZero, theHostsCallReturnsAndTheJobsRunBehindAPanelInTheWindow)
{
    const auto seen = testing_support::openThePluginWindowAsAHost();

    EXPECT_FALSE(seen.loopRanInsideTheOpeningCall);
    EXPECT_TRUE(seen.everyIdleCallReturned);
    EXPECT_TRUE(seen.progressPanelShown);
    ASSERT_TRUE(seen.dialogWasModal) << "the first-start dialog follows the jobs, inside the window";
    EXPECT_TRUE(seen.editorBounds.contains(seen.dialogContentBounds)) << seen.dialogContentBounds.toString();
    EXPECT_TRUE(seen.dialogClosedByOk);
}
