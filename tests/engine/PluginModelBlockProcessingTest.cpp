// Live block processing through PluginModel::processBlock, driven by a fake host: timing, the
// host's start positions and loops, block behaviours as a table of small scenarios, the preview
// hand-off, the watchdog, and requests from other threads.

#include "BlockPlayer.h"
#include "app/PluginModel.h"
#include "core/PageModel.h"
#include "core/PatternModel.h"
#include "engine/MidiFileRecorder.h"
#include "engine/Sequencer.h"
#include "support/ManualClock.h"
#include "support/MessagePump.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <thread>

namespace
{
    using Log = std::vector<std::string>;

    // Fixture for the block-processing tests: each test gets a fresh PluginModel and a BlockPlayer
    // built on it. Tests that run several cases call TearDown and SetUp by hand so that each case
    // starts from a new model.
    class BlockProcessing : public ::testing::Test
    {
    public: // the scenario table reaches the fixture through a reference
        // Builds the model first, because the player is constructed from it.
        void SetUp() override
        {
            model = std::make_unique<PluginModel>();
            player = std::make_unique<BlockPlayer>(*model);
        }

        // Resets in the reverse order of SetUp, so the player never outlives the model it was
        // built from. Calling it twice is harmless, because resetting an empty unique_ptr does
        // nothing.
        void TearDown() override
        {
            player.reset();
            model.reset();
        }

        PageModel* page() const { return model->getPage(0); }
        // Looks up the pattern whose ID sits at the given slot of page 0's patternIDs.
        PatternModel* pattern(int position) const { return model->getPatternModelForId(page()->patternIDs[position]); }
        // Loads a pattern from its string form, sets its input source and calls setActive(1, true)
        // before returning it, so scenarios can chain further setters such as channel or
        // setNoteLength.
        PatternModel* setPattern(int position, const juce::String& patternString, int inputSource = 0)
        {
            auto* p = pattern(position);
            p->setFromPatternString(patternString);
            p->setInputSource(inputSource);
            p->setActive(1, true);
            return p;
        }

        /** Plays until (and including) the given tick of a host playing from quarter 0. */
        void playThroughTick(juce::int64 tick, int blockSize = 64)
        {
            // Plays up to, but not including, the first sample of the next tick, so the given tick
            // is processed in full. The length is counted from samplesPlayed, so a test can call
            // this several times with growing ticks.
            player->play(player->sampleOfTick(tick + 1) - player->samplesPlayed, blockSize);
        }

        /** Every output note-on has a later note-off of the same channel and note. */
        static bool everyNoteEnds(const std::vector<TimedEvent>& output)
        {
            // Counts open notes per (channel, note) pair. Two note-ons of the same note therefore
            // need two note-offs.
            std::map<std::pair<int, int>, int> sounding;
            for (const auto& event : output)
            {
                const auto& m = event.message;
                const auto key = std::make_pair(m.getChannel(), m.getNoteNumber());
                // JUCE's isNoteOn ignores velocity 0 by default, and isNoteOff accepts it, so a
                // velocity-0 note-on counts as an ending.
                if (m.isNoteOn())
                    ++sounding[key];
                else if (m.isNoteOff() && sounding[key] > 0)
                    --sounding[key];
            }
            // Any non-zero count left over means a note that never ended.
            for (const auto& [key, count] : sounding)
                if (count != 0)
                    return false;
            return true;
        }

        // Declared before model and player, so it is built before them and destroyed after them.
        // The hand-run TearDown/SetUp calls leave it untouched, so its time carries on across
        // cases.
        testing_support::ManualClock clock;
        std::unique_ptr<PluginModel> model;
        std::unique_ptr<BlockPlayer> player;
    };
}

//==================================================================================================
// Timing

