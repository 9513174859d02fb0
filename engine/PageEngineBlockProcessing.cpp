// The page engine's block processing: input notes into sequencers, the sequencers tick by tick,
// and their notes to the output, the preview synth and the MIDI recorder.

#include "engine/PageEngine.h"

#include "core/Clock.h"
#include "core/PageModel.h"
#include "core/PatternModel.h"
#include "engine/FixedList.h"
#include "engine/MidiFileRecorder.h"
#include "engine/MidiNumbers.h"
#include "engine/MidiStatusBytes.h"
#include "engine/PreviewNoteSink.h"
#include "engine/Sequencer.h"

#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <thread>

using namespace MidiStatusBytes;
using namespace MidiNumbers;

namespace
{
    // Controller number of the MIDI channel-mode message All Notes Off; in the input it makes the
    // engine drop every held input note at once.
    constexpr int allNotesOffController = 123;
    /** Notes below this switch pages; the others are input notes. */
    constexpr int firstInputNote = PageEngine::numberOfPages;
    // Size of the per-position note tables; `noteOf` masks to seven bits, so every index it gives
    // fits.
    constexpr int numNoteNumbers = 128;

    int statusOf(const juce::MidiMessageMetadata& event) noexcept
    {
        // An empty event yields 0, which matches none of the statuses compared against, so callers
        // need no separate size check to classify it.
        return event.numBytes > 0 ? event.data[0] & statusMask : 0;
    }

    bool isNoteEvent(const juce::MidiMessageMetadata& event) noexcept
    {
        // Classifies by status alone, even with fewer than three bytes: such a short note event is
        // kept out of the output pass-through, yet `isNoteOn` and `isNoteOff` both reject it, so
        // it is dropped.
        const int status = statusOf(event);
        return status == noteOffStatus || status == noteOnStatus;
    }

    bool isNoteOn(const juce::MidiMessageMetadata& event) noexcept
    {
        // A note-on with velocity 0 is not counted here but as a note-off below, as MIDI allows;
        // the three-byte check keeps `data[2]` from being read past the event.
        return event.numBytes >= 3 && statusOf(event) == noteOnStatus && event.data[2] > 0;
    }

    bool isNoteOff(const juce::MidiMessageMetadata& event) noexcept
    {
        const int status = statusOf(event);
        return event.numBytes >= 3 && (status == noteOffStatus || (status == noteOnStatus && event.data[2] == 0));
    }

    bool isAllNotesOff(const juce::MidiMessageMetadata& event) noexcept
    {
        // Only the controller number is checked; the channel of the message plays no part, so an
        // All Notes Off on any channel clears the input notes.
        return event.numBytes >= 3 && statusOf(event) == controllerStatus && event.data[1] == allNotesOffController;
    }

    int noteOf(const juce::MidiMessageMetadata& event) noexcept
    {
        // Called only after `isNoteOn` or `isNoteOff` has confirmed three bytes, so `data[1]`
        // exists; the mask keeps the result below 128 for the tables.
        return event.data[1] & 0x7F;
    }

    /** Writes an event behind the last one of the buffer, in the buffer's own storage format (the
        sample position as a 32-bit integer, the size as a 16-bit one, then the bytes).
        `juce::MidiBuffer::addEvent` finds the place of a new event by walking all events from the
        start, which makes an offline render, whose thousands of output events all come in time
        order, cost the square of their number.
    */
    void writeBehindLastEvent(juce::MidiBuffer& buffer, const juce::uint8* bytes, int size, int position)
    {
        // Six bytes of header: a three-byte event therefore grows the raw storage by nine bytes.
        constexpr int headerSize = (int) (sizeof(juce::int32) + sizeof(juce::uint16));
        const int start = buffer.data.size();
        // Zero-filled room is appended at the end and then overwritten; this only grows the array,
        // which stays allocation-free while the reserved capacity lasts.
        buffer.data.insertMultiple(start, 0, headerSize + size);
        auto* destination = buffer.data.begin() + start;
        // Event headers start at arbitrary byte offsets, hence the unaligned writes.
        juce::writeUnaligned<juce::int32>(destination, position);
        // Sizes above 65535 would wrap in this cast; `addToOutput` sends such events through
        // `addEvent` instead.
        juce::writeUnaligned<juce::uint16>(destination + sizeof(juce::int32), (juce::uint16) size);
        std::memcpy(destination + headerSize, bytes, (size_t) size);
    }

