#pragma once

#include "engine/FixedList.h"
#include "generator/GeneratorPlayerSeam.h"
#include "host/ClockTickSubscriber.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

/** Plays one MIDI file in an endless loop, one file tick per clock tick, while the host's
    transport plays. The generator hands it the active patch's rendered file; the clock-tick
    manager calls it on every tick and sends what it returns to the host and the preview
    synthesizer.

    It plays the notes of the file's first track on MIDI channel 1, skips channel 10, and
    releases every note it started before the loop starts over, before a new file takes over and
    when the transport stops. Files use 96 ticks per quarter note, the clock's resolution.

    Threads: `setMidiFileForDawPlay` (message thread or a render thread) prepares an immutable
    state and hands it over with one atomic exchange; the audio thread takes the newest state
    handed over at its next tick with one exchange of its own, without waiting, and never frees
    one: the state it lets go of is freed by the next hand-over or by the destructor. Several
    threads may hand files over; the last exchange wins. The views read the position, loop length
    and playing flag (atomics) from the message thread.
*/
class DawSyncedMidiFilePlayer : public ClockTickSubscriber, public GeneratorPlayerSeam
{
public:
    static constexpr int ticksPerQuarter = 96;
    /** Notes started and not yet ended that the player keeps track of; a note-on beyond that is
        not sent, so no note is ever left without its note-off. */
    static constexpr int maxHeldNotes = 512;
    /** Longest loop, in ticks (4096 bars of 4/4); longer files are cut off there. */
    static constexpr int maxLoopLength = 4096 * 4 * ticksPerQuarter;
    /** The channel the player sends on and the drum channel it skips (1-based). */
    static constexpr int outputChannel = 1;
    static constexpr int drumChannel = 10;

    DawSyncedMidiFilePlayer();
    ~DawSyncedMidiFilePlayer() override;

    /** Hands over the file to play (its first track) and the loop length in ticks (0 or less:
        the whole bars that cover the file). The next tick releases the notes of the previous file
        and continues at the position the tick counter gives. Any thread but the audio thread
        (the message thread, or a render pass's thread); never waits for the audio thread. */
    void setMidiFileForDawPlay(const juce::MidiFile& file, int length) override;

    /** The loop length that a file and a requested length give, in ticks (0: nothing plays).
        Any thread. */
    static int calculateLoopLength(const juce::MidiFile& file, int length);

    void newTickHasHappened(juce::int64 tick, juce::int64 tickCounter, bool playing, juce::MidiBuffer* outgoing,
                            double samplePosition, int reserved, TickMessages& messages) override;
    void loopRestartHasHappened() override;

    /** The file tick played at the next tick. Any thread. */
    int getPosition() const noexcept override { return position.load(std::memory_order_relaxed); }
    /** The loop length of the last file handed over, in ticks; 0 means nothing plays. Any
        thread. */
    int getLoopLength() const noexcept override { return loopLength.load(std::memory_order_relaxed); }
    /** The playing flag of the last tick. Any thread. */
    bool getIsPlaying() const noexcept override { return isPlaying.load(std::memory_order_relaxed); }

private:
    /** One channel event of the first track, as the audio thread needs it. */
    struct FileEvent
    {
        double time;
        juce::uint8 status;
        juce::uint8 data1;
        juce::uint8 data2;
    };

    /** A file ready to play; never changed once published. */
    struct PreparedFile
    {
        std::vector<FileEvent> events;
        int loopLength = 0;
    };

    /** Takes the newest file handed over, if any (audio thread). */
    void takePublishedFile() noexcept;
    void playEventsAt(int filePosition, TickMessages& messages) noexcept;
    void releaseHeldNotes(TickMessages& messages) noexcept;

    /** The hand-over slot: the newest file handed over and not taken yet (marked with
        `freshMark`), or the file the audio thread let go of when it last took one (unmarked), or
        nothing. Only the audio thread takes a marked file out; a hand-over frees whatever it
        exchanges out, which nobody reads any more. */
    std::atomic<std::uintptr_t> slot{0};
    static constexpr std::uintptr_t freshMark = 1;
    static_assert(alignof(PreparedFile) > freshMark, "the mark needs a free low bit of the address");
    static PreparedFile* fileIn(std::uintptr_t slotValue) noexcept
    {
        return reinterpret_cast<PreparedFile*>(slotValue & ~freshMark);
    }

    /** The file being played (audio thread). */
    PreparedFile* playing = nullptr;

    /** The next tick aligns the position with the tick counter (audio thread). */
    bool restartPending = true;
    /** Note numbers sent and not yet ended, in sending order (audio thread). */
    FixedList<int, maxHeldNotes> heldNotes;

    std::atomic<int> position{0};
    std::atomic<int> loopLength{0};
    std::atomic<bool> isPlaying{false};

    JUCE_DECLARE_NON_COPYABLE(DawSyncedMidiFilePlayer)
};