TEST_F(BlockProcessing, timingFollowsTheSampleRateAndTempo)
{
    // Expected samplesPerTick is sampleRate * 60 / tempo / 96 ticks per quarter. At 44100 Hz and
    // 120 bpm that gives 22050 / 96 = 229.6875. A host tempo of 0 falls back to 120 bpm. A
    // generator tempo above 0 overrides the host's, and 60 bpm doubles the value to 459.375. A
    // sample rate of 0 gives the same timing as 44100 Hz.
    const struct
    {
        double sampleRate;
        double hostBpm;
        double generatorBpm;
        double tempo;
        double samplesPerTick;
    } cases[] = {
        {44100.0, 120.0, 0.0, 120.0, 229.6875}, // the defaults
        {44100.0, 0.0, 0.0, 120.0, 229.6875},   // a host without tempo
        {48000.0, 90.0, 0.0, 90.0, 48000.0 * 60.0 / 90.0 / 96.0},
        {96000.0, 140.0, 0.0, 140.0, 96000.0 * 60.0 / 140.0 / 96.0},
        {44100.0, 120.0, 60.0, 60.0, 459.375}, // the generator's tempo rules
        {0.0, 120.0, 0.0, 120.0, 229.6875},    // no sample rate yet
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.sampleRate << " Hz, " << c.hostBpm << " bpm");
        model->sampleRate = c.sampleRate;
        model->hostPosition.bpm = c.hostBpm;
        model->generatorTempo = c.generatorBpm;
        // Recomputes tempo, samplesPerTick and quartersPerSample from the three inputs set just
        // above.
        model->calculateTickAdder(true);
        EXPECT_DOUBLE_EQ(model->tempo, c.tempo);
        EXPECT_DOUBLE_EQ(model->samplesPerTick, c.samplesPerTick);
        // For example, 1 / (229.6875 * 96) = 1 / 22050, which is one quarter per 22050 samples.
        EXPECT_DOUBLE_EQ(model->quartersPerSample, 1.0 / (c.samplesPerTick * 96.0));
    }
}

TEST_F(BlockProcessing, theHostStartPositionFixesTickZero)
{
    // An off-beat host position moves tick 0 to the next whole beat plus one tick. From 3.2
    // quarters that is (4 + 1/96 - 3.2) * 96 = 77.8 ticks ahead. From -1.5 the start rounds up to
    // beat 0, giving (1.5 + 1/96) * 96 = 145 ticks. Positions on a beat start at once.
    const struct
    {
        double hostQuarters;
        double startPosition;
        bool offBeat;
        juce::int64 firstTick;
    } cases[] = {
        {3.2, 4.0 + 1.0 / 96.0, true, -77}, // tick 0 comes on the next beat (plus one tick)
        {3.0, 3.0, false, 0},
        {0.0, 0.0, false, 0},
        {-1.5, 1.0 / 96.0, true, -145},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.hostQuarters);
        TearDown();
        SetUp();
        player->startHost(c.hostQuarters);
        // One sample is enough for the model to read the host position and fix the start.
        player->playBlock(1);
        EXPECT_DOUBLE_EQ(model->startPosition, c.startPosition);
        EXPECT_EQ(model->startedOffBeat, c.offBeat);
        EXPECT_TRUE(model->playbackStarted);
        // A tolerance of one tick, since the distance to tick 0 can be fractional, such as 77.8.
        EXPECT_NEAR((double) model->tickCounter, (double) c.firstTick, 1.0);
    }
}

TEST_F(BlockProcessing, ticksAreTheSameForEverySampleRateAndBlockSize)
{
    // The recorded notes of two bars depend only on the music, not on how it is cut into blocks.
    std::vector<RecordedNote> reference;
    // Twelve runs: three sample rates times four block layouts, including an irregular layout of
    // block sizes. The first run's notes become the reference for all the others.
    for (double rate : {44100.0, 48000.0, 96000.0})
        for (const std::vector<int>& blocks : std::vector<std::vector<int>>{{1}, {64}, {512}, {37, 500, 3, 128, 1000}})
        {
            SCOPED_TRACE(testing::Message() << rate << " Hz, first block " << blocks.front());
            TearDown();
            // Built directly instead of through SetUp, so the player can be given the sample rate
            // and a 120 bpm tempo.
            model = std::make_unique<PluginModel>();
            player = std::make_unique<BlockPlayer>(*model, rate, 120.0);
            setPattern(0, "0|1|2|1|0|-|-|2");
            page()->setSwing(0.66);
            // The chord lasts eight quarters, measured at the rate of this run.
            player->chord(0, (juce::int64)(player->samplesPerQuarter() * 8), {48, 60, 64, 67});
            player->startHost(0.0);
            player->play((juce::int64)(player->samplesPerQuarter() * 8) + 300, blocks);
            // Stopping the host and playing 1024 more samples lets the held notes end before the
            // recording is read.
            player->stopHost();
            player->play(1024, blocks);

            const auto notes = notesOf(model->midiFileRecorder->midiFile);
            // Guards the comparison: two empty recordings would compare equal and prove nothing.
            ASSERT_GT(notes.size(), 20u);
            if (reference.empty())
                reference = notes;
            EXPECT_EQ(notes, reference);
            EXPECT_TRUE(everyNoteEnds(player->output));
        }
}

