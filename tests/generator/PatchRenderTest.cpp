// Rendering one patch: timing, chord changes, the input chord and its velocities, the closing
// pitch-bend events, and what happens to renders that are stale or abandoned.

#include "RenderFixture.h"
#include "generator/PatchRenderInput.h"
#include "support/MessagePump.h"

#include <gtest/gtest.h>

using namespace testing_support;

namespace
{
    // Renders the notes as space-separated numbers, so that a whole chord can be compared as one
    // string.
    juce::String joinedNotes(const juce::Array<int>& notes)
    {
        juce::StringArray texts;
        for (int note : notes)
            texts.add(juce::String(note));
        return texts.joinIntoString(" ");
    }

    /** Every event of every track of the file as (tick, bytes) text. */
    juce::StringArray pitchBendsOf(const juce::MidiFile& file)
    {
        // Only pitch-wheel messages are collected. Each one becomes its integer tick, a colon, and
        // its raw bytes in hex with no separators, in track order and then event order.
        juce::StringArray bends;
        for (int t = 0; t < file.getNumTracks(); ++t)
            for (const auto* holder : *file.getTrack(t))
                if (holder->message.isPitchWheel())
                    bends.add(
                        juce::String((int) holder->message.getTimeStamp()) + ":" +
                        juce::String::toHexString(holder->message.getRawData(), holder->message.getRawDataSize(), 0));
        return bends;
    }

    // Counts note-ons across every track. A note-on with velocity 0 is not counted, because
    // isNoteOn excludes it by default.
    int noteOnCount(const juce::MidiFile& file)
    {
        int count = 0;
        for (int t = 0; t < file.getNumTracks(); ++t)
            for (const auto* holder : *file.getTrack(t))
                count += holder->message.isNoteOn() ? 1 : 0;
        return count;
    }
}

TEST(PatchRenderInputTest, timingOfARender)
{
    struct Case
    {
        const char* what;
        int numerator, denominator;
        double length;
        int beats;
        int ticksPerBar;
        juce::int64 totalTicks;
        int repetitions;
    };
    // At 96 ticks per quarter note, a 4/4 bar is 384 ticks, and a 6/8 bar is 96 × 4 × 6 / 8 = 288
    // ticks. The total is the progression length rounded up to whole bars, so 1535 and 1536 give
    // four bars (1536) while 1537 gives five (1920).
    const Case cases[] = {
        {"four bars of 4/4 ending on tick 1535", 4, 4, 1535, 1, 384, 1536, 1},
        {"ending exactly on tick 1536 adds no bar", 4, 4, 1536, 1, 384, 1536, 1},
        {"one tick later adds a bar", 4, 4, 1537, 1, 384, 1920, 1},
        {"32 beats repeat four bars once", 4, 4, 1535, 32, 384, 3072, 2},
        {"16 beats fit four bars", 4, 4, 1535, 16, 384, 1536, 1},
        {"17 beats repeat four bars once", 4, 4, 1535, 17, 384, 3072, 2},
        {"6/8", 6, 8, 288, 1, 288, 288, 1},
        {"3/4", 3, 4, 576, 1, 288, 576, 1},
        {"7/8", 7, 8, 100, 1, 336, 336, 1},
        {"an empty progression is one bar", 4, 4, 0, 1, 384, 384, 1},
        {"a huge number of beats stays bounded", 4, 4, 1535, 2000000000, 384,
         (PatchRenderInput::maxTotalTicks / 1536) * 1536, (int) (PatchRenderInput::maxTotalTicks / 1536)},
    };
    for (const auto& c : cases)
    {
        const auto timing =
            PatchRenderInput::computeTiming(44100.0, 120.0, c.numerator, c.denominator, c.length, 96, c.beats);
        EXPECT_EQ(timing.ticksPerBar, c.ticksPerBar) << c.what;
        EXPECT_EQ(timing.totalTicks, c.totalTicks) << c.what;
        EXPECT_EQ(timing.repetitions, c.repetitions) << c.what;
        // 44100 samples per second at 120 beats per minute is 22050 samples per beat, and 22050 /
        // 96 = 229.6875 samples per tick.
        EXPECT_DOUBLE_EQ(timing.samplesPerTick, 229.6875) << c.what;
        // Whole samples per tick, truncated before the multiplication, in 64 bits.
        EXPECT_EQ(timing.totalSamples, 229 * c.totalTicks) << c.what;
    }

    // A numerator of zero or a sample rate of zero gives no ticks at all.
    EXPECT_EQ(PatchRenderInput::computeTiming(44100.0, 120.0, 0, 4, 1535, 96, 1).totalTicks, 0);
    EXPECT_EQ(PatchRenderInput::computeTiming(0.0, 120.0, 4, 4, 1535, 96, 1).totalTicks, 0);
}

