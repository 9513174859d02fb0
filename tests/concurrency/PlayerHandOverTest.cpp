// The host-synced player plays on a thread of its own, tick after tick, while another thread hands
// it files back to back, as a page switch does (an empty file, then the active patch). Whatever
// the interleaving, the last file handed over is the one that plays from the next tick on. Built
// with ThreadSanitizer (LARKMOOR_TSAN) any unguarded access between the two threads ends the
// program with a report.

#include "host/DawSyncedMidiFilePlayer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <iostream>
#include <thread>

namespace
{
    constexpr int loop = DawSyncedMidiFilePlayer::ticksPerQuarter;

    /** A one-quarter loop that starts note `note` on every even tick and ends it on the odd tick
        after, so that any three ticks in a row send a note-on of it. No note: an empty file. */
    juce::MidiFile fileOfNote(int note)
    {
        juce::MidiFile file;
        file.setTicksPerQuarterNote(loop);
        juce::MidiMessageSequence track;
        for (int tick = 0; note >= 0 && tick < loop; tick += 2)
        {
            track.addEvent(juce::MidiMessage::noteOn(1, note, (juce::uint8) 90), tick);
            track.addEvent(juce::MidiMessage::noteOff(1, note), tick + 1);
        }
        file.addTrack(track);
        return file;
    }

    /** Ticks the player as the clock-tick manager does, as fast as it can, with the transport
        playing, and tells which note it last started and how many ticks it has finished. */
    class PlayingThread
    {
    public:
        explicit PlayingThread(DawSyncedMidiFilePlayer& p) : player(p), thread([this] { run(); }) {}
        ~PlayingThread()
        {
            done = true;
            thread.join();
        }

        long ticksFinished() const { return finished.load(std::memory_order_acquire); }
        int lastNoteStarted() const { return lastNote.load(std::memory_order_acquire); }

    private:
        void run()
        {
            TickMessages messages;
            for (juce::int64 counter = 1; !done.load(); ++counter)
            {
                messages.clear();
                player.newTickHasHappened(counter, counter, true, nullptr, 0.0, -1000, messages);
                for (const auto& m : messages)
                    if (m.isNoteOn())
                        lastNote.store(m.getNoteNumber(), std::memory_order_release);
                finished.fetch_add(1, std::memory_order_acq_rel);
            }
        }

        DawSyncedMidiFilePlayer& player;
        std::atomic<bool> done{false};
        std::atomic<long> finished{0};
        std::atomic<int> lastNote{-1};
        std::thread thread;
    };
}

TEST(PlayerHandOver, TheLastFileHandedOverPlaysFromTheNextTicksOn)
{
    DawSyncedMidiFilePlayer player;
    PlayingThread playing(player);

    // Up to four files back to back (empty ones and notes), the last one with a note of its own.
    constexpr int rounds = 3000;
    // A player that stopped ticking: the longest round takes a fifth of a second on two busy
    // cores in the sanitizer builds (a second and a quarter beside 30 busy processes).
    constexpr auto longestRoundAllowed = std::chrono::seconds(20);
    int behind = 0;
    std::chrono::steady_clock::duration longestRound{};
    for (int round = 0; round < rounds; ++round)
    {
        const int lastNote = 20 + round % 100;
        for (int earlier = round % 4; earlier > 0; --earlier)
            player.setMidiFileForDawPlay(fileOfNote(earlier % 2 == 0 ? -1 : 120), loop);
        player.setMidiFileForDawPlay(fileOfNote(lastNote), loop);

        // The tick running now may have started before the hand-over; the three after it did not.
        const long handedOverAt = playing.ticksFinished();
        const auto roundStart = std::chrono::steady_clock::now();
        while (playing.ticksFinished() < handedOverAt + 4)
        {
            ASSERT_LT(std::chrono::steady_clock::now() - roundStart, longestRoundAllowed)
                << "the player stopped ticking";
            std::this_thread::yield();
        }
        longestRound = std::max(longestRound, std::chrono::steady_clock::now() - roundStart);
        if (playing.lastNoteStarted() != lastNote)
            ++behind;
    }
    std::cout << "the longest round took " << std::chrono::duration<double, std::milli>(longestRound).count() << " ms"
              << std::endl;
    EXPECT_EQ(behind, 0) << "rounds out of " << rounds << " in which an earlier file still played";
}