//==================================================================================================
// Block behaviours

TEST_F(BlockProcessing, blockBehaviours)
{
    // One named case. The run callback receives the fixture so it can reach model, player and
    // helpers.
    struct Scenario
    {
        const char* name;
        std::function<void(BlockProcessing&)> run;
    };

    const Scenario scenarios[] = {
        {"a note switched on and off at one position is ignored, also as a page switch",
         [](BlockProcessing& t)
         {
             // A note-on and note-off at the same sample. Note 3 lies in the page-switching range
             // 0 to 11 but still changes nothing.
             t.player->noteOn(100, 60);
             t.player->noteOff(100, 60);
             t.player->noteOn(300, 3);
             t.player->noteOff(300, 3);
             // Plays 4000 samples without starting the host.
             t.player->play(4000);
             EXPECT_EQ(t.model->currentPageNumber.load(), 0);
             EXPECT_TRUE(t.model->heldInputNotes.isEmpty());
             EXPECT_TRUE(t.model->sequencers.isEmpty());
             EXPECT_TRUE(t.player->noteLog().empty());
         }},

        {"a note of 0 to 11 switches the page, also to the current page; its note-off does nothing",
         [](BlockProcessing& t)
         {
             // Page changes arrive as posted messages, which is why they are counted only after
             // pumpPendingMessages.
             testing_support::MessageRecorder messages(*t.model);
             t.player->chord(0, 100000, {60, 64, 67});
             // Re-selecting page 0 restarts the playback at tick 60. In the expected log, note 64
             // stops and note 60 starts again at that tick.
             t.player->noteOn(t.player->sampleOfTick(60), 0);  // page 0 again: the notes restart
             t.player->noteOn(t.player->sampleOfTick(100), 5); // page 5: all its patterns are off
             // The note-off of the page-switch note changes nothing, so page 5 stays current.
             t.player->noteOff(t.player->sampleOfTick(120), 5);
             t.player->startHost(0.0);
             t.playThroughTick(200);
             EXPECT_EQ(t.player->noteLog(),
                       (Log{"on 60 @0", "off 60 @47", "on 64 @48", "off 64 @60", "on 60 @60", "off 60 @100"}));
             EXPECT_EQ(t.model->currentPageNumber.load(), 5);
             // The page-switch notes are not counted as held input notes; only the chord's three
             // remain.
             EXPECT_EQ(t.model->heldInputNotes.size(), 3);
             testing_support::pumpPendingMessages();
             EXPECT_EQ(messages.count("pageChange"), 2);
         }},

        {"controller 123 on any channel drops the held notes; the sequencer ends with note-offs",
         [](BlockProcessing& t)
         {
             t.player->chord(0, 100000, {60, 64, 67});
             // Places the controller 3 samples after tick 30. The sequencer's note-off then
             // appears at tick 31, while the controller itself is passed through at its own sample
             // and channel, exactly once.
             const auto ccSample = t.player->sampleOfTick(30) + 3;
             t.player->add(ccSample, juce::MidiMessage::allNotesOff(5));
             t.player->startHost(0.0);
             t.playThroughTick(100);
             EXPECT_EQ(t.player->noteLog(), (Log{"on 60 @0", "off 60 @31"}));
             EXPECT_TRUE(t.model->heldInputNotes.isEmpty());
             EXPECT_TRUE(t.model->sequencers.isEmpty());
             int controllers = 0;
             for (const auto& event : t.player->output)
                 if (event.message.isAllNotesOff())
                 {
                     ++controllers;
                     EXPECT_EQ(event.sample, ccSample);
                     EXPECT_EQ(event.message.getChannel(), 5);
                 }
             EXPECT_EQ(controllers, 1);
         }},

        {"a trigger-type-2 page runs one sequencer with velocity 127 from tick 0, without notes",
         [](BlockProcessing& t)
         {
             // With triggerChordsSequence a sequencer is started even though no input note or host
             // start is given.
             t.page()->setPatternTriggerType(PageModel::triggerChordsSequence);
             t.player->play(3000);
             ASSERT_EQ(t.model->sequencers.size(), 1);
             const auto* sequencer = t.model->sequencers.getFirst();
             EXPECT_EQ(sequencer->triggerType, PageModel::triggerChordsSequence);
             EXPECT_EQ(sequencer->velocity, 127);
             EXPECT_EQ(sequencer->startTick, 0);
             EXPECT_TRUE(t.player->noteLog().empty());
         }},

        {"pattern channels 0 and 17 give channel bytes 0 and 15; velocities above 127 give 127",
         [](BlockProcessing& t)
         {
             // V(200) asks for a velocity above the MIDI range, which the output clamps to 127 for
             // note 60. The other notes keep velocity 100.
             t.setPattern(0, "0V(200)|#|-|-")->channel = 0;
             t.setPattern(1, "1|#|-|-", -1)->channel = 17;
             t.player->chord(0, 100000, {60, 64, 67});
             t.player->startHost(0.0);
             t.playThroughTick(50);
             std::vector<int> statuses;
             for (const auto& event : t.player->output)
                 if (event.message.isNoteOnOrOff())
                 {
                     // Reads the raw status byte, whose low nibble is the channel byte: 0x9F is a
                     // note-on on channel byte 15, 0x90 on channel byte 0.
                     statuses.push_back(event.message.getRawData()[0]);
                     if (event.message.isNoteOn())
                     {
                         EXPECT_EQ(event.message.getVelocity(), event.message.getNoteNumber() == 60 ? 127 : 100);
                     }
                 }
             // Within a tick the map order: (17, 64) lies in slot 30, (0, 60) in slot 60.
             EXPECT_EQ(statuses, (std::vector<int>{0x9F, 0x90, 0x8F, 0x80}));
         }},

        {"two sequencers on one note: the second retriggers it, the first one's note-off is dropped",
         [](BlockProcessing& t)
         {
             // Single notes on a scale: both input notes pick the scale note 60.
             t.page()->setPatternTriggerType(PageModel::triggerSingleNotes);
             // setMode(3) and scale 0 set up the single-note mapping that the scenario's title
             // relies on.
             t.page()->scaleModel.setScaleNumber(0);
             t.setPattern(0, "0|-|-|-")->setMode(3);
             t.player->noteOn(0, 60);
             t.player->noteOn(t.player->sampleOfTick(10), 61);
             t.player->startHost(0.0);
             // Each pattern pass lasts 96 ticks. The first sequencer restarts at tick 96, the
             // second at 106, and each restart gives a note-off followed by a note-on. The
             // replaced sequencer never sends its own extra note-off.
             t.playThroughTick(110);
             EXPECT_EQ(t.player->noteLog(), (Log{"on 60 @0", "off 60 @10", "on 60 @10", "off 60 @96", "on 60 @96",
                                                 "off 60 @106", "on 60 @106"}));
         }},

        {"a note stopped and started again in one tick: note-off now, note-on at the next tick",
         [](BlockProcessing& t)
         {
             // Collects the messages sent to the preview synth. The pointer is cleared at the end
             // because the recorder is a local variable.
             PreviewRecorder preview;
             t.model->previewNoteSink = &preview;
             t.setPattern(0, "0|-|#|-");     // plays 60, stops it at tick 48
             t.setPattern(1, "-|-|0|-", -1); // plays 60 at tick 48
             t.player->chord(0, 100000, {60});
             t.player->startHost(0.0);
             t.playThroughTick(60);
             // The note-on is moved to tick 49 at the output, so the note-off at 48 cannot cut it.
             EXPECT_EQ(t.player->noteLog(), (Log{"on 60 @0", "off 60 @48", "on 60 @49"}));
             // The preview synth and the recorder had both in tick 48.
             ASSERT_EQ(preview.messages.size(), 3u);
             EXPECT_TRUE(preview.messages[1].isNoteOff());
             EXPECT_TRUE(preview.messages[2].isNoteOn());
             EXPECT_DOUBLE_EQ(preview.messages[1].getTimeStamp(), preview.messages[2].getTimeStamp());
             // The recorder counts two note-ons and one note-off, having seen both in tick 48.
             EXPECT_EQ(t.model->midiFileRecorder->noteOnCount, 2);
             EXPECT_EQ(t.model->midiFileRecorder->noteOffCount, 1);
             t.model->previewNoteSink = nullptr;
         }},

        {"a note started and stopped within one catch-up tick never hangs at the output",
         [](BlockProcessing& t)
         {
             // One note while the host is stopped: the sequencer waits 12 ticks for more and then
             // plays offsets 0..12 at once; the 32nd-note steps start 60 and stop it in there.
             t.setPattern(0, "0|1|-|-")->setNoteLength(12);
             // The host is never started, so this phrase plays on the free sample clock.
             t.player->noteOn(0, 60);
             t.player->noteOff(t.player->sampleOfTick(100), 60);
             t.player->play(t.player->sampleOfTick(130));
             ASSERT_FALSE(t.player->output.empty());
             EXPECT_TRUE(t.player->output.front().message.isNoteOn(72)) << t.player->noteLog().front();
             EXPECT_TRUE(everyNoteEnds(t.player->output));
             EXPECT_TRUE(t.model->playingNotes.isEmpty());
             // The recording keeps the short note.
             t.clock.advance(2000.0);
             t.model->timerCallback();
             const auto recorded = notesOf(t.model->midiFileRecorder->midiFile);
             ASSERT_FALSE(recorded.empty());
             EXPECT_EQ(recorded.front(), (RecordedNote{60, 0, 12, 100, 1}));
         }},

        {"a current page number outside 0 to 11 starts nothing; the notes wait",
         [](BlockProcessing& t)
         {
             // 99 lies outside the page range 0 to 11, so no page can be played.
             t.model->currentPageNumber = 99;
             t.player->chord(0, 100000, {60, 64});
             t.player->startHost(0.0);
             t.playThroughTick(30);
             EXPECT_TRUE(t.model->sequencers.isEmpty());
             EXPECT_TRUE(t.model->inputNotesWaiting.load());
             EXPECT_TRUE(t.player->noteLog().empty());
         }},

        {"an unknown trigger type starts nothing; the notes wait",
         [](BlockProcessing& t)
         {
             // Setting the field directly bypasses setPatternTriggerType, hence the manual
             // contentChanged call.
             t.page()->patternTriggerType = 7;
             t.page()->contentChanged(); // written directly, so counted by hand
             t.player->chord(0, 100000, {60, 64});
             t.player->startHost(0.0);
             t.playThroughTick(30);
             EXPECT_TRUE(t.model->sequencers.isEmpty());
             EXPECT_TRUE(t.model->inputNotesWaiting.load());
         }},
    };

    // Each scenario runs on a fresh model and player. SCOPED_TRACE labels any failure with the
    // scenario's name.
    for (const auto& scenario : scenarios)
    {
        SCOPED_TRACE(scenario.name);
        TearDown();
        SetUp();
        scenario.run(*this);
    }
}

