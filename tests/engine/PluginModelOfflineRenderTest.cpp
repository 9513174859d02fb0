// Offline rendering through PluginModel::processBlock as the generator drives it: the exact notes
// of a hand-derived render, events between ticks, and repeatability across renders.

#include "BlockPlayer.h"
#include "app/PluginModel.h"
#include "core/PageModel.h"
#include "core/PatternModel.h"
#include "engine/MidiFileRecorder.h"
#include "engine/RandomSource.h"
#include "engine/SeededRandomSource.h"
#include "support/MessagePump.h"

#include <gtest/gtest.h>

#include <memory>

namespace
{
    /** Reads "note start end velocity channel" lines, skipping comments. */
    std::vector<RecordedNote> readNoteFixture(const juce::String& name)
    {
        const auto file = juce::File(LARKMOOR_TEST_DATA_DIR).getChildFile(name);
        juce::StringArray lines;
        file.readLines(lines);
        std::vector<RecordedNote> notes;
        for (auto& line : lines)
        {
            if (line.trim().isEmpty() || line.trimStart().startsWith("#"))
                continue;
            juce::StringArray fields;
            fields.addTokens(line, " ", "");
            fields.removeEmptyStrings();
            notes.push_back({fields[0].getIntValue(), fields[1].getIntValue(), fields[2].getIntValue(),
                             fields[3].getIntValue(), fields[4].getIntValue()});
        }
        return notes;
    }

    /** Draws from a seeded generator and asks the model to abandon its render at a given draw,
        as a new render request from another thread would.
    */
    class AbortingRandomSource final : public RandomSource
    {
    public:
        AbortingRandomSource(PluginModel& m, int abortAtDraw) : model(m), abortAt(abortAtDraw) {}
        juce::uint32 nextBits() noexcept override
        {
            if (++draws == abortAt)
                model.abortRender = true;
            return seeded.nextBits();
        }

        PluginModel& model;
        const int abortAt;
        int draws = 0;
        SeededRandomSource seeded{11};
    };

    using Chord = OfflineRender::Chord;

    const std::vector<Chord> oneBarOfCMajor{{0, 384, {60, 64, 67}}};
    const std::vector<Chord> fourChords{
        {0, 384, {60, 64, 67}}, {384, 768, {57, 60, 64}}, {768, 1152, {53, 57, 60}}, {1152, 1536, {55, 59, 62}}};

    PatternModel* patternAt(PluginModel& model, int position)
    {
        return model.getPatternModelForId(model.getPage(0)->patternIDs[position]);
    }

    /** Set-up A: two groups chosen at random, a child pattern of full chords, swing. */
    void setUpPageA(PluginModel& model)
    {
        auto* page = model.getPage(0);
        page->setSwing(0.6);
        patternAt(model, 0)->setFromPatternString("0|1|2|1|0|-|3|-");
        patternAt(model, 1)->setFromPatternString("0|-|0|-");
        patternAt(model, 1)->setInputSource(-1);
        patternAt(model, 1)->setActive(1, true);
        patternAt(model, 1)->setMode(PatternModel::modeFullChord);
        patternAt(model, 2)->setFromPatternString("2|1|0|1");
        patternAt(model, 2)->setActive(1, true);
    }

    /** Set-up B: one pattern of short notes on the page-grid with octave jumps, trigger type 0. */
    void setUpPageB(PluginModel& model)
    {
        auto* page = model.getPage(0);
        page->setSwing(0.5);
        page->setPatternTriggerType(PageModel::triggerSingleNotes);
        for (int position = 1; position < 4; ++position)
            patternAt(model, position)->setActive(0, true);
        patternAt(model, 0)->setFromPatternString("0|0B|-|1|#|2");
        patternAt(model, 0)->setNoteLength(12);
    }

    class OfflineRenderTest : public ::testing::Test
    {
    protected:
        /** Renders with a freshly seeded random source, as repeatable renders need. */
        juce::MemoryBlock renderWithSeed(PluginModel& model, const std::vector<Chord>& chords, int lengthTicks)
        {
            auto random = std::make_unique<SeededRandomSource>(5);
            model.engineRandomSource = random.get();
            auto bytes = OfflineRender::renderToFile(model, chords, lengthTicks);
            model.engineRandomSource = nullptr;
            return bytes;
        }
    };
}

