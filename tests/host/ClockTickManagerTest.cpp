/*
 * Tests the tick clock by driving it through a fake host transport and checking what two recording
 * subscribers and a recording synth receive. Each test builds a fresh clock, transport and
 * subscribers, starts or jumps the transport, plays a number of samples in blocks of given sizes,
 * then compares the recorded ticks (tick number, running counter, sample position, playing flag,
 * restarts) with values derived from the sample rate, the tempo and 96 ticks per quarter.
 */
#include "HostFixtures.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
    // Bundles the synth, clock, transport and two subscribers; the members are declared so that
    // the synth exists before the clock takes its address and the clock before the transport takes
    // a reference to it.
    struct Rig
    {
        explicit Rig(double sampleRate, bool reaper = false, double bpm = 120.0)
            : clock(&synth, reaper), transport(clock, sampleRate, bpm)
        {
            // Both subscribers are registered with the clock and also handed to the transport, so
            // every test can check that the two see the same ticks.
            clock.addClockTickSubscriber(&first);
            clock.addClockTickSubscriber(&second);
            transport.subscribers = {&first, &second};
        }
        RecordingSynth synth;
        ClockTickManager clock;
        FakeTransport transport;
        RecordingSubscriber first;
        RecordingSubscriber second;
    };

    // Keeps only the sample positions, so tick lists from different subscribers or block sizes can
    // be compared as plain vectors.
    std::vector<juce::int64> samplesOf(const std::vector<SeenTick>& ticks)
    {
        std::vector<juce::int64> samples;
        for (const auto& t : ticks)
            samples.push_back(t.sample);
        return samples;
    }
}

TEST(ClockTickManager, TicksFallOnTheSameSamplesForEveryBlockSizeAndSampleRate)
{
    struct Case
    {
        double sampleRate;
        std::vector<juce::int64> firstTicks;
    };
    // Expected samples follow from the sample rate times 60 over 120 bpm over 96 ticks per
    // quarter: 229.6875 per tick at 44.1 kHz, so tick 4 falls at 918.75, about 919; exactly 250 at
    // 48 kHz and 500 at 96 kHz.
    const Case cases[] = {
        {44100.0, {0, 230, 460, 690, 919}},
        {48000.0, {0, 250, 500, 750, 1000}},
        {96000.0, {0, 500, 1000, 1500, 2000}},
    };
    // Block sizes from 1 to 1000 and a random mix must all yield the same tick samples, so a tick
    // must not land on a block boundary only because of how the host splits the audio.
    const std::vector<std::pair<std::string, std::vector<int>>> blockings = {
        {"1", {1}}, {"64", {64}}, {"512", {512}}, {"1000", {1000}}, {"random mix", randomBlockSizes()}};

    for (const auto& c : cases)
    {
        std::vector<juce::int64> reference;
        for (const auto& [name, sizes] : blockings)
        {
            SCOPED_TRACE(std::to_string((int) c.sampleRate) + " Hz, blocks " + name);
            Rig rig(c.sampleRate);
            rig.transport.start(0.0);
            // Two seconds at 120 bpm are four quarters, which gives the 4 × 96 = 384 ticks
            // asserted next.
            rig.transport.play((juce::int64)(c.sampleRate * 2), sizes); // four beats

            const auto& ticks = rig.first.ticks;
            ASSERT_EQ(ticks.size(), 4u * 96u);
            for (size_t k = 0; k < c.firstTicks.size(); ++k)
                EXPECT_NEAR((double) ticks[k].sample, (double) c.firstTicks[k], 1.0) << "tick " << k;
            for (size_t k = 0; k < ticks.size(); ++k)
            {
                ASSERT_EQ(ticks[k].tick, (juce::int64) k);
                ASSERT_EQ(ticks[k].counter, (juce::int64) k);
                ASSERT_TRUE(ticks[k].playing);
            }
            EXPECT_EQ(samplesOf(rig.second.ticks), samplesOf(ticks)) << "every subscriber sees every tick";

            const auto samples = samplesOf(ticks);
            // The first blocking sets the reference, and each later blocking of the same rate must
            // match it within one sample.
            if (reference.empty())
                reference = samples;
            for (size_t k = 0; k < samples.size(); ++k)
                ASSERT_NEAR((double) samples[k], (double) reference[k], 1.0) << "tick " << k;
        }
    }
}

