/*
 * Tests the lifetime and notices of the shared settings helper. The static settingsHelper is made
 * by the first registerInstance, listenerCounter counts the registered listeners, and the
 * deregisterInstance that brings the count to zero deletes the helper.
 * updateSettingsInAllInstances posts an "updateSettingsInAllInstances" action message to the
 * registered listeners, and it arrives only when the message loop is pumped. These statics persist
 * between tests, so each test ends with every instance deregistered, and the first test starts by
 * asserting that state.
 */
#include "app/SettingsHelper.h"
#include "support/MessagePump.h"

#include <gtest/gtest.h>

namespace
{
    /** Stands in for a plug-in model: counts the settings notices it receives. */
    struct Instance : juce::ActionListener
    {
        // Keeps every message in arrival order, so a test can count the deliveries and read their
        // text.
        void actionListenerCallback(const juce::String& message) override { received.add(message); }
        juce::StringArray received;
    };
}

TEST(SettingsHelper, createdWithTheFirstInstanceAndDeletedWithTheLast)
{
    ASSERT_EQ(SettingsHelper::settingsHelper, nullptr);
    ASSERT_EQ(SettingsHelper::listenerCounter, 0);

    Instance first, second;
    SettingsHelper::registerInstance(&first);
    auto* helper = SettingsHelper::settingsHelper;
    ASSERT_NE(helper, nullptr);
    SettingsHelper::registerInstance(&second);
    EXPECT_EQ(SettingsHelper::settingsHelper, helper) << "the second instance reuses the helper";
    EXPECT_EQ(SettingsHelper::listenerCounter, 2);

    SettingsHelper::deregisterInstance(&first);
    EXPECT_EQ(SettingsHelper::settingsHelper, helper) << "closing one instance keeps it for the other";
    EXPECT_EQ(SettingsHelper::listenerCounter, 1);

    SettingsHelper::deregisterInstance(&second);
    EXPECT_EQ(SettingsHelper::settingsHelper, nullptr);
    EXPECT_EQ(SettingsHelper::listenerCounter, 0);

    // Leaving again without a helper changes nothing; a new first instance makes a new helper.
    SettingsHelper::deregisterInstance(&second);
    EXPECT_EQ(SettingsHelper::listenerCounter, 0);
    SettingsHelper::registerInstance(&first);
    EXPECT_NE(SettingsHelper::settingsHelper, nullptr);
    EXPECT_EQ(SettingsHelper::listenerCounter, 1);
    SettingsHelper::deregisterInstance(&first);
    EXPECT_EQ(SettingsHelper::settingsHelper, nullptr);
}

TEST(SettingsHelper, updateReachesEveryRegisteredInstanceAsynchronously)
{
    Instance first, second, unregistered;
    SettingsHelper::registerInstance(&first);
    SettingsHelper::registerInstance(&second);

    SettingsHelper::updateSettingsInAllInstances();
    EXPECT_TRUE(first.received.isEmpty()) << "posted, not delivered synchronously";
    // Waits until each registered instance has exactly one notice; the unregistered instance is
    // checked after this, so any stray delivery to it has already been pumped.
    ASSERT_TRUE(
        testing_support::pumpMessagesUntil([&] { return first.received.size() == 1 && second.received.size() == 1; }));
    EXPECT_EQ(first.received[0], "updateSettingsInAllInstances");
    EXPECT_EQ(second.received[0], "updateSettingsInAllInstances");
    EXPECT_TRUE(unregistered.received.isEmpty());

    SettingsHelper::deregisterInstance(&first);
    SettingsHelper::updateSettingsInAllInstances();
    ASSERT_TRUE(testing_support::pumpMessagesUntil([&] { return second.received.size() == 2; }));
    // Once second has its notice, the rest of the queue is drained, so a late delivery to first
    // would be counted before the check.
    testing_support::pumpPendingMessages();
    EXPECT_EQ(first.received.size(), 1) << "a closed instance hears nothing more";

    SettingsHelper::deregisterInstance(&second);
}

TEST(SettingsHelper, noticesPendingWhenTheLastInstanceLeavesAreDropped)
{
    {
        Instance only;
        // The update is posted and the last instance leaves before the loop runs, so the helper is
        // deleted with the notice still queued, and the instance is destroyed at the end of the
        // block.
        SettingsHelper::registerInstance(&only);
        SettingsHelper::updateSettingsInAllInstances();
        SettingsHelper::deregisterInstance(&only);
        EXPECT_EQ(SettingsHelper::settingsHelper, nullptr);
    }
    // The queued notice must neither reach the destroyed instance nor touch the deleted helper.
    testing_support::pumpPendingMessages();

    // Without any instance an update is a no-op.
    SettingsHelper::updateSettingsInAllInstances();
    testing_support::pumpPendingMessages();
    EXPECT_EQ(SettingsHelper::settingsHelper, nullptr);
}
