#include "app/PluginModel.h"
#include "subprojects/SubProjectFactory.h"
#include "support/PluginWindowOpening.h"
#include "support/WindowChecks.h"

// The rhythm sub-project's product brings no first-start picture: its first opening shows no
// dialog, and its About box, opened from the top bar, lies inside the window.
TEST(PluginWindowOpeningVrenn, noFirstStartDialogAndTheAboutBoxInsideTheWindow)
{
    PluginModel::subProjectFactory = SubProjectFactory::create;
    const auto seen = testing_support::openThePluginWindowAsAHost();
    PluginModel::subProjectFactory = nullptr;

    EXPECT_FALSE(seen.loopRanInsideTheOpeningCall);
    EXPECT_TRUE(seen.everyIdleCallReturned);
    EXPECT_FALSE(seen.dialogWasModal);
    EXPECT_TRUE(seen.dialogButtons.isEmpty());
    EXPECT_TRUE(seen.welcomeButtons.isEmpty());

    testing_support::expectAboutBoxInsideTheWindow(seen, "About Vrenn v1.0.0");
}
