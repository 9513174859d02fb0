/*
 * Drives a Sequencer through SequencerFixture and checks the raw MIDI it writes. Note-ons and
 * note-offs are clamped to MIDI ranges and carry the pattern's channel, and note-offs are stamped
 * one tick after the stop's offset. The tests also cover how steps become notes (chord inversions,
 * octaves, strum, velocity, note-array bounds, chord transformers, the late-join window), how a
 * chord change mid-pattern is handled, and bounded random options. The local raw and notesOf
 * helpers flatten the sequencer's output into status, note, velocity and stamp, keeping output
 * order, because most assertions compare sequences of notes.
 */
#include "SequencerFixture.h"

#include "core/StepData.h"

namespace
{
    // One output message split into its first three bytes plus its time stamp; the stamp is the
    // tick offset that the fixture subtracts from the processed tick.
    struct RawEvent
    {
        int status;
        int note;
        int velocity;
        double stamp;
    };

    std::vector<RawEvent> raw(const Sequencer::Output& output)
    {
        std::vector<RawEvent> events;
        for (const auto& owned : output)
        {
            const auto* data = owned.message.getRawData();
            // Only note-ons and note-offs reach this helper in these tests, and both have exactly
            // three raw bytes, so indexing data[2] stays in range.
            events.push_back({data[0], data[1], data[2], owned.message.getTimeStamp()});
        }
        return events;
    }

    // Keeps output order, so a comparison also checks the order in which the sequencer emitted the
    // notes.
    std::vector<int> notesOf(const std::vector<RawEvent>& events)
    {
        std::vector<int> notes;
        for (const auto& e : events)
            notes.push_back(e.note);
        return notes;
    }
}

using Ticks = std::vector<juce::int64>;
using Notes = std::vector<int>;

//==================================================================================================
// Note output

TEST_F(SequencerFixture, noteOnsAndOffsAreLimitedToMidiRangesAndCarryThePatternsChannel)
{
    // On and off status bytes are 0x90 and 0x80 plus the channel minus one. Channel 20 is held at
    // 16 (0x9F), and channels 0 and -3 fall back to channel 1 (0x90).
    const struct
    {
        int channel;
        int onStatus;
        int offStatus;
    } channels[] = {{1, 0x90, 0x80}, {16, 0x9F, 0x8F}, {20, 0x9F, 0x8F}, {0, 0x90, 0x80}, {-3, 0x90, 0x80}};
    const int id = idOf(5);
    for (const auto& c : channels)
    {
        pattern(5)->channel = c.channel; // any stored value, as files may hold
        page->contentChanged();          // written directly, so counted by hand
        // A fresh sequencer for each channel, so notes started in an earlier round are not stopped
        // again here.
        auto& s = start(1, {60});
        output.clearQuick();
        // Note 130 is clamped to 127 and velocity 200 to 127; on the next line note -3 is clamped
        // to 0 while velocity 90 is kept.
        s.createNoteOnMessage(id, 130, 200, output, 0.0);
        s.createNoteOnMessage(id, -3, 90, output, 0.0);
        // Emits one velocity-0 note-off per sounding note, in start order, and clears the
        // pattern's sounding list, which the check after it confirms.
        s.stopAllNotesForPatternId(id, output, 0.0, false);
        const auto events = raw(output);
        ASSERT_EQ(events.size(), (size_t) 4) << c.channel;
        EXPECT_EQ(events[0].status, c.onStatus) << c.channel;
        EXPECT_EQ(events[0].note, 127);
        EXPECT_EQ(events[0].velocity, 127);
        EXPECT_EQ(events[1].note, 0);
        EXPECT_EQ(events[1].velocity, 90);
        EXPECT_EQ(events[2].status, c.offStatus) << c.channel;
        EXPECT_EQ(notesOf({events[2], events[3]}), (Notes{127, 0}));
        EXPECT_EQ(events[2].velocity, 0);
        EXPECT_EQ(output[0].patternId, id);
        EXPECT_TRUE(s.getSoundingNotes(id).isEmpty());
    }

    // A pattern id without a pattern plays on channel 1.
    output.clearQuick();
    // 99999 is not the id of any pattern on the page, so no channel can be read and status 0x90
    // (channel 1) results.
    start(1, {60}).createNoteOnMessage(99999, 60, 100, output, 0.0);
    EXPECT_EQ(raw(output)[0].status, 0x90);
}