TEST(ClockTickManager, StartPositionsAnchorTheFirstDeliveredTick)
{
    struct Case
    {
        const char* name;
        double start;
        bool reaper;
        double expectedStartPpq;
        bool expectedMidBeat;
        juce::int64 firstTickLow, firstTickHigh; // the first delivered tick lies in this range
        double firstTickSample;                  // where it is delivered (44.1 kHz, 120 bpm)
        int restarts;                            // negative first ticks lie below the "no tick yet" mark of -1
    };
    const double oneTick = 1.0 / 96.0;
    // For the cases off a beat, the clock anchors one tick past the next whole quarter: from 2.5
    // the half quarter to beat 3 takes 11025 samples at 120 bpm, and from the pre-roll at -1 the
    // whole quarter to 0 takes 22050. The Reaper case instead delivers a negative first tick and
    // one restart.
    const Case cases[] = {
        {"on beat 4", 4.0, false, 4.0, false, 0, 0, 0.0, 0},
        {"between beats", 2.5, false, 3.0 + oneTick, true, 0, 0, 11025.0 + 1.0, 0},
        {"between beats in Reaper", 1.25, true, 2.0 + oneTick, false, -73, -72, 0.0, 1},
        {"pre-roll", -1.0, false, oneTick, true, 0, 0, 22050.0 + 1.0, 0},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        Rig rig(44100.0, c.reaper);
        rig.transport.start(c.start);
        rig.transport.play(44100, 64);

        EXPECT_NEAR(rig.clock.getStartPpq(), c.expectedStartPpq, 1e-12);
        EXPECT_EQ(rig.clock.hasStartedMidBeat(), c.expectedMidBeat);
        const auto& ticks = rig.first.ticks;
        ASSERT_FALSE(ticks.empty());
        EXPECT_GE(ticks[0].tick, c.firstTickLow);
        EXPECT_LE(ticks[0].tick, c.firstTickHigh);
        EXPECT_EQ(ticks[0].counter, 0);
        EXPECT_NEAR((double) ticks[0].sample, c.firstTickSample, 1.0);
        for (size_t k = 1; k < ticks.size(); ++k)
        {
            ASSERT_EQ(ticks[k].tick, ticks[k - 1].tick + 1) << "no tick skipped or repeated";
            ASSERT_EQ(ticks[k].counter, (juce::int64) k);
        }
        EXPECT_EQ(rig.first.restarts, c.restarts);
    }
}

