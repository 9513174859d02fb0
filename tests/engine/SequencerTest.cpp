/*
 * Exercises the sequencer through the shared fixture: step timing under swing and note lengths,
 * and group repeats. It also covers chord waiting while the host is stopped, weighted,
 * deterministic and start-here pattern choice, how child patterns form a group, and lit steps.
 * Each test writes patterns as '|'-separated steps, starts with a chord and runs an inclusive tick
 * range. It then inspects the played events, the scripted random draws or the sequencer's getters.
 * Ticks holds the expected note-on ticks in order.
 */
#include "SequencerFixture.h"

using Ticks = std::vector<juce::int64>;

//==================================================================================================
// The tick walk

TEST_F(SequencerFixture, stepsFallOnTheSwingGridAndTheirOwnNoteLengthGrid)
{
    // Swing moves the second step of each swing pair. With type 16 a pair spans 48 ticks, and
    // swing 0.75 puts its second step at 36. With type 8 the pair spans 96 and the second step
    // lands at 72. Shorter note lengths split each swung interval in half, so length 24 on the
    // swung eighth grid gives 0, 36, then 72 and 84.
    const struct
    {
        const char* name;
        double swing;
        int swingType;
        int noteLength;
        Ticks onTimes;
    } cases[] = {
        {"sixteenths, straight", 0.5, 16, 24, {0, 24, 48, 72, 96, 120}},
        {"sixteenths, swing 0.75", 0.75, 16, 24, {0, 36, 48, 84, 96, 132}},
        {"eighths on the eighth grid, swing 0.75", 0.75, 8, 48, {0, 72, 96, 168}},
        {"sixteenths divide the swung eighth grid", 0.75, 8, 24, {0, 36, 72, 84, 96, 132}},
        {"thirty-seconds divide the page steps", 0.5, 16, 12, {0, 12, 24, 36, 48, 60}},
        {"thirty-seconds follow the page swing", 0.75, 16, 12, {0, 18, 36, 42, 48, 66, 84, 90, 96}},
        {"triplets run straight from the group start", 0.75, 16, 16, {0, 16, 32, 48, 64, 80}},
    };
    for (const auto& c : cases)
    {
        page->setSwing(c.swing);
        page->setSwingType(c.swingType);
        auto* p = setPattern(0, "0|0|0|0|0|0|0|0|0|0|0|0");
        p->setNoteLength(c.noteLength);
        start(1, {60, 64, 67});
        // The end tick of run is processed too, so the last expected note-on is included.
        const auto events = run(0, c.onTimes.back());
        EXPECT_EQ(noteOnTicks(events), c.onTimes) << c.name;

        // Every step stops the note before it on its own tick (made one tick early).
        for (size_t i = 1; i < c.onTimes.size(); ++i)
            EXPECT_NE(std::find(events.begin(), events.end(), PlayedEvent{c.onTimes[i], false, 60, 0, 1, idOf(0)}),
                      events.end())
                << c.name << " at " << c.onTimes[i];
    }
}

TEST_F(SequencerFixture, repeatDecidesWhenTheGroupIsChosenAgain)
{
    const struct
    {
        int repeat;
        juce::int64 secondGroupStarts;
    } cases[] = {{0, 96}, {1, 192}};
    for (const auto& c : cases)
    {
        setPattern(0, "0|0|0|0")->setRepeat(c.repeat);
        setPattern(1, "1|1|1|1")->setRepeat(c.repeat);
        random.script.clear();
        random.thenInt(0, 20).thenInt(19, 20); // first pattern 0, then pattern 1
        start(1, {60, 64});
        const auto events = run(0, 300);
        const auto secondPattern = noteOnTicks(events, idOf(1));
        ASSERT_FALSE(secondPattern.empty()) << c.repeat;
        EXPECT_EQ(secondPattern.front(), c.secondGroupStarts) << c.repeat;
        const auto firstPattern = noteOnTicks(events, idOf(0));
        // The first pattern's last note-on before the switch falls one step, 24 ticks, earlier.
        // That pattern plays from tick 0, so lower_bound never returns the beginning here.
        const auto lastBefore = *(std::lower_bound(firstPattern.begin(), firstPattern.end(), c.secondGroupStarts) - 1);
        EXPECT_EQ(lastBefore, c.secondGroupStarts - 24) << c.repeat;
        // The change of group stops the old pattern's notes at once.
        EXPECT_NE(std::find(events.begin(), events.end(), PlayedEvent{c.secondGroupStarts, false, 60, 0, 1, idOf(0)}),
                  events.end());
    }
}