    /** The storage format is the framework's to change: events written directly are read back
        once, at start-up, and only when they read back right is the direct way used.
    */
    bool checkWritingBehindLastEvent()
    {
        juce::MidiBuffer probe;
        const juce::uint8 first[] = {0x91, 60, 100};
        const juce::uint8 second[] = {0x82, 61, 0};
        writeBehindLastEvent(probe, first, 3, 7);
        // Positions above 65535 check that the position is stored in 32 bits, not 16.
        writeBehindLastEvent(probe, second, 3, 70000);
        // One event added the framework's own way behind the direct ones checks that both ways
        // agree on the layout and order.
        probe.addEvent(juce::MidiMessage::noteOn(3, 62, (juce::uint8) 5), 100000);

        const std::array<juce::MidiMessage, 3> expected{juce::MidiMessage(0x91, 60, 100),
                                                        juce::MidiMessage(0x82, 61, 0), juce::MidiMessage(0x92, 62, 5)};
        const std::array<int, 3> positions{7, 70000, 100000};
        size_t index = 0;
        for (const auto event : probe)
        {
            // Each event read back must match in order its expected position, size and bytes; any
            // mismatch or extra event rejects the direct way.
            if (index >= expected.size() || event.samplePosition != positions[index] ||
                event.numBytes != expected[index].getRawDataSize() ||
                std::memcmp(event.data, expected[index].getRawData(), (size_t) event.numBytes) != 0)
                return false;
            ++index;
        }
        // The count and the last event time must also agree, so a buffer that iterates correctly
        // but keeps other bookkeeping is rejected too.
        return index == expected.size() && probe.getNumEvents() == 3 && probe.getLastEventTime() == 100000;
    }

    // Evaluated once during static initialisation; when false, every output event goes through
    // `addEvent`.
    const bool canWriteBehindLastEvent = checkWritingBehindLastEvent();

    bool isFinished(const Sequencer& sequencer) noexcept
    {
        // A chords-sequence sequencer runs until it is asked to stop, whatever it holds; any other
        // kind ends as soon as it holds no input note.
        return sequencer.triggerType == PageModel::triggerChordsSequence ? sequencer.stopRequested.load()
                                                                         : sequencer.inputNotes.isEmpty();
    }
}

//==================================================================================================
// The block

void PageEngine::publishForViews() noexcept
{
    // An offline render lights nothing the views show; the next live block publishes again.
    if (offlineRender.load())
        return;
    // Refreshed after every live block, even when no light changed, so views see the held state of
    // the last block.
    inputNotesHeld.store(!heldInputNotes.isEmpty(), std::memory_order_relaxed);
    if (!lightsNeedPublishing)
        return;
    lightsNeedPublishing = false;
    auto& list = activityLights.startList();
    // The lit list is rebuilt from scratch over every running sequencer, not patched, so
    // sequencers removed this block vanish from it.
    for (auto* sequencer : sequencers)
        sequencer->listLitSteps(list);
    activityLights.publish();
}