//==================================================================================================
// Playbacks, loops and free recordings

TEST_F(BlockProcessing, theHostStoppingEndsThePlaybackAndItsNotes)
{
    // The chord is held far longer than the test plays, so only the host stop can end it.
    player->chord(0, 10000000, {60, 64, 67});
    player->startHost(0.0);
    playThroughTick(100);
    ASSERT_EQ(model->sequencers.size(), 1);
    player->stopHost();
    // The first block after the stop ends the playback, finalizes the recording and drops the held
    // notes.
    player->play(512);

    EXPECT_FALSE(model->playbackStarted);
    EXPECT_TRUE(model->midiFileRecorder->finalized.load());
    EXPECT_TRUE(model->heldInputNotes.isEmpty());
    // The sample clock goes on: the sequencer without notes ends with a note-off at its next tick.
    player->play(512);
    EXPECT_TRUE(model->sequencers.isEmpty());
    EXPECT_TRUE(everyNoteEnds(player->output));
    // The first recorded note is note 60 from tick 0.
    EXPECT_EQ(notesOf(model->midiFileRecorder->midiFile).front(), (RecordedNote{60, 0, 48, 100, 1}));
}

TEST_F(BlockProcessing, aJumpBackOfMoreThanHalfABeatRestartsTheTickClock)
{
    // 100 ticks played (1.04 quarters), then the host is at 0.52: 100 / 96 - 0.5 = 0.54 lies above
    // 0.52, so this is a jump back (whole-number division would have missed it).
    player->startHost(0.0);
    // Single-sample blocks stop the counter at exactly the first sample where it reaches 100.
    while (model->tickCounter < 100)
        player->playBlock(1);
    player->startHost(0.52);
    player->playBlock(64);
    EXPECT_EQ(model->jumpBackCount, 1);
    EXPECT_DOUBLE_EQ(model->startPosition, 0.52); // after a loop even an off-beat position counts
    EXPECT_LT(model->tickCounter, 5);

    // A step back of less than half a beat is no loop.
    while (model->tickCounter < 100)
        player->playBlock(1);
    // Steps back 0.4 quarters from the current host position, which is below the half-beat limit.
    player->startHost(model->hostPosition.ppqPosition - 0.4);
    player->playBlock(1);
    EXPECT_EQ(model->jumpBackCount, 1);
    // The counter keeps running from about 100 instead of restarting near 0.
    EXPECT_GT(model->tickCounter, 50);
}

