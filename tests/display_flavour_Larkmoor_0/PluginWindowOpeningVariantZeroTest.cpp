#include "support/PluginWindowOpening.h"

// This flavour scans its preset database when its window first opens (its build carries no
// factory content, so no first-start picture follows): the scan runs behind a panel inside the
// window while the host's calls return.
TEST(PluginWindowOpeningVariantZero, theHostsCallReturnsAndTheScanRunsBehindAPanelInTheWindow)
{
    const auto seen = testing_support::openThePluginWindowAsAHost();

    EXPECT_FALSE(seen.loopRanInsideTheOpeningCall);
    EXPECT_TRUE(seen.everyIdleCallReturned);
    EXPECT_TRUE(seen.progressPanelShown);
    EXPECT_FALSE(seen.dialogWasModal);
}
