/*
 * Tests for DawSyncedMidiFilePlayer: how long its loop is, how it plays a file in step with clock
 * ticks, how it releases held notes, and how it takes new files while playing. Helpers build MIDI
 * files at 96 ticks per quarter. `tick` drives the player directly, with no clock in between, and
 * returns what one tick sends. One test instead plays through ClockTickManager with a
 * FakeTransport so that timing is checked in samples. The last test hands files over from another
 * thread while an audio thread keeps ticking.
 */
#include "host/DawSyncedMidiFilePlayer.h"
#include "HostFixtures.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace
{
    struct Event
    {
        // A time stamp in file ticks, 96 per quarter as makeFile sets them.
        double time;
        juce::MidiMessage message;
    };

    /** A file at 96 ticks per quarter: track 0 holds `events` (and the time signature when it is
        given), track 1 ends at `secondTrackEnd` when that is positive. */
    juce::MidiFile makeFile(const std::vector<Event>& events, int numerator = 0, int denominator = 0,
                            double secondTrackEnd = 0.0)
    {
        juce::MidiFile file;
        // The loop-length cases depend on this resolution, for example a length of 100 rounded up
        // to 192, two quarters.
        file.setTicksPerQuarterNote(96);
        juce::MidiMessageSequence track;
        // With no numerator no time-signature event is written, and the "4/4 bars" cases show the
        // player then counts 384-tick bars.
        if (numerator > 0)
            track.addEvent(juce::MidiMessage::timeSignatureMetaEvent(numerator, denominator), 0.0);
        for (const auto& e : events)
            track.addEvent(e.message, e.time);
        // Sorting puts events given out of time order, like a channel-10 note at 0 listed after a
        // note-off at 48, into time order on the track.
        track.sort();
        file.addTrack(track);
        // The second track holds just one long note, so it can only change how long the file is.
        if (secondTrackEnd > 0.0)
        {
            juce::MidiMessageSequence second;
            second.addEvent(juce::MidiMessage::noteOn(1, 40, (juce::uint8) 80), 0.0);
            second.addEvent(juce::MidiMessage::noteOff(1, 40), secondTrackEnd);
            file.addTrack(second);
        }
        return file;
    }

    Event on(double time, int note, int channel = 1, int velocity = 100)
    {
        return {time, juce::MidiMessage::noteOn(channel, note, (juce::uint8) velocity)};
    }
    Event off(double time, int note, int channel = 1)
    {
        return {time, juce::MidiMessage::noteOff(channel, note)};
    }

    /** Calls the player directly, as the clock does, and returns what it sends on that tick. */
    std::vector<juce::MidiMessage> tick(DawSyncedMidiFilePlayer& player, juce::int64 counter, bool playing = true)
    {
        TickMessages messages;
        // The counter is passed as both tick and counter, with no MIDI buffer. The tick's messages
        // come back as a vector copy.
        player.newTickHasHappened(counter, counter, playing, nullptr, 0.0, -1000, messages);
        return {messages.begin(), messages.end()};
    }

    // Writes messages as "on 60 ch1 v100; ". Note-offs carry no velocity, so tests can compare
    // whole ticks as strings.
    std::string describe(const std::vector<juce::MidiMessage>& messages)
    {
        std::string text;
        for (const auto& m : messages)
            text += (m.isNoteOn()    ? "on "
                     : m.isNoteOff() ? "off "
                                     : "other ") +
                    std::to_string(m.getNoteNumber()) + " ch" + std::to_string(m.getChannel()) +
                    (m.isNoteOn() ? " v" + std::to_string(m.getVelocity()) : "") + "; ";
        return text;
    }
}

// Worked cases: 384 with a last event at 800 gives 1152, the first multiple of 384 that reaches
// 800. With length 0, a 4/4 bar is 384 ticks, so 1537 needs five bars (1920). A 3/4 bar is 288,
// 6/8 is 288 and 7/8 is 336. A length of zero or less falls back to whole bars, and a huge time
// stamp is clamped to maxLoopLength.
TEST(DawSyncedMidiFilePlayer, LoopLengthFromTheRequestedLengthOrTheFilesBars)
{
    struct Case
    {
        const char* name;
        int length;
        double lastEvent;
        int numerator, denominator;
        double secondTrackEnd;
        int expected;
    };
    const Case cases[] = {
        {"rounded up to a quarter", 100, 150.0, 0, 0, 0.0, 192},
        {"a whole quarter", 96, 50.0, 0, 0, 0.0, 96},
        {"at least a quarter", 1, 10.0, 0, 0, 0.0, 96},
        {"a multiple that covers the file", 384, 800.0, 0, 0, 0.0, 1152},
        {"the second track counts", 384, 10.0, 0, 0, 800.0, 1152},
        {"4/4 bars, last event on a bar line", 0, 1536.0, 0, 0, 0.0, 1536},
        {"4/4 bars, one tick more", 0, 1537.0, 0, 0, 0.0, 1920},
        {"3/4 bars", 0, 576.0, 3, 4, 0.0, 576},
        {"3/4 bars, one tick more", 0, 577.0, 3, 4, 0.0, 864},
        {"6/8 bars", 0, 100.0, 6, 8, 0.0, 288},
        {"7/8 bars", 0, 100.0, 7, 8, 0.0, 336},
        {"negative length: bars", -5, 10.0, 0, 0, 0.0, 384},
        {"time stamps beyond the longest loop", 0, 1.0e12, 0, 0, 0.0, DawSyncedMidiFilePlayer::maxLoopLength},
    };
    for (const auto& c : cases)
    {
        const auto file = makeFile({on(0.0, 60), off(c.lastEvent, 60)}, c.numerator, c.denominator, c.secondTrackEnd);
        EXPECT_EQ(DawSyncedMidiFilePlayer::calculateLoopLength(file, c.length), c.expected) << c.name;
    }
    // A file with no tracks gets a loop length of 0 whatever length is asked for.
    EXPECT_EQ(DawSyncedMidiFilePlayer::calculateLoopLength(juce::MidiFile(), 384), 0) << "no track plays nothing";

    DawSyncedMidiFilePlayer player;
    player.setMidiFileForDawPlay(makeFile({on(0.0, 60), off(150.0, 60)}), 100);
    // setMidiFileForDawPlay applies the same rule: 100 becomes 192.
    EXPECT_EQ(player.getLoopLength(), 192);
}