TEST_F(BlockProcessing, aLoopEndsTriggerTypeTwoSequencersAndTheirNotesJoinTheNextOne)
{
    // A four-step chord-sequence pattern; each step is 24 ticks long.
    page()->setPatternTriggerType(PageModel::triggerChordsSequence);
    setPattern(0, "0|1|2|1");
    player->chord(0, 10000000, {60, 64, 67});
    player->startHost(0.0);
    // Plays to tick 191, the last tick before the pattern's third pass begins.
    playThroughTick(191);
    ASSERT_EQ(model->sequencers.size(), 1);
    const auto* before = model->sequencers.getFirst();
    ASSERT_EQ(model->heldInputNotes.find(60)->sequencer, before);

    player->startHost(0.0); // loop back to the start
    const auto loopSample = player->samplesPlayed;
    player->playBlock(64);
    EXPECT_EQ(model->jumpBackCount, 1);
    ASSERT_EQ(model->sequencers.size(), 1);
    const auto* after = model->sequencers.getFirst();
    EXPECT_NE(after, before);
    // The loop hands all three held notes to the new sequencer, so none are left waiting.
    EXPECT_EQ(after->inputNotes, (juce::Array<int>{60, 64, 67}));
    for (int note : {60, 64, 67})
        EXPECT_EQ(model->heldInputNotes.find(note)->sequencer, after) << note;
    EXPECT_FALSE(model->inputNotesWaiting.load());

    // The new sequencer plays the chord from the loop start on.
    player->play(8000);
    std::vector<int> notesAfterLoop;
    for (const auto& event : player->output)
        if (event.sample >= loopSample && event.message.isNoteOn())
            notesAfterLoop.push_back(event.message.getNoteNumber());
    // At the default 44100 Hz and 120 bpm, 8000 samples cover about 34.8 ticks. That reaches step
    // 0 (note 60) at tick 0 and step 1 (note 64) at tick 24, but not step 2 at tick 48.
    EXPECT_EQ(notesAfterLoop, (std::vector<int>{60, 64}));
}