TEST_F(SequencerFixture, aNoteStartedTwiceGetsTwoNoteOffsStampedOneTickLater)
{
    auto& s = start(1, {60});
    const int id = idOf(0);
    s.createNoteOnMessage(id, 64, 100, output, 0.0);
    s.createNoteOnMessage(id, 64, 100, output, 0.0);
    output.clearQuick();
    // Each of the two identical note-ons gets its own note-off. The stamp is the offset minus one:
    // 3 gives 2.0, so the off lands one tick after the stop. The second stop below finds nothing
    // left.
    s.stopAllNotesForPatternId(id, output, 3.0, false); // a catch-up offset of 3
    const auto events = raw(output);
    ASSERT_EQ(events.size(), (size_t) 2);
    for (const auto& e : events)
    {
        EXPECT_EQ(e.status, 0x80);
        EXPECT_EQ(e.note, 64);
        EXPECT_EQ(e.stamp, 2.0);
    }
    output.clearQuick();
    s.stopAllNotesForPatternId(id, output, 0.0, false);
    EXPECT_TRUE(output.isEmpty());
}

TEST_F(SequencerFixture, sparedChordTonesKeepSoundingUntilTheNextFullStop)
{
    auto& s = start(1, {48, 52}); // pitch classes C and E
    const int id = idOf(5);
    for (int note : {60, 64, 67})
        s.createNoteOnMessage(id, note, 100, output, 0.0);

    output.clearQuick();
    // With sparing on, notes whose pitch class is among the input notes stay sounding: 48 (C) and
    // 52 (E) spare 60 and 64, while 67 (G) ends.
    s.stopAllNotesForPatternId(id, output, 0.0, true);
    EXPECT_EQ(notesOf(raw(output)), (Notes{67}));
    EXPECT_EQ(s.getSoundingNotes(id), juce::Array<int>({60, 64}));

    // The spared tones are still owned: ending the sequencer ends them.
    output.clearQuick();
    s.stopAllNotes(output, 0.0);
    const auto events = raw(output);
    EXPECT_EQ(notesOf(events), (Notes{60, 64}));
    for (const auto& e : events)
        EXPECT_EQ(e.status, 0x80);
    EXPECT_TRUE(s.getSoundingNotes(id).isEmpty());
}

TEST_F(SequencerFixture, stopAllNotesEndsEveryPatternInStartOrder)
{
    auto& s = start(1, {60});
    s.createNoteOnMessage(idOf(3), 62, 100, output, 0.0);
    s.createNoteOnMessage(idOf(1), 70, 100, output, 0.0);
    s.createNoteOnMessage(idOf(3), 65, 100, output, 0.0);
    output.clearQuick();
    // Pattern 3 started its first note before pattern 1, so both of its notes end first. An offset
    // of 0 stamps -1.0, which is one tick after the current tick.
    s.stopAllNotes(output, 0.0);
    EXPECT_EQ(notesOf(raw(output)), (Notes{62, 65, 70}));
    EXPECT_EQ(output[0].patternId, idOf(3));
    EXPECT_EQ(output[2].patternId, idOf(1));
    EXPECT_EQ(output[0].message.getTimeStamp(), -1.0);
}

//==================================================================================================
// Notes from a step