const juce::MidiBuffer& PageEngine::processBlock(int numSamples, juce::MidiBuffer& input,
                                                 juce::AudioBuffer<float>* audio, EnginePages* patchPages)
{
    // Two threads inside one engine would corrupt it; the caller must serialise its blocks.
    if (insideBlock.exchange(true, std::memory_order_acquire))
    {
        // Only counted and asserted; the overlapping block still runs.
        overlappingBlocks.fetch_add(1);
        jassertfalse;
    }
    // Edits made on this thread reach the engine before the block (the message thread's own
    // blocks, offline renders there, tests); the audio thread relies on the message thread.
    if (const auto generation = pages.getPagesContentGeneration();
        (!pagesChecked || generation != checkedPagesGeneration) && publishesOnThisThread())
    {
        // Publishes only the first time or after the pages' content generation moved on, and only
        // on a thread that publishes, so the audio thread never does this non-real-time work.
        pageSnapshots.publishChanged(pages);
        checkedPagesGeneration = generation;
        pagesChecked = true;
    }
    pageSnapshots.enterBlock();
    // The destructor runs on every return path, the abandoned render included; `insideBlock` is
    // cleared last so overlap detection covers the whole block.
    struct BlockExit
    {
        PageEngine& engine;
        ~BlockExit()
        {
            engine.publishForViews();
            engine.pageSnapshots.leaveBlock();
            engine.insideBlock.store(false, std::memory_order_release);
        }
    } blockExit{*this};

    // From here this thread is the engine thread, so requests from other threads are queued for it
    // rather than run directly.
    takeEngineThread();
    // An abort set before this block does not carry into it; only one set while the block runs
    // stops it.
    abortRender = false;
    outputBuffer.clear();
    // The lowest possible value lets the first event of the block take the direct append.
    latestOutputPosition = std::numeric_limits<int>::min();
    numSamples = juce::jmax(0, numSamples);

    // Non-note events pass straight to the output at their own positions; note events are consumed
    // by the engine and never echoed.
    for (const auto event : input)
        if (!isNoteEvent(event))
            addToOutput(event.data, event.numBytes, event.samplePosition);

    const bool offline = offlineRender.load();
    // Runs once per playback; `playbackStarted` stays set until the host stops or the render ends.
    if ((hostPosition.isPlaying || offline) && !playbackStarted)
        startPlayback(offline);

    const bool livePlaying = hostPosition.isPlaying && !offline;
    const double hostQuartersSinceStart = hostPosition.ppqPosition - startPosition;

    // Offline one position per tick is visited; tick k lies on sample k x samplesPerTick.
    const bool clockUsable = samplesPerTick > 0.0 && std::isfinite(samplesPerTick);
    // Example: 44100 Hz, 120 bpm, 96 ticks per quarter give 229.6875 samples per tick, so `s`
    // advances by 229 while tick 3 lands at sample floor(689.06) = 689.
    const int step = offline ? juce::jmax(1, clockUsable ? (int) samplesPerTick : 1) : 1;
    if (offline && !clockUsable)
        numSamples = 0; // no tick can be placed

    // Reset only at positions that carry events, so positions without input cost nothing here.
    std::array<bool, numNoteNumbers> noteOnSeen{};
    std::array<bool, numNoteNumbers> zeroLength{};
    auto nextEvent = input.cbegin();
    const auto inputEnd = input.cend();

    juce::int64 tickIndex = 0;
    for (juce::int64 s = 0; s < numSamples; s += step, ++tickIndex)
    {
        const int pos = offline ? (int) std::floor((double) tickIndex * samplesPerTick) : (int) s;

        // The events up to this position that were not taken at the previous one (live exactly
        // this position; offline everything since the previous tick).
        const auto windowBegin = nextEvent;
        // Input buffers are time-ordered, so the iterator only moves forward and each event is
        // taken exactly once.
        while (nextEvent != inputEnd && (*nextEvent).samplePosition <= pos)
            ++nextEvent;
        const bool hasEvents = windowBegin != nextEvent;

        if (hasEvents)
        {
            // A note switched on and off again at one position is ignored altogether.
            noteOnSeen.fill(false);
            zeroLength.fill(false);
            for (auto it = windowBegin; it != nextEvent; ++it)
            {
                const auto event = *it;
                if (isNoteOn(event))
                    noteOnSeen[(size_t) noteOf(event)] = true;
                else if (isNoteOff(event) && noteOnSeen[(size_t) noteOf(event)])
                    zeroLength[(size_t) noteOf(event)] = true;
            }

            for (auto it = windowBegin; it != nextEvent; ++it)
            {
                const auto event = *it;
                // Page switches are applied before this position's tick, so the tick already plays
                // the new page.
                if (isNoteOn(event) && noteOf(event) < firstInputNote && !zeroLength[(size_t) noteOf(event)])
                    pages.pageSwitchNoteReceived(noteOf(event));
            }
        }

        bool newTick = false;
        if (livePlaying)
        {
            // Example: at 120 bpm and 44100 Hz a quarter lasts 22050 samples; position 11025 adds
            // 0.5 quarters to 1.0 since start, giving (1.5 x 96) = tick 144.
            const auto hostTick = (juce::int64)((pos * quartersPerSample + hostQuartersSinceStart) * ticksPerQuarter);
            // A tick is taken only when the host tick changes; a jump forward skips ticks and
            // nothing catches up.
            if (hostTick != tickCounter)
            {
                tickCounter = hostTick;
                newTick = true;
            }
        }
        if (offline)
        {
            // Offline every visited position is a tick; the sample clock still advances to stay
            // consistent with later live blocks.
            nextTickSample += samplesPerTick;
            ++tickCounter;
            newTick = true;
        }
        else if ((juce::int64)(blockStartSample + (juce::uint64) pos) >= (juce::int64) nextTickSample)
        {
            nextTickSample += samplesPerTick;
            if (!livePlaying)
            {
                ++tickCounter;
                newTick = true;
            }
        }

        if (hasEvents)
        {
            // Every note-off of the position before any note-on.
            for (auto it = windowBegin; it != nextEvent; ++it)
            {
                const auto event = *it;
                if (isNoteOff(event) && noteOf(event) >= firstInputNote && !zeroLength[(size_t) noteOf(event)])
                    inputNoteOff(noteOf(event));
            }
            for (auto it = windowBegin; it != nextEvent; ++it)
            {
                const auto event = *it;
                if (isNoteOn(event))
                {
                    if (noteOf(event) >= firstInputNote && !zeroLength[(size_t) noteOf(event)])
                    {
                        addInputNoteIfNeeded(noteOf(event), event.data[2]);
                        // Restarts the count that `resetTickClock` checks against
                        // `recentNoteOnTicks`.
                        ticksSinceNoteOn = 0;
                    }
                }
                else if (isAllNotesOff(event))
                {
                    // Applied at once on the engine thread rather than queued, since this already
                    // runs there.
                    removeAllInputNotesNow(true);
                }
            }
        }

        // Input of this position is applied before the tick, so notes struck here join sequencers
        // on this very tick.
        if (newTick && !processTick(pos, patchPages))
        {
            // Abandoned: the caller ends its render. Nothing of it may leak into the next one.
            std::this_thread::yield();
            endPlaybackQuietly();
            // The partial output is dropped and replaced by a copy of `input`, which is left
            // uncleared for the caller.
            outputBuffer.clear();
            latestOutputPosition = std::numeric_limits<int>::min();
            for (const auto event : input)
                addToOutput(event.data, event.numBytes, event.samplePosition);
            return outputBuffer;
        }
    }

    // Advanced by the samples requested, so the sample clock's origin is the last tick-clock
    // reset.
    blockStartSample += (juce::uint64) numSamples;
    input.clear();
    if (audio != nullptr && previewNoteSink != nullptr)
        previewNoteSink->getNextAudioBlock(*audio, 0, audio->getNumSamples());
    if (!hostPosition.isPlaying && !offline && playbackStarted)
        hostStopsPlaying();
    return outputBuffer;
}