TEST_F(BlockProcessing, notesPressedJustBeforeALoopStartAgainAfterIt)
{
    player->startHost(0.0);
    playThroughTick(189);
    // Presses the chord at the current sample, two ticks before the loop jump.
    player->chord(player->samplesPlayed, 10000000, {60, 64});
    playThroughTick(191);
    ASSERT_EQ(model->sequencers.size(), 1);
    const auto* before = model->sequencers.getFirst();

    player->startHost(0.0);
    const auto loopSample = player->samplesPlayed;
    player->play(1024, 64);
    ASSERT_EQ(model->sequencers.size(), 1);
    EXPECT_NE(model->sequencers.getFirst(), before);
    // Searches from the end for the last note-on, which must be 60, played after the loop start.
    const auto lastNoteOn = std::find_if(player->output.rbegin(), player->output.rend(),
                                         [](const TimedEvent& e) { return e.message.isNoteOn(); });
    ASSERT_NE(lastNoteOn, player->output.rend());
    EXPECT_EQ(lastNoteOn->message.getNoteNumber(), 60);
    EXPECT_GE(lastNoteOn->sample, loopSample);
}

TEST_F(BlockProcessing, aPhrasePlayedWhileTheHostIsStoppedIsRecordedUntilTheWatchdogEndsIt)
{
    // Holds the chord for 22050 samples, half a second at 44100 Hz, while the host is stopped.
    // This starts a free recording.
    player->chord(1000, 1000 + 22050, {60, 64, 67});
    player->play(40000);
    auto& recorder = *model->midiFileRecorder;
    EXPECT_TRUE(recorder.recording.load());
    EXPECT_FALSE(recorder.followHostTimeSignature);

    // The clock does not move while blocks are played, so its advances here are exactly the time
    // since the last input.
    clock.advance(1500.0); // not more than 1500 ms since the last input
    model->timerCallback();
    EXPECT_TRUE(recorder.recording.load());

    clock.advance(1.0);
    model->timerCallback();
    EXPECT_FALSE(recorder.recording.load());
    EXPECT_TRUE(recorder.finalized.load());
    const auto notes = notesOf(recorder.midiFile);
    ASSERT_FALSE(notes.empty());
    // The free phrase's clock starts with its first note.
    EXPECT_EQ(notes.front().note, 60);
    EXPECT_LE(notes.front().start, 1);

    // Once it has ended the phrase, the watchdog leaves the recorder alone.
    recorder.startRecording(false);
    clock.advance(5000.0);
    model->timerCallback();
    EXPECT_TRUE(recorder.recording.load());
}