TEST(ClockTickManager, JumpsWhilePlaying)
{
    struct Case
    {
        const char* name;
        double playQuarters; // played from 0 before the jump
        double jumpTo;
        bool reanchored;        // counted as a restart, anchored at the host position
        bool subscriberRestart; // the tick went backwards
        juce::int64 tickAfterJump;
    };
    const Case cases[] = {
        // A host loop from quarter 8 back to 0.
        {"loop back to the start", 8.0, 0.0, true, true, 0},
        // The last tick is about 1.04 quarters in: the host at 0.52 lies just over half a beat
        // before it (whole-quarter arithmetic would see 0.5 and miss the jump).
        {"just over half a beat back", 100.5 / 96.0, 0.52, true, true, 0},
        // Not re-anchored: the ticks follow the host from the old anchor, backwards.
        {"just under half a beat back", 100.5 / 96.0, 0.56, false, true, 53},
        // Intermediate ticks are not delivered.
        {"two beats forward", 2.0, 4.0, false, false, 4 * 96},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        Rig rig(44100.0);
        rig.transport.start(0.0);
        // The quarters to play are converted at 22050 samples per quarter and fed one sample per
        // block; the case 100.5 / 96 thus stops about 1.047 quarters in.
        rig.transport.play((juce::int64) std::llround(c.playQuarters * 22050.0), 1);
        const size_t before = rig.first.ticks.size();
        const auto lastCounter = rig.first.ticks.back().counter;

        rig.transport.jumpTo(c.jumpTo);
        // One 64-sample block after the jump is enough to deliver the first tick from the new
        // position.
        rig.transport.play(64, 64);

        ASSERT_GT(rig.first.ticks.size(), before);
        const auto& next = rig.first.ticks[before];
        EXPECT_EQ(rig.first.restarts, c.subscriberRestart ? 1 : 0);
        EXPECT_EQ(rig.second.restarts, c.subscriberRestart ? 1 : 0);
        EXPECT_EQ(next.afterRestart, c.subscriberRestart) << "the restart comes right before the next tick";
        // A subscriber can see a restart when ticks go backwards (the 0.56 case) without the clock
        // re-anchoring and counting a restart; from 0.56 the tick is 0.56 × 96 = 53.76, so tick
        // 53.
        EXPECT_EQ(rig.clock.getRestartCount(), c.reanchored ? 1 : 0);
        EXPECT_EQ(next.tick, c.tickAfterJump);
        // Across every kind of jump the counter keeps running from the last delivered value,
        // unlike the tick number.
        EXPECT_EQ(next.counter, lastCounter + 1) << "the tick counter keeps counting";
        if (c.reanchored)
        {
            EXPECT_DOUBLE_EQ(rig.clock.getStartPpq(), c.jumpTo) << "re-anchored at the host position itself";
        }
    }
}

TEST(ClockTickManager, PositionsRoundedByTheHostNeitherRestartNorRepeatTicks)
{
    // Ardour reports the position truncated to 1/1920 quarter: a block can then start a little
    // before the tick the previous block already reached, by less than one tick. Started away from
    // 0, that once delivered the tick again after a restart, so the player went back to the start
    // of its file one bar in.
    struct Case
    {
        double sampleRate;
        double start;
        std::vector<int> blockSizes;
    };
    const Case cases[] = {
        {48000.0, 4.0, {512}}, {48000.0, 2.0, {512}},  {48000.0, 7.0, {256}},
        {44100.0, 4.0, {512}}, {48000.0, 4.0, {1000}}, {48000.0, 4.0, randomBlockSizes()},
        {96000.0, 6.0, {64}},  {48000.0, 2.6, {512}},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::to_string((int) c.sampleRate) + " Hz from quarter " + std::to_string(c.start) +
                     ", first block " + std::to_string(c.blockSizes[0]));
        Rig rig(c.sampleRate);
        // Makes the fake transport report positions truncated to 1/1920 quarter, so a block can
        // start slightly before the tick the previous block reached.
        rig.transport.reportedPpqPerQuarter = 1920.0;
        rig.transport.start(c.start);
        rig.transport.play((juce::int64)(c.sampleRate * 8), c.blockSizes); // sixteen quarters

        EXPECT_EQ(rig.first.restarts, 0);
        const auto& ticks = rig.first.ticks;
        // Eight seconds are sixteen quarters; only fifteen quarters of ticks are required because
        // starting off zero can shift where delivery begins.
        ASSERT_GE(ticks.size(), 15u * 96u);
        for (size_t k = 1; k < ticks.size(); ++k)
            ASSERT_EQ(ticks[k].tick, ticks[k - 1].tick + 1) << "tick " << k << " neither repeated nor skipped";
    }
}