//==================================================================================================
// One tick

bool PageEngine::processTick(int position, EnginePages* patchPages)
{
    // Checked before anything else, so an abandoned tick changes no state.
    if (abortRender.load())
        return false;
    // Requests queued from other threads take effect at a tick boundary, before any sequencer
    // runs.
    applyPendingEngineRequests();

    // Only at tick 0, so the patch's current page is selected once per render.
    if (patchPages != nullptr && tickCounter == 0)
        patchPages->pageSwitchNoteReceived(patchPages->getCurrentPageNumber());

    // Stays -1 until the first note-on since a reset.
    if (ticksSinceNoteOn != -1)
        ++ticksSinceNoteOn;

    const int currentPage = pages.getCurrentPageNumber();
    const auto* data = pageSnapshots.get(currentPage);
    // The snapshot must belong to the page object now in place; if the page was replaced since the
    // last publish, nothing starts until a matching snapshot exists.
    if (auto* page = pages.getPage(currentPage); page != nullptr && data != nullptr && data->live == page)
    {
        startFreeRunningSequencerIfNeeded(page, *data);
        if (inputNotesWaiting.load())
            startSequencersForWaitingNotes(page, *data);
    }

    // The recorder is moved to this tick before any note of it is recorded.
    if (midiFileRecorder->recording.load())
        midiFileRecorder->advanceToTick(tickCounter, hostPosition.timeSigNumerator, hostPosition.timeSigDenominator);

    // Note-ons held back at the previous tick; the preview and the recorder had them then.
    deferredNoteOns.forEach(
        [this, position](const ChannelNotePair& pair, int velocity)
        {
            const juce::uint8 bytes[] = {(juce::uint8)(noteOnStatus | channelByte(pair.channel)),
                                         (juce::uint8)(pair.note & 0x7F),
                                         (juce::uint8) juce::jlimit(0, highestVelocity, velocity)};
            // Deferred note-ons go out first at this position, ahead of this tick's note-offs and
            // note-ons.
            addToOutput(bytes, 3, position);
        });
    // Emptied each tick, so a deferral lasts exactly one tick.
    deferredNoteOns.clear();

    tickEvents.clearQuick();
    // Finished sequencers write their note-offs into the freshly cleared `tickEvents`, so those
    // offs go out with this tick.
    removeFinishedSequencers();
    if (tickCounter >= 0)
        for (auto* sequencer : sequencers)
            sequencer->processNewTick(tickCounter, tickEvents);

    // Sorts the tick's events into note-on, note-off and collision tables against the notes
    // already sounding.
    tickBookkeeping.sort(tickEvents, playingNotes);
    sendTickOutput(position);
    return true;
}