TEST(PatchRenderInputTest, chordChangesAreListedFromTheLastChord)
{
    const auto list = PatchRenderInput::buildChordChanges(
        chordSequence({{0, 384, {48, 52, 55}}, {384, 768, {53, 57, 60}}, {768, 1152, {43, 47, 50}}}));
    // Entries run from the last chord back to the first. The third value is the earlier chord's
    // first note minus this chord's first note (53 − 43 = 10, 48 − 53 = −5), and the fourth is the
    // earlier chord's start tick.
    const juce::Array<ChordChangeInfo> expected{ChordChangeInfo{768, 43, 10, 384}, ChordChangeInfo{384, 53, -5, 0},
                                                ChordChangeInfo{0, 48, 0, 0}};
    EXPECT_EQ(list, expected);

    // A first chord after tick 0 keeps a step of 0: no chord is recorded at its previous tick.
    const auto late = PatchRenderInput::buildChordChanges(chordSequence({{96, 384, {50}}, {384, 768, {45}}}));
    const juce::Array<ChordChangeInfo> expectedLate{ChordChangeInfo{384, 45, 5, 96}, ChordChangeInfo{96, 50, 0, 0}};
    EXPECT_EQ(late, expectedLate);
    EXPECT_TRUE(PatchRenderInput::buildChordChanges({}).isEmpty());
}

