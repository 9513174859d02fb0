#include "app/HelpPages.h"
#include "app/PluginModel.h"
#include "subprojects/SubProjectFactory.h"
#include "support/PluginWindowOpening.h"
#include "support/WindowChecks.h"

// The chord-transforming sub-project's product welcomes the user inside the window, offering its
// own quick start (no first-start picture of the generator's), and its About box, opened from the
// top bar, lies inside the window.
TEST(PluginWindowOpeningZantiphon, theWelcomeAndTheAboutBoxShowInsideTheWindow)
{
    PluginModel::subProjectFactory = SubProjectFactory::create;
    const auto seen = testing_support::openThePluginWindowAsAHost();
    PluginModel::subProjectFactory = nullptr;

    EXPECT_FALSE(seen.loopRanInsideTheOpeningCall);
    EXPECT_TRUE(seen.everyIdleCallReturned);
    EXPECT_FALSE(seen.dialogWasModal) << "no first-start picture";
    EXPECT_EQ(seen.welcomeButtons.joinIntoString("|"), "Watch quickstart tutorial|Cancel");
    EXPECT_TRUE(seen.editorBounds.contains(seen.welcomeContentBounds)) << seen.welcomeContentBounds.toString();
    EXPECT_EQ(HelpPages::flavourQuickStart(), HelpPages::quickStart);

    testing_support::expectAboutBoxInsideTheWindow(seen, "About Zantiphon v1.0.0");
}