void PageEngine::startFreeRunningSequencerIfNeeded(PageModel* page, const PageSnapshot& data)
{
    // Only pages of the chords-sequence type get a sequencer without input, and only once the tick
    // clock runs.
    if (data.patternTriggerType != PageModel::triggerChordsSequence || tickCounter < 0)
        return;
    // At most one such sequencer not asked to stop may run; a stopping one lets a new one start
    // alongside it.
    for (auto* sequencer : sequencers)
        if (sequencer->triggerType == PageModel::triggerChordsSequence && !sequencer->stopRequested.load())
            return;
    addSequencer(newSequencer(page, PageModel::triggerChordsSequence, (juce::uint8) highestVelocity));
}

void PageEngine::startSequencersForWaitingNotes(PageModel* page, const PageSnapshot& data)
{
    const int triggerType = data.patternTriggerType;
    bool visitEnded = false;

    heldInputNotes.forEach(
        [&](const int& note, InputNote& record)
        {
            // Notes that already have a sequencer are skipped; once a new chords-sequence
            // sequencer was built, every remaining note waits.
            if (visitEnded || record.sequencer != nullptr)
                return;
            // A note held by some sequencer without a record pointing to it is not started twice.
            for (auto* sequencer : sequencers)
                if (sequencer->inputNotes.contains(note))
                    return;

            switch (triggerType)
            {
                case PageModel::triggerSingleNotes:
                {
                    auto* sequencer = newSequencer(page, triggerType, record.velocity);
                    // The input note itself is added at full velocity; the note's velocity goes to
                    // the sequencer instead.
                    sequencer->addInputNote(note, (juce::uint8) highestVelocity);
                    addSequencer(sequencer);
                    record.sequencer = sequencer;
                    break;
                }
                case PageModel::triggerChordsRestart:
                {
                    // The notes of one chord end in one sequencer.
                    Sequencer* taker = nullptr;
                    // The first chords-restart sequencer still holding input notes takes the new
                    // note, so notes struck together form one chord.
                    for (auto* sequencer : sequencers)
                        if (sequencer->triggerType == triggerType && !sequencer->inputNotes.isEmpty())
                        {
                            taker = sequencer;
                            break;
                        }
                    if (taker == nullptr)
                    {
                        taker = newSequencer(page, triggerType, record.velocity);
                        addSequencer(taker);
                    }
                    record.sequencer = taker;
                    taker->addInputNote(note, (juce::uint8) highestVelocity);
                    break;
                }
                case PageModel::triggerChordsSequence:
                {
                    // Any chords-sequence sequencer not asked to stop takes the note, even one
                    // that holds no input notes yet.
                    Sequencer* taker = nullptr;
                    for (auto* sequencer : sequencers)
                        if (sequencer->triggerType == triggerType && !sequencer->stopRequested.load())
                        {
                            taker = sequencer;
                            break;
                        }
                    if (taker == nullptr)
                    {
                        // The other waiting notes join this sequencer at the next tick.
                        taker = newSequencer(page, triggerType, record.velocity);
                        addSequencer(taker);
                        // The remaining waiting notes find this sequencer at the next tick through
                        // the search above.
                        visitEnded = true;
                    }
                    record.sequencer = taker;
                    // Unlike the other types, the note keeps its own velocity inside the
                    // sequencer.
                    taker->addInputNote(note, record.velocity);
                    break;
                }
                default: break; // an unknown trigger type starts nothing; the note waits
            }
        });

    // Recomputed once after the visit, since records changed inside it.
    updateInputNotesWaiting();
}

