/*
 * Checks PairedRandomBytes, which hands the byte drawn at a step's pre-step visit to the same
 * step's on-time visit. Bytes are keyed by pattern, step and seed, and the on-time draw takes the
 * stored byte out. ScriptedRandomSource returns the queued 32-bit values and counts its draws, and
 * each expected byte is the top byte of the value it returned.
 */
#include "engine/PairedRandomBytes.h"
#include "ScriptedRandomSource.h"

#include <gtest/gtest.h>

TEST(PairedRandomBytes, onTimeVisitTakesThePreStepByteOnce)
{
    ScriptedRandomSource random;
    // The top bytes 0x11, 0x22 and 0x33 are what the draws below should return.
    random.then(0x11000000).then(0x22000000).then(0x33000000);
    PairedRandomBytes bytes;

    EXPECT_EQ(bytes.drawAtPreStep(7, 4, 424242, random), 0x11);
    EXPECT_EQ(bytes.size(), 1);
    EXPECT_EQ(bytes.drawAtOnTime(7, 4, 424242, random), 0x11);
    EXPECT_EQ(bytes.size(), 0);
    // Without a waiting byte the on-time visit draws afresh and keeps nothing.
    EXPECT_EQ(bytes.drawAtOnTime(7, 4, 424242, random), 0x22);
    EXPECT_EQ(bytes.size(), 0);
    // Only the pre-step draw and the second on-time draw reached the source; the first on-time
    // visit used the stored byte.
    EXPECT_EQ(random.draws, 2);
}

TEST(PairedRandomBytes, patternsStepsAndSeedsKeepTheirOwnBytes)
{
    ScriptedRandomSource random;
    for (juce::uint32 b = 1; b <= 4; ++b)
        random.then(b << 24);
    PairedRandomBytes bytes;
    bytes.drawAtPreStep(1, 8, 424242, random);
    bytes.drawAtPreStep(2, 8, 424242, random);
    bytes.drawAtPreStep(1, 9, 424242, random);
    bytes.drawAtPreStep(1, 8, 171717, random);

    // The bytes are taken in a different order than they were drawn. Each key returns its own
    // byte, and no new draw is made.
    EXPECT_EQ(bytes.drawAtOnTime(2, 8, 424242, random), 2);
    EXPECT_EQ(bytes.drawAtOnTime(1, 8, 171717, random), 4);
    EXPECT_EQ(bytes.drawAtOnTime(1, 8, 424242, random), 1);
    EXPECT_EQ(bytes.drawAtOnTime(1, 9, 424242, random), 3);
    EXPECT_EQ(random.draws, 4);
}

TEST(PairedRandomBytes, staysBoundedWhenOnTimeVisitsNeverCome)
{
    ScriptedRandomSource random;
    PairedRandomBytes bytes;
    // Ten times capacity distinct keys are drawn and never collected, yet the store stays at
    // capacity.
    for (int step = 0; step < 10 * PairedRandomBytes::capacity; ++step)
        bytes.drawAtPreStep(1, step, 424242, random);
    EXPECT_EQ(bytes.size(), PairedRandomBytes::capacity);

    // A second pre-step draw for the same key replaces the stale byte.
    random.then(0x7F000000);
    const int last = 10 * PairedRandomBytes::capacity - 1;
    bytes.drawAtPreStep(1, last, 424242, random);
    EXPECT_EQ(bytes.size(), PairedRandomBytes::capacity);
    // The on-time visit gets the newer byte 0x7F, and the size did not grow.
    EXPECT_EQ(bytes.drawAtOnTime(1, last, 424242, random), 0x7F);
}