TEST(DawSyncedMidiFilePlayer, PlaysTheFileInTimeWithTheClockOnChannelOne)
{
    RecordingSynth synth;
    ClockTickManager clock(&synth, false);
    DawSyncedMidiFilePlayer player;
    clock.addClockTickSubscriber(&player);
    FakeTransport transport(clock, 44100.0);

    // The expected list below shows this note sounding on channel 1 at velocity 127.
    const juce::uint8 loudBytes[] = {0x93, 64, 0xc8}; // velocity byte out of range
    player.setMidiFileForDawPlay(makeFile({on(0.0, 60),
                                           off(48.0, 60),
                                           on(0.0, 36, 10),
                                           off(40.0, 36, 10),
                                           {0.0, juce::MidiMessage::controllerEvent(1, 7, 90)},
                                           on(96.0, 62, 2, 80),
                                           off(144.0, 62, 2),
                                           {200.0, juce::MidiMessage(loudBytes, 3)},
                                           off(210.0, 64, 4)}),
                                 384);
    transport.start(0.0);
    // At the default 120 bpm, three seconds is six quarters, 576 ticks: one and a half loops of
    // 384. Blocks of uneven size check that ticks fall at the right samples.
    transport.play(44100 * 3, randomBlockSizes(11)); // six beats: one and a half loops

    struct Expected
    {
        juce::int64 counter;
        bool noteOn;
        int note;
        int velocity;
    };
    // File tick p sounds at tick counter p + 1; the loop repeats every 384 ticks.
    const Expected expected[] = {
        {1, true, 60, 100},  {49, false, 60, 0},   {97, true, 62, 80},  {145, false, 62, 0}, {201, true, 64, 127},
        {211, false, 64, 0}, {385, true, 60, 100}, {433, false, 60, 0}, {481, true, 62, 80}, {529, false, 62, 0},
    };

    ASSERT_EQ(transport.output.size(), std::size(expected)) << "channel-10 notes and controllers are not sent";
    for (size_t i = 0; i < std::size(expected); ++i)
    {
        const auto& e = expected[i];
        const auto& got = transport.output[i];
        SCOPED_TRACE(i);
        // 44100 samples per second over 2 quarters per second times 96 ticks gives 229.6875
        // samples per tick. So counter 49 should land near sample 11255.
        EXPECT_NEAR((double) got.sample, std::ceil(e.counter * 229.6875), 1.0);
        EXPECT_EQ(got.message.isNoteOn(), e.noteOn);
        EXPECT_EQ(got.message.getNoteNumber(), e.note);
        // Notes from channels other than 10 are moved to channel 1.
        EXPECT_EQ(got.message.getChannel(), 1);
        EXPECT_EQ(got.message.isNoteOn() ? got.message.getVelocity() : 0, e.velocity);
    }
    EXPECT_EQ(synth.notes.size(), transport.output.size()) << "the preview synth sounds the same notes";
    EXPECT_TRUE(player.getIsPlaying());
}