void PageEngine::removeFinishedSequencers()
{
    bool anyFinished = false;
    for (auto* sequencer : sequencers)
        anyFinished = anyFinished || isFinished(*sequencer);
    if (!anyFinished)
        return;

    // `juce::Array` gives storage back when it shrinks; the kept sequencers are put back into the
    // reserved storage instead.
    FixedList<Sequencer*, reservedSequencers> kept;
    // More sequencers than the fixed list holds: they are removed in place, which shifts the array
    // but keeps its storage.
    if (sequencers.size() > kept.capacity)
    {
        for (int i = 0; i < sequencers.size();)
        {
            auto* sequencer = sequencers.getUnchecked(i);
            if (!isFinished(*sequencer))
            {
                ++i;
                continue;
            }
            // The finished sequencer's note-offs land in this tick's events before it is returned
            // to the pool.
            sequencer->stopAllNotes(tickEvents, 0.0);
            // The held notes are detached before the sequencer is released, so no record points to
            // a pooled sequencer.
            forgetSequencer(sequencer);
            sequencers.remove(i);
            releaseSequencer(sequencer);
        }
        return;
    }

    for (auto* sequencer : sequencers)
    {
        if (isFinished(*sequencer))
        {
            sequencer->stopAllNotes(tickEvents, 0.0);
            forgetSequencer(sequencer);
            releaseSequencer(sequencer);
        }
        else
        {
            kept.add(sequencer);
        }
    }
    // `clearQuick` keeps the array's storage, so refilling it does not allocate.
    sequencers.clearQuick();
    for (auto* sequencer : kept)
        sequencers.add(sequencer);
}

void PageEngine::forgetSequencer(Sequencer* sequencer)
{
    // A held note whose sequencer ends waits for a new one instead of pointing at nothing.
    heldInputNotes.forEach(
        [sequencer](const int&, InputNote& record)
        {
            // Cleared records make the note wait again; `updateInputNotesWaiting` then raises the
            // flag for the next tick.
            if (record.sequencer == sequencer)
                record.sequencer = nullptr;
        });
    updateInputNotesWaiting();
}

