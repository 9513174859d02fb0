#include "plugin/StandalonePlayHead.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <limits>

TEST(StandalonePlayHead, PlaysStopsLoopsAndFollowsTheTempo)
{
    std::atomic<double> generatorBpm{0.0};
    StandalonePlayHead head([&generatorBpm] { return generatorBpm.load(); });
    head.setSampleRate(48000.0);

    auto position = head.getPosition();
    ASSERT_TRUE(position.hasValue());
    EXPECT_FALSE(position->getIsPlaying());
    EXPECT_DOUBLE_EQ(*position->getBpm(), 120.0) << "no tempo from the generator yet";
    EXPECT_EQ(position->getTimeSignature()->numerator, 4);

    head.advance(24000);
    EXPECT_DOUBLE_EQ(head.getPpqPosition(), 0.0) << "stopped: the position stands";

    head.play();
    head.advance(24000); // half a second at 120 bpm
    EXPECT_DOUBLE_EQ(head.getPpqPosition(), 1.0);
    EXPECT_TRUE(head.getPosition()->getIsPlaying());
    EXPECT_EQ(*head.getPosition()->getTimeInSamples(), 24000);

    generatorBpm = 90.0;
    EXPECT_DOUBLE_EQ(*head.getPosition()->getBpm(), 90.0);
    head.advance(32000); // one beat at 90 bpm
    EXPECT_DOUBLE_EQ(head.getPpqPosition(), 2.0);

    // The loop: four bars, then back to the start.
    head.advance(48000 * 10); // 15 beats at 90 bpm: 17 in all, wraps to 1
    EXPECT_NEAR(head.getPpqPosition(), 1.0, 1e-9);
    EXPECT_TRUE(head.getPosition()->getIsLooping());
    EXPECT_DOUBLE_EQ(head.getPosition()->getLoopPoints()->ppqEnd, 16.0) << "four bars of 4/4 without a progression";

    head.setLooping(false);
    head.advance(48000 * 12); // 18 beats: 19, past the loop's end
    EXPECT_NEAR(head.getPpqPosition(), 19.0, 1e-9);

    head.rewind();
    EXPECT_DOUBLE_EQ(*head.getPosition()->getPpqPosition(), 0.0) << "the next block starts at the top";
    head.advance(32000);
    EXPECT_NEAR(head.getPpqPosition(), 1.0, 1e-9);

    head.stop();
    EXPECT_FALSE(head.getPosition()->getIsPlaying());

    for (double unusable : {-5.0, std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity()})
    {
        generatorBpm = unusable;
        EXPECT_DOUBLE_EQ(*head.getPosition()->getBpm(), 120.0);
    }
}

TEST(StandalonePlayHead, theLoopCoversTheChordProgressionInItsTimeSignature)
{
    const struct
    {
        const char* name;
        double endInQuarters;
        int numerator, denominator;
        int bars;
        double loopQuarters;
    } cases[] = {
        {"four bars of 4/4", 16.0, 4, 4, 4, 16.0},
        {"eight bars of 4/4: bars 5 to 8 are heard", 32.0, 4, 4, 8, 32.0},
        {"a last chord ending inside bar 3", 9.5, 4, 4, 3, 12.0},
        {"a rounding overshoot starts no bar", 16.0000001, 4, 4, 4, 16.0},
        {"four bars of 3/4", 12.0, 3, 4, 4, 12.0},
        {"two bars of 6/8", 6.0, 6, 8, 2, 6.0},
        {"a short progression still loops one bar", 0.5, 3, 4, 1, 3.0},
        {"nothing loaded", 0.0, 4, 4, 4, 16.0},
        {"an unusable time signature", 8.0, 0, 4, 4, 16.0},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        const auto meter = StandalonePlayHead::meterOfProgression(c.endInQuarters, c.numerator, c.denominator);
        EXPECT_EQ(meter.bars, c.bars);
        EXPECT_DOUBLE_EQ(meter.loopQuarters(), c.loopQuarters);
    }
}

TEST(StandalonePlayHead, aThreeFourLoopWrapsAtTheEndOfItsLastBarAndReportsItsBars)
{
    StandalonePlayHead head;
    head.setSampleRate(48000.0);
    head.setMeter(StandalonePlayHead::meterOfProgression(12.0, 3, 4)); // four bars of 3/4
    head.play();

    head.advance(48000 * 5); // ten beats at 120 bpm: bar 4, beat 2
    auto position = head.getPosition();
    EXPECT_EQ(position->getTimeSignature()->numerator, 3);
    EXPECT_EQ(position->getTimeSignature()->denominator, 4);
    EXPECT_NEAR(*position->getPpqPosition(), 10.0, 1e-9);
    EXPECT_NEAR(*position->getPpqPositionOfLastBarStart(), 9.0, 1e-9);
    EXPECT_DOUBLE_EQ(position->getLoopPoints()->ppqEnd, 12.0);

    head.advance(48000); // two more beats: the loop ends after beat 12, not mid-bar at 16
    EXPECT_NEAR(head.getPpqPosition(), 0.0, 1e-9);
    head.advance(24000);
    EXPECT_NEAR(head.getPpqPosition(), 1.0, 1e-9);

    // A longer progression loaded while playing: the loop grows at once.
    head.setMeter(StandalonePlayHead::meterOfProgression(24.0, 3, 4));
    head.advance(48000 * 6); // twelve beats: 13, inside the eight bars
    EXPECT_NEAR(head.getPpqPosition(), 13.0, 1e-9);
    EXPECT_DOUBLE_EQ(head.getPosition()->getLoopPoints()->ppqEnd, 24.0);
}