TEST_F(SequencerFixture, wholeChordModeInvertsByNoteValueAndShiftsByOctaves)
{
    auto* p = setPattern(0, "0|-|-|-");
    p->setMode(PatternModel::modeFullChord);
    const struct
    {
        const char* token;
        int pageOctave;
        int patternOctave;
        Notes notes;
    } cases[] = {
        {"0", 0, 0, {60, 64, 67}},  {"1", 0, 0, {64, 67, 72}},    {"-1", 0, 0, {55, 60, 64}},
        {"4", 0, 0, {76, 79, 84}},  {"1B", 0, 0, {76, 79, 84}},   {"0B(-2)", 0, 0, {36, 40, 43}},
        {"0", 1, -1, {60, 64, 67}}, {"-1B", -1, 0, {55, 60, 64}}, {"0", 0, 1, {72, 76, 79}},
    };
    for (const auto& c : cases)
    {
        page->setOctaveShift(c.pageOctave);
        p->setOctShift(c.patternOctave);
        StepData step(c.token, 0);
        // Restarted for each case so that notes from the previous token cannot add to the output.
        auto& s = start(1, {60, 64, 67});
        output.clearQuick();
        playNoteStep(s, *p, step);
        EXPECT_EQ(notesOf(raw(output)), c.notes) << c.token;
    }
}

TEST_F(SequencerFixture, strumSpreadsTheChordOverHalfASecondAtFullStrum)
{
    const struct
    {
        const char* token;
        double tempo;
        std::vector<std::pair<juce::int64, int>> notes; // tick, note
    } cases[] = {
        {"0S(10)", 120.0, {{0, 60}, {48, 64}, {96, 67}}}, {"0S(10)", 60.0, {{0, 60}, {24, 64}, {48, 67}}},
        {"0S(5)", 120.0, {{0, 60}, {4, 64}, {9, 67}}},    {"0S(-5)", 120.0, {{0, 67}, {4, 64}, {9, 60}}},
        {"0S(2)", 120.0, {{0, 60}, {1, 64}, {1, 67}}},
    };
    for (const auto& c : cases)
    {
        model->tempo = c.tempo;
        setPattern(0, juce::String(c.token) + "|-|-|-|-|-|-|-")->setMode(PatternModel::modeFullChord);
        start(1, {60, 64, 67});
        std::vector<std::pair<juce::int64, int>> played;
        for (const auto& e : run(0, 150))
            if (e.noteOn)
                played.emplace_back(e.tick, e.note);
        EXPECT_EQ(played, c.notes) << c.token << " at " << c.tempo;
    }
}

TEST_F(SequencerFixture, aStrummedNoteStartedByOtherMeansDoesNotSoundTwice)
{
    auto* p = setPattern(0, "0S(10)|-|-|-|-|-|-|-");
    p->setMode(PatternModel::modeFullChord);
    start(1, {60, 64, 67});
    run(0, 10);
    // By tick 10 only 60 has started; 64 and 67 wait as delayed notes. Starting 64 on the same
    // channel from pattern 7 drops the waiting 64, so only 67 follows.
    EXPECT_EQ(sequencer->getNumberOfDelayedNotes(), 2);
    sequencer->createNoteOnMessage(idOf(7), 64, 100, output, 0.0); // same channel, other pattern
    EXPECT_EQ(sequencer->getNumberOfDelayedNotes(), 1);
    const auto later = run(11, 150);
    EXPECT_EQ(noteOnNotes(later), (Notes{67}));
}

TEST_F(SequencerFixture, noteVelocityScalesTheInputVelocityAndNeverFallsToZero)
{
    auto* p = setPattern(0, "0|-|-|-");
    const struct
    {
        double stepVelocity;
        int inputVelocity;
        int expected;
    } cases[] = {{0.5, 100, 50}, {0.001, 100, 1}, {1.0, 127, 127}, {1.5, 127, 127}, {40.0, 127, 127}};
    for (const auto& c : cases)
    {
        StepData step("0", 0);
        step.velocity = c.stepVelocity;
        auto& s = start(1, {60}, (juce::uint8) c.inputVelocity);
        output.clearQuick();
        playNoteStep(s, *p, step);
        ASSERT_EQ(output.size(), 1);
        EXPECT_EQ(output[0].message.getVelocity(), c.expected) << c.stepVelocity;
    }
}