TEST_F(OfflineRenderTest, theDefaultPageOverOneBarOfCMajorPlaysTheHandDerivedNotes)
{
    PluginModel model;
    ASSERT_DOUBLE_EQ(model.samplesPerTick, 229.6875);
    const auto expected = readNoteFixture("offlineRenderDefaultPageCMajorOneBar.txt");
    ASSERT_EQ(expected.size(), 8u);

    auto input = OfflineRender::chordBuffer(model, oneBarOfCMajor);
    const auto output = OfflineRender::render(model, input, 384);

    EXPECT_EQ(notesOf(model.midiFileRecorder->midiFile), expected);
    ASSERT_EQ(model.midiFileRecorder->midiFile.getNumTracks(), 1);
    EXPECT_TRUE(model.midiFileRecorder->finalized.load());
    EXPECT_EQ(model.midiFileRecorder->getEndTick(), 385);

    // The output buffer carries the same notes at their ticks' sample positions (a note-off goes
    // out at the tick of the pre-step visit, one tick before its stamp).
    std::vector<std::pair<int, int>> noteOnPositions;
    for (const auto event : output)
        if (event.getMessage().isNoteOn())
            noteOnPositions.emplace_back(event.getMessage().getNoteNumber(), event.samplePosition);
    ASSERT_EQ(noteOnPositions.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i)
    {
        EXPECT_EQ(noteOnPositions[i].first, expected[i].note);
        EXPECT_EQ(noteOnPositions[i].second, (int) std::floor(expected[i].start * model.samplesPerTick));
    }

    // The playback is over and nothing is left waiting or sounding.
    EXPECT_FALSE(model.playbackStarted);
    EXPECT_TRUE(model.heldInputNotes.isEmpty());
    EXPECT_TRUE(model.sequencers.isEmpty());
    EXPECT_TRUE(model.playingNotes.isEmpty());
}

TEST_F(OfflineRenderTest, inputEventsBetweenTicksAreTakenAtTheNextTick)
{
    // Chord events that miss the tick positions (here by 5 samples) are handled at the next tick,
    // exactly as if they had been placed on it.
    for (int offset : {1, 5, 200})
    {
        SCOPED_TRACE(offset);
        PluginModel onTick;
        juce::MidiBuffer aligned;
        PluginModel offTick;
        juce::MidiBuffer shifted;
        for (int note : {60, 64, 67})
        {
            aligned.addEvent(juce::MidiMessage::noteOn(1, note, (juce::uint8) 100), 229); // tick 1
            shifted.addEvent(juce::MidiMessage::noteOn(1, note, (juce::uint8) 100), offset);
            aligned.addEvent(juce::MidiMessage::noteOff(1, note), 44100); // tick 192
            shifted.addEvent(juce::MidiMessage::noteOff(1, note), 44100 - offset);
        }
        OfflineRender::render(onTick, aligned, 384);
        OfflineRender::render(offTick, shifted, 384);

        const auto notes = notesOf(offTick.midiFileRecorder->midiFile);
        ASSERT_FALSE(notes.empty());
        EXPECT_EQ(notes.front().start, 1);
        EXPECT_EQ(notes, notesOf(onTick.midiFileRecorder->midiFile));
    }
}

TEST_F(OfflineRenderTest, theSameSetUpRendersToTheSameBytes)
{
    PluginModel model;
    setUpPageA(model);
    const auto first = renderWithSeed(model, fourChords, 1536);
    const auto second = renderWithSeed(model, fourChords, 1536);
    EXPECT_GT(notesOf(model.midiFileRecorder->midiFile).size(), 20u);
    EXPECT_EQ(first, second);

    PluginModel fresh;
    setUpPageA(fresh);
    EXPECT_EQ(renderWithSeed(fresh, fourChords, 1536), first);
}

TEST_F(OfflineRenderTest, aRenderAfterAnotherGivesTheBytesOfAFreshModel)
{
    // A ends with its chord still held and notes sounding: its sequencer, held notes, sounding
    // notes and chord memory must not reach B.
    PluginModel model;
    setUpPageA(model);
    model.getPage(0)->inputTransformer.setValuesFromString("13,0,0,0,0,0,0_");
    renderWithSeed(model, {{0, 2000, {60, 64, 67}}, {192, 2000, {62}}}, 700);
    ASSERT_FALSE(model.sequencers.isEmpty()); // A left a running sequencer behind
    model.getPage(0)->inputTransformer.setValuesFromString("");
    setUpPageB(model);
    const auto afterA = renderWithSeed(model, fourChords, 1536);

    PluginModel fresh;
    setUpPageB(fresh);
    const auto clean = renderWithSeed(fresh, fourChords, 1536);
    EXPECT_GT(notesOf(fresh.midiFileRecorder->midiFile).size(), 20u);
    EXPECT_EQ(afterA, clean);
}

