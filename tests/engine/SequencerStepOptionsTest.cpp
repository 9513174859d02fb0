/*
 * Runs the sequencer fixture on patterns whose steps carry option blocks in braces, and checks
 * which note events appear at the affected step. Steps are separated by '|'. A digit picks a note
 * of the started chord and '-' is an empty step, so with steps of 24 ticks the second step falls
 * at tick 24. The scripted random source supplies and counts the step draws. The last test swaps
 * in a seeded source to compare two patterns of one group over many cycles.
 */
#include "SequencerFixture.h"

#include "engine/SeededRandomSource.h"

namespace
{
    // Linear search using PlayedEvent's equality, so every field, the tick included, must match.
    bool contains(const std::vector<PlayedEvent>& events, const PlayedEvent& wanted)
    {
        return std::find(events.begin(), events.end(), wanted) != events.end();
    }
}

TEST_F(SequencerFixture, turnIntoEmptyDecidesAtThePreStepVisitAndTheOnTimeVisitAgrees)
{
    const struct
    {
        int percent;
        int draw; // the step draw p, 1..100
        bool plays;
    } cases[] = {{100, 100, false}, {1, 1, false}, {1, 2, true}, {50, 50, false}, {50, 51, true}};
    for (const auto& c : cases)
    {
        setPattern(0, "0|1{-(" + juce::String(c.percent) + ")}|-|-");
        // Both the script and the draw count are reset, so each case is judged on its own single
        // draw.
        random.script.clear();
        random.draws = 0;
        random.thenStepDraw(c.draw);
        start(1, {60, 64});
        const auto events = run(0, 30);
        EXPECT_EQ(contains(events, {24, true, 64, 0, 1, idOf(0)}), c.plays) << c.percent << "/" << c.draw;
        // The old note stops exactly when the new one starts; otherwise it sounds on.
        EXPECT_EQ(contains(events, {24, false, 60, 0, 1, idOf(0)}), c.plays) << c.percent << "/" << c.draw;
        EXPECT_EQ(random.draws, 1) << "one byte, drawn at the pre-step visit";
        // Nothing drawn ahead is left over once the step has been decided.
        EXPECT_EQ(sequencer->getNumberOfPendingRandomBytes(), 0);
    }
}

TEST_F(SequencerFixture, turnIntoStopMakesAnEmptyStepStop)
{
    for (int percent : {0, 100})
    {
        // Percent 0 uses the same pattern without the option: the control case, in which the held
        // note runs on.
        setPattern(0, percent > 0 ? "0|-{#(100)}|-|-" : "0|-|-|-");
        start(1, {60});
        const auto events = run(0, 50);
        // Stopped on time at tick 24, the note-off is stamped with the tick after it.
        EXPECT_EQ(contains(events, {25, false, 60, 0, 1, idOf(0)}), percent > 0);
    }
}

TEST_F(SequencerFixture, resumeKeepsTheSoundingNotesThroughTheNextNote)
{
    // Step 1 plays chord note 0 again with the resume option at 100 percent, so the first 60 is
    // not stopped when the second starts.
    setPattern(0, "0|0{r(100)}|-|-");
    start(1, {60});
    const auto events = run(0, 96);
    EXPECT_FALSE(contains(events, {24, false, 60, 0, 1, idOf(0)}));
    EXPECT_TRUE(contains(events, {24, true, 60, 0, 1, idOf(0)}));
    int offsAtNextCycle = 0;
    for (const auto& e : events)
        offsAtNextCycle += (!e.noteOn && e.tick == 96) ? 1 : 0;
    // Both sounding 60s are stopped together when the pattern starts over at tick 96.
    EXPECT_EQ(offsAtNextCycle, 2);
}

TEST_F(SequencerFixture, aFiftyPercentStepDecidesAlikeAtBothVisitsForEveryPatternOfTheGroup)
{
    // The seeded source replaces the scripted one through a pointer to this local, which must
    // outlive the run.
    SeededRandomSource seeded(20240607);
    model->engineRandomSource = &seeded;
    setPattern(0, "0|1{-(50)}");
    // Input source -1 makes pattern 1 a child played in the same group as pattern 0.
    setPattern(1, "2|3{-(50)}")->setInputSource(-1);

    constexpr int cycles = 1000;
    constexpr int cycleTicks = 48;
    start(1, {60, 62, 64, 65});
    const auto events = run(0, cycles * cycleTicks);

    int playedA = 0;
    int playedB = 0;
    int sameDecision = 0;
    for (int cycle = 0; cycle < cycles; ++cycle)
    {
        const juce::int64 tick = 24 + cycle * cycleTicks;
        const bool onA = contains(events, {tick, true, 62, 0, 1, idOf(0)});
        const bool offA = contains(events, {tick, false, 60, 0, 1, idOf(0)});
        const bool onB = contains(events, {tick, true, 65, 0, 1, idOf(1)});
        const bool offB = contains(events, {tick, false, 64, 0, 1, idOf(1)});
        // A note-on without its matching note-off, or the reverse, would mean the pre-step and
        // on-time visits decided differently.
        ASSERT_EQ(onA, offA) << "cycle " << cycle;
        ASSERT_EQ(onB, offB) << "cycle " << cycle;
        playedA += onA ? 1 : 0;
        playedB += onB ? 1 : 0;
        sameDecision += onA == onB ? 1 : 0;
    }
    // Byte values 0..255 taken mod 100: p up to 50 is drawn 3 times in 256, so about 41%
    // of the steps play.
    EXPECT_NEAR(playedA, 410, 60);
    EXPECT_NEAR(playedB, 410, 60);
    // The two patterns draw their own bytes: their decisions differ in many cycles.
    EXPECT_LT(sameDecision, 700);
    EXPECT_LE(sequencer->getNumberOfPendingRandomBytes(), 2);
}