TEST_F(SequencerFixture, singleNotesPickFromTheNoteArrayWithThePageOctave)
{
    page->scaleModel.setScaleNumber(6); // C major pentatonic: 0 2 4 7 9
    page->setOctaveShift(1);
    page->setPatternTriggerType(PageModel::triggerSingleNotes);
    setPattern(0, "2|9|-9|-");
    start(0, {60});
    const auto events = run(0, 48);
    // Note values 2, 9 and -9 from the array ... 60 62 64 67 69 ... with 60 at the zero index.
    EXPECT_EQ(noteOnNotes(events), (Notes{64 + 12, 81 + 12, 38 + 12}));
    EXPECT_EQ(sequencer->noteArray->notes[sequencer->noteArray->zeroIndex], 60);
}

TEST_F(SequencerFixture, noteValuesBeyondTheArrayEndsTakeItsFirstOrLastEntry)
{
    auto* p = setPattern(0, "0|-|-|-");
    auto& s = start(1, {60, 64, 67});
    // The note array ends at 127 and starts at 0, so out-of-range indices take those edge entries
    // instead of failing.
    for (const auto& [token, expected] : std::vector<std::pair<const char*, int>>{{"1000", 127}, {"-1000", 0}})
    {
        StepData step(token, 0);
        output.clearQuick();
        playNoteStep(s, *p, step);
        EXPECT_EQ(raw(output)[0].note, expected) << token;
    }
}

TEST_F(SequencerFixture, chordTransformersApplyInPatternPageModelOrderExceptForSingleNotes)
{
    auto* p = setPattern(0, "0|-|-|-");
    p->setMode(PatternModel::modeFullChord);
    page->inputTransformer.setValuesFromString("3_");  // keep only the bass
    model->inputTransformer.setValuesFromString("1_"); // remove the bass
    StepData step("0", 0);

    // Builds a new sequencer with the trigger type and returns the notes that the single step
    // yields.
    auto playedChord = [&](int triggerType)
    {
        auto& s = start(triggerType, {60, 64, 67});
        output.clearQuick();
        playNoteStep(s, *p, step);
        return notesOf(raw(output));
    };
    // With both page and model transformers set, the page's keep-bass result (60) stands alone.
    // Chaining the two, page then model, would leave nothing. Clearing pattern and page lets the
    // model's remove-bass give 64 67. So only the most specific set transformer acts.
    EXPECT_EQ(playedChord(1), (Notes{60}));
    p->inputTransformer.setValuesFromString("22_"); // bass and top
    EXPECT_EQ(playedChord(1), (Notes{60, 67}));
    p->inputTransformer.setValuesFromString("");
    page->inputTransformer.setValuesFromString("");
    EXPECT_EQ(playedChord(1), (Notes{64, 67}));

    page->setPatternTriggerType(PageModel::triggerSingleNotes);
    // On a single-notes page no transformer is applied, even with trigger type 2, so the full
    // input chord plays.
    EXPECT_EQ(playedChord(2), (Notes{60, 64, 67}));
}

TEST_F(SequencerFixture, notesJoiningDuringTheLateWindowSoundLikeTheFirstStep)
{
    auto* p = setPattern(0, "0B|-|-|-");
    p->setMode(PatternModel::modeFullChord);
    start(1, {60}, 90);
    auto events = run(0, 0);
    // Step 0B raises 60 by an octave to 72. The sequencer remembers that 12-semitone offset and
    // the start velocity 90 for notes that join late.
    EXPECT_EQ(noteOnNotes(events), (Notes{72}));
    EXPECT_EQ(sequencer->getLateNoteTicks(), Sequencer::lateNoteWindowTicks);
    EXPECT_EQ(sequencer->getLateVelocity(), 90);
    EXPECT_EQ(sequencer->getLateOctaveOffset(), 12);

    sequencer->addInputNote(64, 127);
    events = run(1, 1);
    // 64 joins at tick 1, inside the window, and plays at once as 76 with velocity 90, not the 127
    // given to addInputNote.
    ASSERT_EQ(events.size(), (size_t) 1);
    EXPECT_EQ(events[0].note, 76);
    EXPECT_EQ(events[0].velocity, 90);

    // After the window, joining notes wait for the next step.
    run(2, 20);
    sequencer->addInputNote(67, 127);
    // No note is produced, because the window has closed by tick 21.
    EXPECT_TRUE(run(21, 21).empty());
}