TEST_F(BlockProcessing, liveNotesReachThePreviewSynthWithTheirTimeAndItRendersTheAudio)
{
    PreviewRecorder preview;
    model->previewNoteSink = &preview;
    player->chord(0, 10000000, {60});
    player->startHost(0.0);
    // Plays 2048 samples in four blocks of 512.
    player->play(2048, 512);
    ASSERT_EQ(preview.messages.size(), 1u);
    // The note-on of tick 0 lies at sample 0 of the first block.
    EXPECT_TRUE(preview.messages[0].isNoteOn(60));
    EXPECT_DOUBLE_EQ(preview.messages[0].getTimeStamp(), 1000.0); // the clock stands at 1,000,000 ms

    // A direct processBlock call with no MIDI and a stereo buffer of 256 samples; the preview sink
    // renders exactly that many.
    juce::AudioBuffer<float> audio(2, 256);
    juce::MidiBuffer none;
    model->processBlock(256, none, &audio);
    EXPECT_EQ(preview.renderedSamples, 256);
    model->previewNoteSink = nullptr;
}

TEST_F(BlockProcessing, changesFromAnotherThreadWaitForTheEngineThread)
{
    // The engine runs on its own thread; a change made elsewhere meanwhile is carried out by the
    // engine thread at its next block, never beside it.
    auto runBlockOnEngineThread = [this]
    {
        // The thread is joined at once, so blocks run one after another, but on a thread other
        // than the test's.
        std::thread engine([this] { player->play(512); });
        engine.join();
    };
    player->chord(0, 10000000, {60, 64});
    player->startHost(0.0);
    runBlockOnEngineThread();
    ASSERT_EQ(model->heldInputNotes.size(), 2);

    // Called from the test thread. The held notes are cleared only during the engine thread's next
    // block.
    model->removeAllInputNotesFromRunningSequencers(true);
    EXPECT_EQ(model->heldInputNotes.size(), 2); // not yet
    runBlockOnEngineThread();
    EXPECT_TRUE(model->heldInputNotes.isEmpty());
    EXPECT_TRUE(model->sequencers.isEmpty());
}