TEST(PatchRenderInputTest, flatChordsByConsonance)
{
    const juce::Array<int> major{0, 2, 2, 1, 2, 2, 2};
    const juce::Array<int> minorPentatonic{0, 3, 2, 2, 3};
    const auto triads = chordSequence({{0, 384, {60, 64, 67}}, {384, 768, {48, 52, 55}}});
    struct Case
    {
        const char* requirement;
        int root;
        juce::Array<int> scale;
        const char* notes;
    };
    // Each requirement name picks which scale or chord pitches make up one flat chord over the
    // root. "flatHarmonic" alone yields no notes.
    const Case cases[] = {
        {"flatScaleTonicHarmonic5", 0, major, "36 40 43 45 47"},
        {"flatScaleTSDHarmonic3", 0, major, "36 41 43"},
        {"flatScaleTSDHarmonic2", 0, major, "36 43"},
        {"flatScaleTSDHarmonic3", 0, minorPentatonic, "36 41 43"},
        {"flatHarmonic", 0, major, ""},
        {"flatHarmonic3", 0, major, "40 36 43"},
        // Scale pitches only: the chord's own pitch classes are not candidates beyond the scale.
        {"flatScaleHarmonic3", 0, major, "36 40 43"},
        // Pitch classes below the root sit an octave higher.
        {"flatScaleTonicHarmonic3", 9, {0, 2, 1, 2, 2, 1, 2}, "45 52 48"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(joinedNotes(PatchRenderInput::flatChordNotes(c.requirement, c.root, c.scale, triads)), c.notes)
            << c.requirement << " root " << c.root;

    // Each scale name maps to a pentatonic index, and a name with no mapping gives -1.
    EXPECT_EQ(PatchRenderInput::pentatonicForScaleName("Ionian"), 6);
    EXPECT_EQ(PatchRenderInput::pentatonicForScaleName("Blues"), 7);
    EXPECT_EQ(PatchRenderInput::pentatonicForScaleName("Dorian"), 16);
    EXPECT_EQ(PatchRenderInput::pentatonicForScaleName("Mixolydian Pentatonic"), 17);
    EXPECT_EQ(PatchRenderInput::pentatonicForScaleName("Locrian"), -1);
    // Notes start at 36 plus the root and add each step in turn: 36, 38, 40, 43, 45. With root 9
    // they start at 45.
    EXPECT_EQ(joinedNotes(PatchRenderInput::pentatonicNotes(0, {0, 2, 2, 3, 2})), "36 38 40 43 45");
    EXPECT_EQ(joinedNotes(PatchRenderInput::pentatonicNotes(9, {0, 3, 2, 2, 3})), "45 48 50 52 55");

    // Two notes held over 1536 ticks give a note-on and a note-off for each, from tick 0 to tick
    // 1535.
    const auto flat = PatchRenderInput::flatChordSequence({36, 43}, 1536);
    ASSERT_EQ(flat.getNumEvents(), 4);
    EXPECT_EQ(flat.getEventTime(0), 0.0);
    EXPECT_EQ(flat.getEndTime(), 1535.0);
}

TEST(PatchRenderInputTest, velocityRequirements)
{
    struct Case
    {
        const char* requirement;
        int velocity;
    };
    // An empty requirement gives -1. "fixed" with no number, a non-numeric word or a lone "-"
    // falls back to 100, and so does a word other than "fixed". 255 is held at 127, and extra
    // spaces before the number are skipped.
    const Case cases[] = {{"", -1},           {"fixed 100", 100}, {"fixed 300", 44}, {"fixed 127", 127},
                          {"fixed 255", 127}, {"fixed x", 100},   {"fixed ", 100},   {"fixed  80", 80},
                          {"fixed -", 100},   {"loud", 100}};
    const auto chords = chordSequence({{0, 384, {60, 64}}});
    for (const auto& c : cases)
    {
        EXPECT_EQ(PatchRenderInput::velocityFor(c.requirement), c.velocity) << c.requirement;
        const auto applied = PatchRenderInput::withVelocity(chords, c.velocity);
        for (const auto* holder : applied)
        {
            if (holder->message.isNoteOn())
            {
                // A negative velocity leaves the notes at 100, as the test expects. Otherwise
                // every note-on carries the velocity given.
                EXPECT_EQ(holder->message.getVelocity(), c.velocity < 0 ? 100 : c.velocity) << c.requirement;
            }
        }
    }
}

TEST(PatchRenderInputTest, engineInputKeepsLowNotesAwayFromPageSwitches)
{
    // Notes 0 to 11 would switch the page: they enter the engine raised by whole octaves.
    const auto buffer = PatchRenderInput::engineInput(chordSequence({{0, 384, {0, 5, 11, 12, 127}}}), 229.6875);
    juce::StringArray seen;
    for (const auto event : buffer)
    {
        const auto message = event.getMessage();
        seen.add(juce::String(message.isNoteOn() ? "on" : "off") + juce::String(message.getNoteNumber()) + "@" +
                 juce::String(event.samplePosition));
        EXPECT_EQ(message.getChannel(), 1);
    }
    seen.sort(false);
    // Note-offs one tick before their time stamp.
    EXPECT_EQ(seen.joinIntoString(" "),
              "off127@87970 off12@87970 off12@87970 off17@87970 off23@87970 on127@0 on12@0 on12@0 on17@0 on23@0");
}

TEST(PatchRenderInputTest, aBufferWrittenInOneGoHoldsWhatAddingEventsOneByOneGives)
{
    auto eventsOf = [](const juce::MidiBuffer& buffer)
    {
        juce::StringArray events;
        for (const auto event : buffer)
            events.add(juce::String(event.samplePosition) + ":" +
                       juce::String::toHexString(event.data, event.numBytes, 0));
        return events;
    };
    const juce::uint8 sysex[] = {0x01, 0x02, 0x03, 0x04, 0x05};
    using Timed = PatchRenderInput::TimedEvent;
    // The cases cover an empty list, a single event, and several events sharing positions,
    // including a sysex message and a position far beyond the others.
    const std::vector<std::vector<Timed>> cases{
        {},
        {{0, juce::MidiMessage::noteOn(1, 60, (juce::uint8) 100)}},
        {{0, juce::MidiMessage::noteOn(1, 60, (juce::uint8) 100)},
         {0, juce::MidiMessage::noteOn(1, 64, (juce::uint8) 90)},
         {7, juce::MidiMessage::programChange(1, 5)},
         {7, juce::MidiMessage::createSysExMessage(sysex, (int) sizeof(sysex))},
         {2000000, juce::MidiMessage::noteOff(1, 60, (juce::uint8) 0)}},
    };
    for (const auto& events : cases)
    {
        juce::MidiBuffer oneByOne;
        for (const auto& event : events)
            oneByOne.addEvent(event.message, event.samplePosition);
        const auto written = PatchRenderInput::bufferOfSortedEvents(events);
        // The events must be the same and in the same order as adding them one by one, including
        // events that share a sample position.
        EXPECT_EQ(eventsOf(written), eventsOf(oneByOne));
        EXPECT_EQ(written.getNumEvents(), (int) events.size());
    }

    // The engine's input keeps the order the buffer gets when it is filled from the last event
    // to the first: within one position, the sequence's later events first.
    const auto chords = chordSequence({{0, 96, {60, 64, 67}}, {96, 192, {62, 65, 69}}, {96, 192, {60}}});
    juce::MidiBuffer reference;
    // The reference is built backwards, with each note-off turned into a velocity-0 note-off one
    // tick early and clamped at sample 0. This is the order the engine input is expected to
    // reproduce.
    for (int i = chords.getNumEvents(); --i >= 0;)
    {
        const auto& message = chords.getEventPointer(i)->message;
        const double time = message.getTimeStamp() * 229.6875;
        if (message.isNoteOn())
            reference.addEvent(message, (int) time);
        else
            reference.addEvent(juce::MidiMessage::noteOff(1, message.getNoteNumber(), (juce::uint8) 0),
                               (int) std::max(0.0, time - 229.6875));
    }
    EXPECT_EQ(eventsOf(PatchRenderInput::engineInput(chords, 229.6875)), eventsOf(reference));
}

TEST(PatchRenderTest, aPatchRendersThroughTheEngineAndEndsOnTheClosingPitchBends)
{
    RenderFixture fixture;
    // The second patch asks for 32 beats, so its render repeats the four-bar progression once.
    auto* patch = fixture.addRenderPatch("Arp", {{"0|1|2|1"}});
    auto* repeated = fixture.addRenderPatch("Long", {{"0|1|2|1"}}, 32);

    const auto settings = fixture.generator->takeRenderSettings();
    ASSERT_TRUE(
        fixture.generator->generateMidiDataForPatch(patch, settings.chordFile, settings.chordSequence, settings));
    EXPECT_TRUE(patch->isDataGenerated.load());
    // The progression is four bars of 384 ticks. Its four chords are listed from the last, which
    // starts at tick 1152.
    EXPECT_EQ(patch->loopLengthInTicks, 1536);
    EXPECT_EQ(patch->ticksPerQuarterNote, 96);
    EXPECT_EQ(patch->chordChangeInfos.size(), 4);
    EXPECT_EQ(patch->chordChangeInfos.getFirst().startTick, 1152);
    const auto file = patch->getMidiFile();
    // The file ends with a pitch-bend event on each of its last two ticks, 1534 and 1535.
    EXPECT_EQ(pitchBendsOf(file).joinIntoString(" "), "1534:e00240 1535:e00040");
    // Sixteenth notes over four bars.
    EXPECT_EQ(noteOnCount(file), 64);

    ASSERT_TRUE(
        fixture.generator->generateMidiDataForPatch(repeated, settings.chordFile, settings.chordSequence, settings));
    // Repeating the progression doubles the loop length, the chord entries and the note count, and
    // the closing pitch bends move to ticks 3070 and 3071.
    EXPECT_EQ(repeated->loopLengthInTicks, 3072);
    EXPECT_EQ(repeated->chordChangeInfos.size(), 8);
    EXPECT_EQ(pitchBendsOf(repeated->getMidiFile()).joinIntoString(" "), "3070:e00240 3071:e00040");
    EXPECT_EQ(noteOnCount(repeated->getMidiFile()), 128);
}

TEST(PatchRenderTest, staleAbandonedOrUnreadableRendersAreNotKept)
{
    struct Case
    {
        const char* what;
        std::function<void(RenderFixture&, RenderSettings&)> spoil;
    };
    // Each case spoils one thing after the settings have been taken: the swing, the chord hash, an
    // abort request, or a progression timed in frames. generateMidiDataForPatch must then refuse
    // the render.
    const Case cases[] = {
        {"the swing changed after the settings were taken",
         [](RenderFixture& f, RenderSettings&) { f.generator->setSwing(0.7); }},
        {"the chord hash changed",
         [](RenderFixture& f, RenderSettings&) { f.generator->setHashCodeForChordsAndScale(5); }},
        {"the pass was asked to stop", [](RenderFixture& f, RenderSettings&) { f.generator->abortRequested = true; }},
        {"the progression's time format is in frames",
         [](RenderFixture&, RenderSettings& s) { s.chordFile.setSmpteTimeFormat(25, 40); }},
    };
    for (const auto& c : cases)
    {
        RenderFixture fixture;
        auto* patch = fixture.addRenderPatch("Arp", {{"0|1|2|1"}});
        auto settings = fixture.generator->takeRenderSettings();
        c.spoil(fixture, settings);
        // The flag is cleared before the attempt, so that a rejected render is seen to leave it
        // false and to store no tracks.
        patch->setIsDataGenerated(false, true);
        EXPECT_FALSE(
            fixture.generator->generateMidiDataForPatch(patch, settings.chordFile, settings.chordSequence, settings))
            << c.what;
        EXPECT_FALSE(patch->isDataGenerated.load()) << c.what;
        EXPECT_EQ(patch->getMidiFile().getNumTracks(), 0) << c.what;
        // The abort flag is cleared again at the end of each case.
        fixture.generator->abortRequested = false;
    }
}

TEST(PatchRenderTest, rendersAreRepeatableAndIndependentOfEachOther)
{
    auto renderLibrary = [](RenderFixture& fixture)
    {
        // Every patch in the library is rendered, and each MIDI file is captured as bytes, so that
        // two passes can be compared exactly.
        fixture.generator->generatePatchesOutput(false, true, true, {});
        std::vector<juce::MemoryBlock> files;
        for (auto* patch : fixture.generator->patchModels)
        {
            EXPECT_TRUE(patch->isDataGenerated.load()) << patch->name;
            files.push_back(RenderFixture::bytesOf(patch->getMidiFile()));
        }
        return files;
    };

    RenderFixture fixture;
    fixture.addLibrary();
    const auto first = renderLibrary(fixture);
    const auto second = renderLibrary(fixture);
    ASSERT_EQ(first.size(), 3u);
    // A second pass over the same library must give byte-identical files, and two different
    // patches must not give the same file.
    EXPECT_EQ(first, second);
    EXPECT_NE(first[0], first[1]);

    // B rendered after A equals B rendered alone in a fresh instance.
    RenderFixture alone;
    // The same patch as the library's second entry, built alone in a fresh fixture, must match
    // byte for byte, so rendering earlier patches leaves nothing behind that changes it.
    auto* stabs = alone.addRenderPatch("Stabs", {{"0|-|0|-", "-|0|-|0"}, PatternModel::modeFullChord, 12, 0.6});
    alone.generator->generatePatchesOutput(false, true, true, {});
    EXPECT_EQ(RenderFixture::bytesOf(stabs->getMidiFile()), first[1]);
}

TEST(PatchRenderTest, theVelocityAScriptGivesReachesEveryRenderedNote)
{
    const auto workedExample = juce::File(LARKMOOR_TEST_DATA_DIR)
                                   .getChildFile("generatorScripts")
                                   .getChildFile("softGroove.txt")
                                   .loadFileAsString();
    struct Case
    {
        const char* what;
        juce::String script;
        const char* patch;
        int velocity;
    };
    const Case cases[] = {
        {"a velocity defined under a name of plain letters", workedExample, "soft groove", 80},
        {"\"fixed\" followed by a word", "Default Velocity: fixed x\n---\nName: word\nPage 1:\n", "word", 100},
        {"\"fixed\" followed by nothing", "Name: nothing\nPage 1:\nVelocity: fixed \n", "nothing", 100},
    };
    for (const auto& c : cases)
    {
        RenderFixture fixture;
        // Each page starts from a container of sixteenth notes.
        const auto container = fixture.containerFor({{"0|1|2|1"}});
        // The source container is inserted after every "Page 1:" header, so each page starts from
        // sixteenth notes before its own lines run.
        fixture.generator->loadPatchesFromScript(c.script.replace("Page 1:\n", "Page 1:\n" + container + "\n"));
        for (auto* patch : fixture.generator->patchModels)
            patch->setIsDataGenerated(false, true);
        fixture.generator->generatePatchesOutput(false, true, true, {});
        PatchModel* patch = nullptr;
        // The patch is found by its name after parsing, so a case fails cleanly at the null check
        // if no patch of that name exists.
        for (auto* candidate : fixture.generator->patchModels)
            if (candidate->name == c.patch)
                patch = candidate;
        ASSERT_NE(patch, nullptr) << c.what;
        const auto file = patch->getMidiFile();
        EXPECT_GT(noteOnCount(file), 0) << c.what;
        for (int t = 0; t < file.getNumTracks(); ++t)
            for (const auto* holder : *file.getTrack(t))
            {
                if (holder->message.isNoteOn())
                {
                    EXPECT_EQ(holder->message.getVelocity(), c.velocity) << c.what;
                }
            }
    }
}
