/*
 * Loops the first track of a MIDI file, one file tick per delivered clock tick.
 * `setMidiFileForDawPlay` builds an immutable `PreparedFile` of sorted channel events and a loop
 * length, then publishes it through the tagged atomic slot. On each tick, `newTickHasHappened`
 * first takes any newer file, then plays the events at the atomic position and advances it. It
 * also records which notes it started so that `releaseHeldNotes` can end them on a wrap, on a file
 * change or on a stop. `loopRestartHasHappened` only resets the position; the following tick does
 * the rest.
 */
#include "host/DawSyncedMidiFilePlayer.h"

#include "core/MidiTools.h"

#include <algorithm>
#include <cmath>

namespace
{
    constexpr int ticksPerBarOfQuarters = 4 * DawSyncedMidiFilePlayer::ticksPerQuarter;

    /** The largest time stamp among the last events of all tracks (0 for empty tracks). */
    double lastEventTime(const juce::MidiFile& file)
    {
        double last = 0.0;
        for (int t = 0; t < file.getNumTracks(); ++t)
        {
            const auto* track = file.getTrack(t);
            if (track != nullptr && track->getNumEvents() > 0)
                last = std::max(last, track->getEventPointer(track->getNumEvents() - 1)->message.getTimeStamp());
        }
        // Time stamps come from outside files: keep them where the loop arithmetic stays exact.
        if (!std::isfinite(last) || last < 0.0)
            return 0.0;
        // Clamping to `maxLoopLength` keeps the tick arithmetic below within int range.
        return std::min(last, (double) DawSyncedMidiFilePlayer::maxLoopLength);
    }
}

DawSyncedMidiFilePlayer::DawSyncedMidiFilePlayer() = default;

DawSyncedMidiFilePlayer::~DawSyncedMidiFilePlayer()
{
    // The slot may still hold an untaken file or one the audio thread let go of; `fileIn` strips
    // the mark before deleting.
    delete fileIn(slot.exchange(0));
    delete playing;
}

int DawSyncedMidiFilePlayer::calculateLoopLength(const juce::MidiFile& file, int length)
{
    if (file.getNumTracks() == 0)
        return 0;

    const double lastTime = lastEventTime(file);
    // Subtracting one lets a last event sitting exactly on a bar end fit that bar. Example: 384
    // gives 383. An empty file gives -1, which counts as 0 below.
    const auto coveredTicks = (juce::int64)(lastTime - 1.0);
    juce::int64 loop = 0;

    if (length > 0)
    {
        // Rounds the requested length up to whole quarters, at least one quarter. Example: 100
        // gives 192.
        const juce::int64 rounded =
            std::max<juce::int64>(((juce::int64)(length - 1) / ticksPerQuarter + 1) * ticksPerQuarter, ticksPerQuarter);
        loop = rounded;
        if (loop < coveredTicks)
        {
            juce::int64 multiple = 2;
            // Example: rounded 192 and covered 500 stop at multiple 3, giving 576.
            while (rounded * multiple < coveredTicks)
                ++multiple;
            loop = rounded * multiple;
        }
    }
    else
    {
        int numerator = 4, denominator = 4;
        MidiTools::getNumeratorAndDenominatorForMidiFile(file, numerator, denominator);
        // numerator x 384 / denominator; an unusable signature counts as 4/4.
        juce::int64 barLength = numerator > 0 && denominator > 0
                                    ? (juce::int64) numerator * ticksPerBarOfQuarters / denominator
                                    : ticksPerBarOfQuarters;
        // Integer division can give zero, for example a 1/512 signature, so 4/4 is used instead.
        if (barLength <= 0)
            barLength = ticksPerBarOfQuarters;
        // Example: 3/4 gives bars of 288 ticks. Covered 383 with bars of 384 gives 384; covered
        // 384 gives 768.
        loop = (std::max<juce::int64>(coveredTicks, 0) / barLength + 1) * barLength;
    }
    return (int) std::min<juce::int64>(loop, maxLoopLength);
}

void DawSyncedMidiFilePlayer::setMidiFileForDawPlay(const juce::MidiFile& file, int length)
{
    auto prepared = std::make_unique<PreparedFile>();
    prepared->loopLength = calculateLoopLength(file, length);

    if (const auto* track = file.getNumTracks() > 0 ? file.getTrack(0) : nullptr)
    {
        prepared->events.reserve((size_t) track->getNumEvents());
        for (const auto* holder : *track)
        {
            const auto& message = holder->message;
            const double time = message.getTimeStamp();
            // Only channel messages can be played; the rest is dropped here once, not per tick.
            if (message.getRawDataSize() < 2 || message.isSysEx() || message.isMetaEvent() || !std::isfinite(time))
                continue;
            const auto* data = message.getRawData();
            prepared->events.push_back(
                {time, data[0], data[1], message.getRawDataSize() > 2 ? data[2] : (juce::uint8) 0});
        }
        // The stable sort keeps the file order of events at the same time, such as a note-off and
        // a note-on on one tick.
        std::stable_sort(prepared->events.begin(), prepared->events.end(),
                         [](const FileEvent& a, const FileEvent& b) { return a.time < b.time; });
    }

    // Readers see the new length at once, before the audio thread takes the file.
    loopLength.store(prepared->loopLength, std::memory_order_relaxed);

    // One exchange publishes the whole state, whatever the audio thread does meanwhile; what comes
    // back is a file handed over earlier and never taken, or one the audio thread has let go of.
    const auto handedOver = reinterpret_cast<std::uintptr_t>(prepared.release()) | freshMark;
    delete fileIn(slot.exchange(handedOver, std::memory_order_acq_rel));
}

