#include "plugin/StandalonePlayHead.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <limits>

namespace
{
    /** A block that starts the transport (at the top) and stands still there. */
    void startBlock(StandalonePlayHead& head)
    {
        const auto position = head.getPosition();
        EXPECT_FALSE(position->getIsPlaying());
        EXPECT_DOUBLE_EQ(*position->getPpqPosition(), 0.0);
        head.advance(24000);
    }
}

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
    startBlock(head);    // playing starts at the top: one block stands still there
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
    auto restarted = head.getPosition();
    EXPECT_DOUBLE_EQ(*restarted->getPpqPosition(), 0.0) << "the next block starts at the top";
    EXPECT_FALSE(restarted->getIsPlaying()) << "playing, it starts over: one block stands still";
    head.advance(32000);
    EXPECT_DOUBLE_EQ(head.getPpqPosition(), 0.0);
    EXPECT_TRUE(head.getPosition()->getIsPlaying());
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
    startBlock(head);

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

    // A longer progression loaded while playing: the next block stands still at the top, then
    // the eight bars play from the first.
    head.setMeter(StandalonePlayHead::meterOfProgression(24.0, 3, 4));
    EXPECT_FALSE(head.getPosition()->getIsPlaying());
    EXPECT_DOUBLE_EQ(head.getPosition()->getLoopPoints()->ppqEnd, 24.0);
    head.advance(24000);
    head.advance(48000 * 6); // twelve beats: 12, inside the eight bars
    EXPECT_NEAR(head.getPpqPosition(), 12.0, 1e-9);
}

// The loop is the one that is heard (the generator's player's) whenever there is one, and a new
// loop length starts the transport over at the top only while it plays.
TEST(StandalonePlayHead, theLoopFollowsTheLoopSourceAndANewLengthStartsOver)
{
    std::atomic<double> heardLoop{0.0};
    StandalonePlayHead head({}, [&heardLoop] { return heardLoop.load(); });
    head.setSampleRate(48000.0);
    head.setMeter(StandalonePlayHead::meterOfProgression(12.0, 3, 4));

    EXPECT_DOUBLE_EQ(head.getPosition()->getLoopPoints()->ppqEnd, 12.0) << "no file heard: the meter's bars";
    heardLoop = 32.0;
    EXPECT_DOUBLE_EQ(head.getPosition()->getLoopPoints()->ppqEnd, 32.0);
    EXPECT_FALSE(head.getPosition()->getIsPlaying());

    head.play();
    startBlock(head);
    head.advance(48000 * 10); // twenty beats
    EXPECT_NEAR(head.getPpqPosition(), 20.0, 1e-9);
    heardLoop = 32.0; // the same length again (another patch): the transport goes on
    EXPECT_TRUE(head.getPosition()->getIsPlaying());
    head.advance(48000 * 7); // fourteen more: 34 wraps to 2
    EXPECT_NEAR(head.getPpqPosition(), 2.0, 1e-9);

    heardLoop = 16.0;
    auto position = head.getPosition();
    EXPECT_FALSE(position->getIsPlaying());
    EXPECT_DOUBLE_EQ(*position->getPpqPosition(), 0.0);
    EXPECT_DOUBLE_EQ(position->getLoopPoints()->ppqEnd, 16.0);
    head.advance(24000);
    EXPECT_DOUBLE_EQ(head.getPpqPosition(), 0.0);
    EXPECT_TRUE(head.getPosition()->getIsPlaying());
    head.advance(48000 * 8); // sixteen beats: the end of the new loop, back at the top
    EXPECT_NEAR(head.getPpqPosition(), 0.0, 1e-9);

    for (double unusable : {-1.0, std::numeric_limits<double>::quiet_NaN()})
    {
        heardLoop = unusable;
        EXPECT_DOUBLE_EQ(head.getPosition()->getLoopPoints()->ppqEnd, 12.0) << "the meter's bars";
        head.advance(24000);
    }
}