void PageEngine::addToOutput(const juce::uint8* bytes, int size, int position)
{
    if (size <= 0)
        return;
    // Direct append only when the event is not earlier than the latest one; otherwise `addEvent`
    // finds its place.
    if (canWriteBehindLastEvent && position >= latestOutputPosition && size <= std::numeric_limits<juce::uint16>::max())
        writeBehindLastEvent(outputBuffer, bytes, size, position);
    else
        outputBuffer.addEvent(bytes, size, position);
    // Kept as a maximum, so one out-of-order event does not let later earlier ones bypass
    // `addEvent`.
    latestOutputPosition = juce::jmax(latestOutputPosition, position);
}

void PageEngine::sendToPreview(const juce::MidiMessage& message, int position)
{
    if (previewNoteSink == nullptr)
        return;
    auto timed = message;
    // Timestamp in seconds: now plus the position's offset in the block; example, position 441 at
    // 44100 Hz adds 0.01 s.
    timed.setTimeStamp(Clock::nowMs() * 0.001 + position / sampleRate);
    previewNoteSink->addMessageToQueue(timed);
}

void PageEngine::sendTickOutput(int position)
{
    const bool live = !offlineRender.load();
    auto& recorder = *midiFileRecorder;

    // Note-offs are written before note-ons, so a note ending and restarting at one tick sounds
    // again.
    tickBookkeeping.getNoteOffs().forEach(
        [&](const ChannelNotePair& pair, int index)
        {
            const juce::MidiMessage off(noteOffStatus | channelByte(pair.channel), pair.note & 0x7F, 0);
            addToOutput(off.getRawData(), off.getRawDataSize(), position);
            if (live)
                sendToPreview(off, position);
            // The recorder takes the time stamp of the sequencer's own event, not the block
            // position.
            if (recorder.recording.load())
                recorder.addNoteOff(pair.channel, pair.note, tickEvents.getReference(index).message.getTimeStamp());
        });

    // Started and stopped within this tick: only the recording keeps the note.
    const auto& startedAndStopped = tickBookkeeping.getStartedAndStopped();
    // A note both started and stopped in this tick never reaches the output or preview; the
    // recording keeps it as an on followed by an off.
    startedAndStopped.forEach(
        [&](const ChannelNotePair& pair, int offIndex)
        {
            if (!recorder.recording.load())
                return;
            const auto& on = tickEvents.getReference(tickBookkeeping.getNoteOns()[pair]).message;
            recorder.addNoteOn((juce::uint8)(noteOnStatus | channelByte(pair.channel)), pair.note,
                               juce::jmin(highestVelocity, (int) on.getRawData()[2]), on.getTimeStamp());
            recorder.addNoteOff(pair.channel, pair.note, tickEvents.getReference(offIndex).message.getTimeStamp());
        });

    tickBookkeeping.getNoteOns().forEach(
        [&](const ChannelNotePair& pair, int index)
        {
            // Those pairs were fully handled above and are skipped here.
            if (startedAndStopped.contains(pair))
                return;
            const auto& event = tickEvents.getReference(index).message;
            const int velocity = juce::jmin(highestVelocity, (int) event.getRawData()[2]);
            const auto status = (juce::uint8)(noteOnStatus | channelByte(pair.channel));
            const juce::MidiMessage on(status, pair.note & 0x7F, velocity);
            // A colliding note-on reaches the output one tick late; the preview and the recorder
            // get it now.
            if (tickBookkeeping.collides(pair))
                deferredNoteOns.set(pair, velocity);
            else
                addToOutput(on.getRawData(), on.getRawDataSize(), position);
            if (live)
                sendToPreview(on, position);
            if (recorder.recording.load())
                recorder.addNoteOn(status, pair.note, velocity, event.getTimeStamp());
        });
}