TEST(ClockTickManager, StoppedTransportTicksFreelyAtTheTempo)
{
    for (double bpm : {120.0, 90.0})
    {
        Rig rig(44100.0, false, bpm);
        rig.transport.play(44100 * 3, randomBlockSizes(3));
        // At 120 bpm this is 229.6875 samples per tick, and at 90 bpm 306.25.
        const double samplesPerTick = 44100.0 * 60.0 / bpm / 96.0;
        EXPECT_DOUBLE_EQ(rig.clock.getSamplesPerTick(), samplesPerTick);

        const auto& ticks = rig.first.ticks;
        // Three seconds at 44.1 kHz are 132300 samples, giving 576 ticks at 120 bpm and 432 at 90.
        ASSERT_EQ((double) ticks.size(), std::ceil(44100.0 * 3 / samplesPerTick));
        for (size_t k = 0; k < ticks.size(); ++k)
        {
            ASSERT_FALSE(ticks[k].playing);
            ASSERT_EQ(ticks[k].tick, (juce::int64) k);
            // Each sample is the floor of the exact product, e.g. tick 3 at 120 bpm falls at
            // 689.0625, i.e. 689, so the fractional part must be kept and not dropped per tick.
            ASSERT_EQ(ticks[k].sample, (juce::int64) std::floor(k * samplesPerTick)) << "fractions accumulate";
        }
    }
}

TEST(ClockTickManager, StartAfterStopAndStopAgain)
{
    Rig rig(44100.0);
    // One second stopped at 120 bpm is 44100 / 229.6875 = 192 free ticks, so more than 150 are
    // expected.
    rig.transport.play(44100, 512); // stopped: free-running ticks up to about 192
    const auto freeTicks = rig.first.ticks.size();
    ASSERT_GT(freeTicks, 150u);

    rig.transport.start(0.0);
    rig.transport.play(22050, 512);
    ASSERT_GT(rig.first.ticks.size(), freeTicks);
    const auto& firstPlayed = rig.first.ticks[freeTicks];
    EXPECT_TRUE(firstPlayed.playing);
    // The free-running tick count is far ahead of the host's quarter 0, so playback re-anchors and
    // restarts numbering at 0.
    EXPECT_EQ(firstPlayed.tick, 0) << "the host lies far before the free-running tick: re-anchored";
    EXPECT_EQ(firstPlayed.counter, 0) << "a start resets the tick counter";
    EXPECT_EQ(rig.clock.getRestartCount(), 0) << "a jump found at the start is no restart";

    rig.transport.stop();
    const auto playedTicks = rig.first.ticks.size();
    rig.transport.play(2048, 512);
    ASSERT_GT(rig.first.ticks.size(), playedTicks);
    EXPECT_FALSE(rig.first.ticks[playedTicks].playing);
    // Stopping keeps the counter running, unlike a start, which resets it.
    EXPECT_EQ(rig.first.ticks[playedTicks].counter, rig.first.ticks[playedTicks - 1].counter + 1);
    EXPECT_FALSE(rig.clock.hasStartedMidBeat());
}

TEST(ClockTickManager, IncomingMidiKeepsEverythingButNotesAndIsEmptied)
{
    Rig rig(44100.0);
    auto& in = rig.transport.input;
    in.addEvent(juce::MidiMessage::controllerEvent(1, 7, 100), 17);
    in.addEvent(juce::MidiMessage::noteOn(1, 60, (juce::uint8) 90), 18);
    in.addEvent(juce::MidiMessage::noteOff(1, 60), 19);
    in.addEvent(juce::MidiMessage::noteOn(2, 61, (juce::uint8) 0), 20);
    in.addEvent(juce::MidiMessage::pitchWheel(3, 9000), 21);
    in.addEvent(juce::MidiMessage::programChange(4, 5), 22);

    juce::MidiBuffer incoming(in);
    juce::AudioBuffer<float> audio(2, 64);
    const auto& out = rig.clock.processBlock(64, incoming, audio);

    std::vector<std::pair<int, juce::uint8>> kept;
    for (const auto metadata : out)
        kept.push_back({metadata.samplePosition, metadata.data[0]});
    // Only the controller, pitch wheel and program change survive, identified by their status
    // bytes with channel 1, 3 and 4; the note-on, the note-off and the velocity-0 note-on are all
    // removed.
    const std::vector<std::pair<int, juce::uint8>> expected = {{17, 0xb0}, {21, 0xe2}, {22, 0xc3}};
    EXPECT_EQ(kept, expected);
    // The clock consumes the incoming buffer, so the same events are not passed on a second time.
    EXPECT_TRUE(incoming.isEmpty());
}