TEST(DawSyncedMidiFilePlayer, HeldNotesAreReleasedOnStopWrapAndRestart)
{
    DawSyncedMidiFilePlayer player;
    // Two note-ons of one note and a single note-off; a long note that outlasts the loop.
    player.setMidiFileForDawPlay(makeFile({on(0.0, 60), on(1.0, 60), off(2.0, 60), on(3.0, 70)}), 96);

    // Counter 0 plays nothing, and file tick p plays at counter p + 1.
    EXPECT_EQ(describe(tick(player, 0)), "") << "the start tick plays nothing";
    EXPECT_EQ(describe(tick(player, 1)), "on 60 ch1 v100; ");
    EXPECT_EQ(describe(tick(player, 2)), "on 60 ch1 v100; ");
    EXPECT_EQ(describe(tick(player, 3)), "off 60 ch1; ");
    EXPECT_EQ(describe(tick(player, 4)), "on 70 ch1 v100; ");
    for (juce::int64 counter = 5; counter <= 96; ++counter)
        ASSERT_EQ(describe(tick(player, counter)), "");
    // Two note-ons and one note-off of 60 leave one 60 held, along with 70. The wrap sends both
    // offs before the loop's first note.
    EXPECT_EQ(describe(tick(player, 97)), "off 60 ch1; off 70 ch1; on 60 ch1 v100; ") << "the wrap releases first";
    // The position is the next file tick to play: file tick 0 sounded at this tick.
    EXPECT_EQ(player.getPosition(), 1);

    tick(player, 98);
    player.loopRestartHasHappened();
    EXPECT_EQ(player.getPosition(), 0);
    // Counters 97 and 98 each started a 60, so the restart releases two before file tick 0 plays
    // again.
    EXPECT_EQ(describe(tick(player, 99)), "off 60 ch1; off 60 ch1; on 60 ch1 v100; ")
        << "a host loop restarts the file at its top";

    EXPECT_EQ(describe(tick(player, 100, false)), "off 60 ch1; ") << "the first stopped tick releases";
    EXPECT_EQ(describe(tick(player, 101, false)), "");
    // After stopped ticks the position reads 0.
    EXPECT_EQ(player.getPosition(), 0);
    EXPECT_FALSE(player.getIsPlaying());
}

TEST(DawSyncedMidiFilePlayer, NewFileContinuesAtTheTickCountersPosition)
{
    DawSyncedMidiFilePlayer player;
    player.setMidiFileForDawPlay(makeFile({on(0.0, 50), off(383.0, 50)}), 384);
    tick(player, 0);
    EXPECT_EQ(describe(tick(player, 1)), "on 50 ch1 v100; ");

    player.setMidiFileForDawPlay(makeFile({on(231.0, 71), on(232.0, 72), off(300.0, 72)}), 384);
    // Counter 1000 maps to file tick 232, so the note at 231 is skipped. The note held from the
    // old file is released before the new file plays.
    EXPECT_EQ(describe(tick(player, 1000)), "off 50 ch1; on 72 ch1 v100; ") << "1000 mod 384 = 232";
    EXPECT_EQ(player.getPosition(), 233);

    player.setMidiFileForDawPlay(juce::MidiFile(), 384);
    EXPECT_EQ(player.getLoopLength(), 0);
    // An empty file has loop length 0. Its first tick still releases the held note, and later
    // ticks send nothing.
    EXPECT_EQ(describe(tick(player, 1001)), "off 72 ch1; ") << "an empty file plays nothing but releases";
    EXPECT_EQ(describe(tick(player, 1002)), "");
}

TEST(DawSyncedMidiFilePlayer, FilesHandedOverWhileTheAudioThreadPlays)
{
    DawSyncedMidiFilePlayer player;
    std::atomic<bool> done{false};
    std::atomic<long> ticks{0};
    std::thread audio(
        [&]
        {
            TickMessages messages;
            // The audio thread ticks as fast as it can until told to stop, checking every message
            // it gets.
            for (juce::int64 counter = 1; !done.load(); ++counter)
            {
                messages.clear();
                player.newTickHasHappened(counter, counter, true, nullptr, 0.0, -1000, messages);
                for (const auto& m : messages)
                    if (m.getChannel() != 1 || m.getNoteNumber() < 20 || m.getNoteNumber() > 120)
                        std::abort(); // a half-replaced file would show here
                ++ticks;
            }
        });

    // 400 files of 40 note pairs each, with notes 20 to 119 on channel 1 and loop lengths of one
    // to four quarters.
    for (int i = 0; i < 400; ++i)
    {
        std::vector<Event> events;
        for (int n = 0; n < 40; ++n)
        {
            events.push_back(on(n * 2.0, 20 + (i + n) % 100));
            events.push_back(off(n * 2.0 + 1.0, 20 + (i + n) % 100));
        }
        player.setMidiFileForDawPlay(makeFile(events), 96 * (1 + i % 4));
        // Yielding now and then lets the audio thread tick between handovers.
        if (i % 50 == 0)
            std::this_thread::yield();
    }
    done = true;
    audio.join();
    // At least one tick ran, so handovers happened while the audio thread was playing.
    EXPECT_GT(ticks.load(), 0);

    // The last file is the one that plays.
    player.setMidiFileForDawPlay(makeFile({on(5.0, 99), off(6.0, 99)}), 96);
    std::vector<juce::MidiMessage> sent;
    // 96 counters from 960 cover one full 96-tick loop, so the note at file tick 5 sounds exactly
    // once, and no note from an earlier file should sound.
    for (juce::int64 counter = 960; counter < 960 + 96; ++counter)
        for (const auto& m : tick(player, counter))
            if (m.isNoteOn())
                sent.push_back(m);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].getNoteNumber(), 99);
}