TEST_F(SequencerFixture, repeatOncePlaysThePatternOnceAndFallsSilent)
{
    // Repeat -1 plays one cycle of four steps, and nothing is chosen afterwards even over 400
    // ticks.
    setPattern(0, "0|0|0|0")->setRepeat(-1);
    start(1, {60});
    const auto events = run(0, 400);
    EXPECT_EQ(noteOnTicks(events), (Ticks{0, 24, 48, 72}));
}

TEST_F(SequencerFixture, choosingTheSamePatternAgainContinuesItsSteps)
{
    setPattern(0, "0|1|2|3|4|5"); // six steps
    pattern(0)->setLength(4);     // steps 4 and 5 are not played
    start(1, {60, 62, 64, 65});
    const auto events = run(0, 200);
    // Steps 0 to 3 cycle without a break: ticks 0 to 192 give nine note-ons.
    EXPECT_EQ(noteOnNotes(events), (std::vector<int>{60, 62, 64, 65, 60, 62, 64, 65, 60}));
    // One note-off per note, no extra stops at the cycle ends.
    int offs = 0;
    for (const auto& e : events)
        offs += e.noteOn ? 0 : 1;
    // Each of the first eight notes is stopped by the next; the ninth still sounds when the run
    // ends.
    EXPECT_EQ(offs, 8);
    EXPECT_EQ(random.draws, 0); // a single candidate needs no draw
}

TEST_F(SequencerFixture, chordsWaitForTheirLastNotesWhileTheHostIsStopped)
{
    const struct
    {
        double tempo;
        bool hostPlaying;
        int wait;
    } cases[] = {{120.0, false, 12}, {81.0, false, 12}, {80.0, false, 8}, {60.0, false, 8}, {120.0, true, 0}};
    for (const auto& c : cases)
    {
        model->tempo = c.tempo;
        model->hostPosition.isPlaying = c.hostPlaying;
        setPattern(0, "0|0|0|0");
        start(1, {60});
        std::vector<PlayedEvent> events;
        for (juce::int64 tick = 0; tick < c.wait; ++tick)
            appendTick(tick, events);
        EXPECT_TRUE(events.empty()) << c.tempo;
        EXPECT_EQ(sequencer->getChordDelay(), c.hostPlaying ? Sequencer::notWaiting : c.wait);

        // The wait is caught up in one call: offsets 0..wait, stamped wait down to 0.
        output.clearQuick();
        sequencer->processNewTick(c.wait, output);
        ASSERT_FALSE(output.isEmpty()) << c.tempo;
        EXPECT_EQ(output[0].message.getTimeStamp(), (double) c.wait) << c.tempo;
        EXPECT_EQ(sequencer->getChordDelay(), Sequencer::notWaiting);
    }
}

TEST_F(SequencerFixture, offlineRenderWaitsForChordsEvenWhileTheHostPlays)
{
    // With offline rendering, a 12-tick chord wait is set up on the first tick.
    model->offlineRender = true;
    setPattern(0, "0|0|0|0");
    start(2, {60});
    run(0, 0);
    EXPECT_EQ(sequencer->getChordDelay(), 12);
}

TEST_F(SequencerFixture, chordDelayFiresWhenTheClockJumpsPastIt)
{
    model->hostPosition.isPlaying = false;
    setPattern(0, "0|0|0|0");
    start(1, {60});
    std::vector<PlayedEvent> events;
    appendTick(0, events);
    appendTick(1, events);
    appendTick(30, events); // the clock jumped over tick 12
    // Once the jump passes the wait, the first step still reports its note at tick 0 and the wait
    // ends.
    EXPECT_EQ(noteOnTicks(events), (Ticks{0}));
    EXPECT_EQ(sequencer->getChordDelay(), Sequencer::notWaiting);
    appendTick(31, events); // the second step is past its point: it plays at once
    appendTick(48, events);
    // Step two, due at 24, plays on the next tick processed, 31; step three is on time at 48.
    EXPECT_EQ(noteOnTicks(events), (Ticks{0, 31, 48}));
}