void DawSyncedMidiFilePlayer::takePublishedFile() noexcept
{
    // A quick load avoids exchanging when nothing new is waiting.
    if ((slot.load(std::memory_order_acquire) & freshMark) == 0)
        return;
    // Only hand-overs write to the slot besides this thread, and they only put fresh files in it:
    // the exchange gets the newest one and leaves the file let go of for the next hand-over to free.
    auto* next = fileIn(slot.exchange(reinterpret_cast<std::uintptr_t>(playing), std::memory_order_acq_rel));
    playing = next;
    // Makes the next steps release the old file's notes and realign the position.
    restartPending = true;
    loopLength.store(next->loopLength, std::memory_order_relaxed);
}

void DawSyncedMidiFilePlayer::releaseHeldNotes(TickMessages& messages) noexcept
{
    for (int note : heldNotes)
        messages.add(juce::MidiMessage::noteOff(outputChannel, note, (juce::uint8) 0));
    heldNotes.clear();
}

void DawSyncedMidiFilePlayer::playEventsAt(int filePosition, TickMessages& messages) noexcept
{
    const auto& events = playing->events;
    // Events are sorted by time, so a binary search finds the first event at or after this tick.
    // An event at 10.5 plays at tick 10.
    auto it = std::lower_bound(events.begin(), events.end(), (double) filePosition,
                               [](const FileEvent& event, double time) { return event.time < time; });

    for (; it != events.end() && (int) it->time == filePosition; ++it)
    {
        const int kind = it->status & 0xf0;
        const int channel = (it->status & 0x0f) + 1;
        // Skips non-status bytes, system messages and channel 10; every other channel is sent on
        // `outputChannel`.
        if (it->status < 0x80 || it->status >= 0xf0 || channel == drumChannel)
            continue;
        const int note = it->data1;
        if (note > 127)
            continue;

        if (kind == 0x90 && it->data2 > 0)
        {
            // A note-on is dropped when the held list is full; it is recorded only if it fitted in
            // the messages.
            if (heldNotes.isFull())
                continue;
            const auto velocity = (juce::uint8) std::min<int>(it->data2, 127);
            if (messages.add(juce::MidiMessage::noteOn(outputChannel, note, velocity)))
                heldNotes.add(note);
        }
        else if (kind == 0x80 || kind == 0x90)
        {
            // A note-off, or a note-on with velocity 0, ends only a note this player started,
            // regardless of its source channel. The earliest matching note is removed, and only if
            // its note-off fitted.
            for (int i = 0; i < heldNotes.size(); ++i)
            {
                if (heldNotes[i] == note)
                {
                    if (messages.add(juce::MidiMessage::noteOff(outputChannel, note, (juce::uint8) 0)))
                        heldNotes.remove(i);
                    break;
                }
            }
        }
    }
}

void DawSyncedMidiFilePlayer::newTickHasHappened(juce::int64, juce::int64 tickCounter, bool playingNow,
                                                 juce::MidiBuffer*, double, int, TickMessages& messages)
{
    takePublishedFile();

    const int length = playing != nullptr ? playing->loopLength : 0;
    isPlaying.store(playingNow, std::memory_order_relaxed);
    int p = position.load(std::memory_order_relaxed);
    // Reaching position 0 releases held notes at each loop start.
    bool flush = p == 0;

    if (restartPending)
    {
        restartPending = false;
        // Example: tickCounter 1000 with a 384-tick loop continues at 232, in phase with the
        // transport start.
        p = length > 0 ? (int) (tickCounter % length) : 0;
        position.store(p, std::memory_order_relaxed);
        flush = true;
    }

    if (playingNow && p >= length)
    {
        position.store(0, std::memory_order_relaxed);
        flush = true;
    }

    if (flush || !playingNow)
        releaseHeldNotes(messages);

    // The first delivered tick after a start (counter 0) plays nothing and leaves position 0, so
    // file tick 0 plays on the next tick.
    if (tickCounter > 0 && playingNow && length > 0)
    {
        p = position.load(std::memory_order_relaxed);
        playEventsAt(p, messages);
        position.store(p + 1, std::memory_order_relaxed);
    }
    else
    {
        position.store(0, std::memory_order_relaxed);
    }
}

void DawSyncedMidiFilePlayer::loopRestartHasHappened()
{
    // The tick that follows sees position 0, so it releases the held notes and plays from the
    // file's start.
    position.store(0, std::memory_order_relaxed);
}