TEST(ClockTickManager, EmptyBlockMakesNoTickButTheSynthStillRenders)
{
    Rig rig(44100.0);
    juce::MidiBuffer incoming;
    juce::AudioBuffer<float> audio(2, 128);
    rig.clock.updateFromHost({});
    // A block of zero samples produces no tick, yet the synth still renders the whole 128-sample
    // audio buffer.
    rig.clock.processBlock(0, incoming, audio);
    EXPECT_TRUE(rig.first.ticks.empty());
    ASSERT_EQ(rig.synth.renders.size(), 1u);
    EXPECT_EQ(rig.synth.renders[0], 128);
}

TEST(ClockTickManager, MissingOrUnusableHostTimingFallsBackTo120)
{
    Rig rig(48000.0);
    rig.clock.updateFromHost({});
    EXPECT_DOUBLE_EQ(rig.clock.getBpm(), 120.0);
    EXPECT_FALSE(rig.clock.getPositionInfo().getIsPlaying());
    ASSERT_TRUE(rig.clock.getPositionInfo().getTimeSignature().hasValue());
    EXPECT_EQ(rig.clock.getPositionInfo().getTimeSignature()->numerator, 4);

    // Zero, negative, NaN and infinite tempos are each replaced by 120 bpm, which at 48 kHz gives
    // exactly 250 samples per tick.
    for (double bpm : {0.0, -10.0, std::nan(""), HUGE_VAL})
    {
        juce::AudioPlayHead::PositionInfo info;
        info.setBpm(bpm);
        info.setIsPlaying(true);
        info.setPpqPosition(std::nan(""));
        rig.clock.updateFromHost(info);
        EXPECT_DOUBLE_EQ(rig.clock.getBpm(), 120.0) << bpm;
        EXPECT_DOUBLE_EQ(rig.clock.getSamplesPerTick(), 250.0);
        EXPECT_GE(rig.clock.getStartPpq(), 0.0) << "a position that is no number counts as 0";
    }
}

TEST(ClockTickManager, TicksMessagesGoToTheOutputAndToTheSynthAtTheTickSample)
{
    struct Emitter : ClockTickSubscriber
    {
        void newTickHasHappened(juce::int64 tick, juce::int64, bool, juce::MidiBuffer*, double, int,
                                TickMessages& messages) override
        {
            // Only tick 2 emits a note; at 44.1 kHz and 120 bpm that tick lies at 459.375 samples,
            // delivered at 460.
            if (tick == 2)
                messages.add(juce::MidiMessage::noteOn(1, 64, (juce::uint8) 100));
        }
        void loopRestartHasHappened() override {}
    } emitter;

    RecordingSynth synth;
    ClockTickManager clock(&synth, false);
    clock.addClockTickSubscriber(&emitter);
    // The same subscriber is added twice to check that the clock does not call it twice per tick.
    clock.addClockTickSubscriber(&emitter);
    FakeTransport transport(clock, 44100.0);
    transport.start(0.0);
    transport.play(512, 512);

    ASSERT_EQ(transport.output.size(), 1u) << "a subscriber listed twice is called once";
    EXPECT_EQ(transport.output[0].sample, 460);
    EXPECT_TRUE(transport.output[0].message.isNoteOn());
    ASSERT_EQ(synth.notes.size(), 1u);
    EXPECT_EQ(synth.notes[0].position, 460) << "the synth gets the tick's own sample";
    // The note reaches the synth directly at the tick's sample position rather than through its
    // queue of time-stamped messages.
    EXPECT_TRUE(synth.queued.empty()) << "nothing goes through the time-stamped queue";
}