TEST_F(SequencerFixture, singleNoteSequencersStartAtOnce)
{
    model->hostPosition.isPlaying = false;
    setPattern(0, "0|-|-|-");
    start(0, {60});
    // With the host stopped, the note still sounds at tick 0 with no chord wait first.
    EXPECT_EQ(noteOnTicks(run(0, 0)), (Ticks{0}));
}

TEST_F(SequencerFixture, stepsWithoutLengthNeverPlay)
{
    // The field is written directly rather than through setNoteLength, so zero and negative
    // lengths reach the sequencer as they are.
    for (int length : {0, -24})
    {
        auto* p = setPattern(0, "0|0|0|0");
        p->noteLength = length; // as a damaged file could leave it
        start(1, {60});
        EXPECT_TRUE(run(0, 200).empty()) << length;
    }
}

TEST_F(SequencerFixture, swingAtTheEndsOfItsRangeKeepsTheGridMoving)
{
    for (double swing : {0.0, 1.0})
    {
        page->swing = swing;
        auto* p = setPattern(0, "0|0|0|0|0|0|0|0");
        p->setNoteLength(12);
        start(1, {60});
        // At least eight note-ons within ticks 0 to 200 show that steps still advance at both
        // swing extremes.
        EXPECT_GE(noteOnTicks(run(0, 200)).size(), (size_t) 8) << swing;
    }
}

//==================================================================================================
// Group choice

TEST_F(SequencerFixture, weightedChoiceDrawsOnceAndTakesTheFirstWhoseRunningWeightExceedsTheTarget)
{
    setPattern(0, "0|-|-|-")->setWeight(10);
    setPattern(1, "1|-|-|-")->setWeight(30);
    const struct
    {
        int target;
        int chosenPosition;
    } cases[] = {{0, 0}, {9, 0}, {10, 1}, {39, 1}};
    for (const auto& c : cases)
    {
        random.script.clear();
        random.draws = 0;
        random.thenInt(c.target, 40);
        start(1, {60, 64});
        run(0, 0);
        EXPECT_EQ(sequencer->getCurrentGroupPatternId(0), idOf(c.chosenPosition)) << c.target;
        EXPECT_EQ(random.draws, 1);
    }
}

TEST_F(SequencerFixture, deterministicFactorDecidesButTheDrawIsStillMade)
{
    setPattern(0, "0|-|-|-");
    setPattern(1, "1|-|-|-");
    page->setDeterministicFactor(3); // 3 x 60 x 9337 mod 20 = 0: the first pattern
    // Repeated five times to show the factor picks pattern 0 on every start, whatever the scripted
    // draw says.
    for (int attempt = 0; attempt < 5; ++attempt)
    {
        random.draws = 0;
        random.then(0xFFFFFFFF); // would choose the second pattern
        start(1, {60, 64});
        run(0, 0);
        EXPECT_EQ(sequencer->getCurrentGroupPatternId(0), idOf(0));
        EXPECT_EQ(random.draws, 1);
    }
}

TEST_F(SequencerFixture, negativeDeterministicRemaindersChooseTheFirstCandidate)
{
    setPattern(0, "0|-|-|-");
    setPattern(1, "1|-|-|-");
    setPattern(2, "2|-|-|-");
    const struct
    {
        const char* name;
        int factor;
        int weight;
    } cases[] = {
        {"unweighted", -5, 0}, // -5 x 61 x 9337 mod 3 = -2: no candidate has that index
        {"weighted", -5, 10},
        {"wrapping product", 0x40000000, 0},
        {"wrapping product, weighted", 0x7FFFFFFF, 7},
    };
    for (const auto& c : cases)
    {
        for (int position = 0; position < 3; ++position)
            pattern(position)->setWeight(c.weight);
        page->setDeterministicFactor(c.factor);
        start(1, {61, 64});
        const auto events = run(0, 0);
        ASSERT_EQ(sequencer->getCurrentGroupSize(), 1) << c.name;
        // Only factor -5 pins the chosen pattern. The wrapping cases check that a one-pattern
        // group still forms and plays.
        if (c.factor == -5)
        {
            EXPECT_EQ(sequencer->getCurrentGroupPatternId(0), idOf(0)) << c.name;
        }
        EXPECT_FALSE(events.empty()) << c.name << ": the page plays";
    }
}