//==================================================================================================
// Chord changes on a page that plays chords in sequence

TEST_F(SequencerFixture, chordChangeDuringAnEmptyStepPlaysTheChordChangeStep)
{
    page->setPatternTriggerType(PageModel::triggerChordsSequence);
    auto* p = setPattern(0, "0|-|-|-|-|-|-|-");
    p->setMode(PatternModel::modeFullChord);

    const struct
    {
        int code;
        Notes offsAtChange;
        Notes onsAtChange;
        Notes endedAtNextCycle;
    } cases[] = {
        {InputTransformer::chordChangeStopAllNotes, {60, 64, 67}, {}, {}},
        // The chord tones C and E sound on and end with the pattern's next stop.
        {InputTransformer::chordChangeStopNonChordNotes, {67}, {}, {60, 64}},
        {InputTransformer::chordChangeTriggerZero, {60, 64, 67}, {60, 64, 69}, {60, 64, 69}},
        {InputTransformer::chordChangeRepeatLastTrigger, {60, 64, 67}, {60, 64, 69}, {60, 64, 69}},
    };
    for (const auto& c : cases)
    {
        page->inputTransformer.setChordChangeValue(c.code);
        // Step 0 plays C E G at tick 0. At tick 48, during an empty step, G is swapped for A, and
        // the chord-change code decides what happens.
        start(2, {60, 64, 67});
        run(0, 47);
        sequencer->inputNotes.removeFirstMatchingValue(67);
        sequencer->addInputNote(69, 127);
        Notes offs, ons;
        // Stop-non-chord ends only 67, because 60 and 64 belong to the new chord. Trigger-zero and
        // repeat-last both replay step 0, the last step triggered, with 60 64 69.
        for (const auto& e : run(48, 48))
            (e.noteOn ? ons : offs).push_back(e.note);
        EXPECT_EQ(offs, c.offsAtChange) << c.code;
        EXPECT_EQ(ons, c.onsAtChange) << c.code;

        Notes ended;
        for (const auto& e : run(49, 192))
            if (!e.noteOn)
                ended.push_back(e.note);
        std::sort(ended.begin(), ended.end());
        EXPECT_EQ(ended, c.endedAtNextCycle) << c.code;
    }
}

TEST_F(SequencerFixture, noteAndOctaveOptionsFromAFileStayBoundedHoweverLargeTheyAre)
{
    // Amounts near the ends of the int range, as a damaged or hostile page file may carry them.
    // The largest draw of each option must end at the edge of the MIDI range, not wrap around.
    auto* p = setPattern(0, "0|-|-|-");
    p->setMode(PatternModel::modeFullChord);
    const struct
    {
        const char* token;
        juce::uint32 amountBits; // the amount draw: all ones is the largest amount
        Notes notes;
    } cases[] = {
        {"0{n(100,2147483647)}", 0xffffffffu, {127}},           {"0{n(100,-2147483647)}", 0u, {0}},
        {"0{o(100,2147483647)}", 0xffffffffu, {127, 127, 127}}, {"0{o(100,-2147483647)}", 0u, {0, 0, 0}},
        {"-1{n(100,2147483647)}", 0xffffffffu, {127}},
    };
    for (const auto& c : cases)
    {
        StepData step(c.token, 0);
        auto& s = start(1, {60, 64, 67});
        // Leftover draws from the previous case are cleared, so each case draws the chance,
        // direction and amount in order. thenInt(0, 100) queues (0·2^32 + 99) / 100 = 0.
        random.script.clear();
        random.thenInt(0, 100).then(0).then(c.amountBits); // applies; direction (when drawn) and amount
        output.clearQuick();
        playNoteStep(s, *p, step);
        // An octave option shifts each of the three chord tones, so each one stops at 127 or 0
        // separately.
        EXPECT_EQ(notesOf(raw(output)), c.notes) << c.token;
    }
}