TEST_F(OfflineRenderTest, anAbandonedRenderLeavesNothingBehind)
{
    PluginModel model;
    setUpPageA(model);
    AbortingRandomSource aborting(model, 3);
    model.engineRandomSource = &aborting;
    auto input = OfflineRender::chordBuffer(model, fourChords);
    const int eventsBefore = input.getNumEvents();

    model.offlineRender = true;
    model.resetTickClock();
    const auto output = model.processBlock((int) (1536 * model.samplesPerTick), input, nullptr, &model);
    ASSERT_GE(aborting.draws, 3);

    // The input is handed back untouched, and the playback is over without a trace.
    EXPECT_EQ(input.getNumEvents(), eventsBefore);
    EXPECT_EQ(output.getNumEvents(), eventsBefore);
    auto in = input.cbegin();
    for (const auto event : output)
    {
        const auto original = *in++;
        EXPECT_EQ(event.samplePosition, original.samplePosition);
        EXPECT_EQ(event.getMessage().getDescription(), original.getMessage().getDescription());
    }
    EXPECT_FALSE(model.playbackStarted);
    EXPECT_FALSE(model.midiFileRecorder->recording.load());
    EXPECT_EQ(model.midiFileRecorder->noteOnCount, 0);
    EXPECT_TRUE(model.sequencers.isEmpty());
    EXPECT_TRUE(model.heldInputNotes.isEmpty());
    EXPECT_TRUE(model.playingNotes.isEmpty());

    // The generator ends its render as usual; the next render equals a clean one.
    model.hostStopsPlaying();
    model.offlineRender = false;
    model.engineRandomSource = nullptr;
    const auto afterAbandon = renderWithSeed(model, fourChords, 1536);

    PluginModel fresh;
    setUpPageA(fresh);
    EXPECT_EQ(afterAbandon, renderWithSeed(fresh, fourChords, 1536));
}

TEST_F(OfflineRenderTest, aTickLengthBelowOneSampleOrInvalidNeverHangs)
{
    PluginModel model;
    // Below one sample per tick every position is a tick: the render still ends, with every tick.
    model.samplesPerTick = 0.5;
    auto input = OfflineRender::chordBuffer(model, oneBarOfCMajor);
    model.offlineRender = true;
    model.resetTickClock();
    model.processBlock(192, input, nullptr);
    EXPECT_EQ(model.tickCounter, 191);
    model.hostStopsPlaying();

    // A tick length that is not a positive number places no tick at all.
    for (double invalid : {0.0, -3.0, std::nan("")})
    {
        model.samplesPerTick = invalid;
        model.resetTickClock();
        juce::MidiBuffer chord;
        chord.addEvent(juce::MidiMessage::noteOn(1, 60, (juce::uint8) 100), 0);
        model.processBlock(44100, chord, nullptr);
        EXPECT_EQ(model.tickCounter, -1) << invalid;
        EXPECT_TRUE(model.sequencers.isEmpty()) << invalid;
        model.hostStopsPlaying();
    }
    model.offlineRender = false;
}

TEST_F(OfflineRenderTest, thePatchModelSelectsItsPageAgainAtTickZero)
{
    for (bool withPatch : {true, false})
    {
        SCOPED_TRACE(withPatch);
        PluginModel model;
        testing_support::pumpPendingMessages(); // messages of the construction
        testing_support::MessageRecorder messages(model);
        auto input = OfflineRender::chordBuffer(model, oneBarOfCMajor);
        OfflineRender::render(model, input, 384, withPatch);
        testing_support::pumpPendingMessages();
        EXPECT_EQ(messages.count("pageChange"), withPatch ? 1 : 0);
        // Either way the chord plays: a hard stop at tick 0 lets the held notes start again.
        EXPECT_EQ(notesOf(model.midiFileRecorder->midiFile).size(), 8u);
    }
}