TEST_F(SequencerFixture, startHerePatternsArePreferredOnlyOnTheFirstTick)
{
    setPattern(0, "0|-|-|-");
    setPattern(1, "1|-|-|-")->setStartHere(1);
    random.then(0).then(0); // both draws pick the first candidate of their list
    start(1, {60, 64});
    // The start-here list holds only pattern 1, so the first draw picks it. The choice at tick 96
    // draws over all candidates and takes pattern 0.
    run(0, 95);
    EXPECT_EQ(sequencer->getCurrentGroupPatternId(0), idOf(1));
    run(96, 96);
    EXPECT_EQ(sequencer->getCurrentGroupPatternId(0), idOf(0));
}

TEST_F(SequencerFixture, groupIsTheChosenPatternWithTheActiveChildrenBelowIt)
{
    setPattern(0, "0|-|-|-");
    setPattern(1, "0|-|-|-")->setInputSource(-1);
    pattern(1)->setActive(0, true); // an inactive child does not end the run
    setPattern(2, "1|-|-|-")->setInputSource(-1);
    setPattern(3, "0|-|-|-");                     // the next top-level pattern ends it
    setPattern(4, "2|-|-|-")->setInputSource(-1); // a child of the other group
    random.then(0);
    start(1, {60, 64, 67});
    const auto events = run(0, 0);
    // Pattern 0 and its active child pattern 2 form the group, and the first step of each sounds
    // at tick 0: 60 and 64.
    ASSERT_EQ(sequencer->getCurrentGroupSize(), 2);
    EXPECT_EQ(sequencer->getCurrentGroupPatternId(0), idOf(0));
    EXPECT_EQ(sequencer->getCurrentGroupPatternId(1), idOf(2));
    EXPECT_EQ(events.size(), (size_t) 2);
}

TEST_F(SequencerFixture, topLevelPatternWithAnInputSourceAboveZeroStillEndsItsCycles)
{
    setPattern(0, "0|0|0|0")->setInputSource(1);
    setPattern(1, "1|1|1|1")->setInputSource(3);
    random.thenInt(0, 20).thenInt(19, 20);
    start(1, {60, 64});
    const auto events = run(0, 120);
    // Input sources 1 and 3 leave both patterns top-level, so pattern 0 completes its 96-tick
    // cycle before pattern 1 takes over.
    EXPECT_EQ(noteOnTicks(events, idOf(1)), (Ticks{96, 120}));
}

TEST_F(SequencerFixture, pageWithoutActivePatternsStaysSilentAndKeepsTrying)
{
    start(1, {60});
    EXPECT_TRUE(run(0, 50).empty());
    setPattern(0, "0|-|-|-");
    // Each tick retries the choice, so a pattern added later plays on the very next tick
    // processed.
    const auto events = run(51, 51);
    EXPECT_EQ(noteOnTicks(events), (Ticks{51}));
}

//==================================================================================================
// Activity lights

TEST_F(SequencerFixture, lightsTheStepPlayingAndSwitchesItOffWhenFinished)
{
    auto* p = setPattern(0, "0|0|0|0");
    start(1, {60});
    run(0, 24);
    auto lit = std::make_unique<ActivityLights::List>();
    // After tick 24 the second step is the one lit.
    sequencer->listLitSteps(*lit);
    ASSERT_EQ(lit->size, 1);
    EXPECT_EQ(lit->steps[0], p->getStepDataForStep(1, false));

    // Finishing switches every light off.
    sequencer->finish();
    lit->size = 0;
    sequencer->listLitSteps(*lit);
    EXPECT_EQ(lit->size, 0);
}
