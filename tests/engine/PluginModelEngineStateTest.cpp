/*
 * Checks that a newly built PluginModel starts with its default timing, every tick and position
 * marker at -1, an empty host position, no sequencers, 101-slot note containers, offline rendering
 * off and no engine random source.
 */
#include "app/PluginModel.h"

#include <gtest/gtest.h>

TEST(PluginModelEngineState, startsWithTheDefaultTimingAndNoTick)
{
    PluginModel model;
    // 229.6875 samples per tick times 96 ticks per quarter gives 22050 samples per quarter, which
    // matches the quartersPerSample value checked next.
    EXPECT_DOUBLE_EQ(model.samplesPerTick, 229.6875);
    EXPECT_DOUBLE_EQ(model.quartersPerSample, 1.0 / 22050.0);
    EXPECT_EQ(model.ticksPerQuarter, 96);
    EXPECT_EQ(model.tickCounter, -1);
    EXPECT_EQ(model.startPosition, -1.0);
    EXPECT_EQ(model.ticksSinceNoteOn, -1);
    EXPECT_FALSE(model.hostPosition.isPlaying);
    EXPECT_EQ(model.hostPosition.bpm, 0.0);
    EXPECT_EQ(model.hostPosition.timeSigNumerator, 0);
    EXPECT_DOUBLE_EQ(model.constructionTime - model.lastInputTime, 2000.0);
    EXPECT_TRUE(model.sequencers.isEmpty());
    EXPECT_EQ(model.heldInputNotes.getNumSlots(), 101);
    EXPECT_EQ(model.playingNotes.getNumSlots(), 101);
    EXPECT_EQ(model.deferredNoteOns.getNumSlots(), 101);
    EXPECT_FALSE(model.offlineRender.load());
    EXPECT_EQ(model.engineRandomSource, nullptr);
}
