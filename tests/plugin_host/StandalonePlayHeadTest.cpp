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
    EXPECT_DOUBLE_EQ(head.getPosition()->getLoopPoints()->ppqEnd, StandalonePlayHead::loopLengthQuarters);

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
