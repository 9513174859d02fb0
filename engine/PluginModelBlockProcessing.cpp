// The page engine's block processing: the operations of PluginModel that turn input notes into
// sequencers, drive them tick by tick and send their notes to the output, the preview synth and
// the MIDI recorder.

#include "core/PluginModel.h"

#include "core/Clock.h"
#include "core/PageModel.h"
#include "core/PatternModel.h"
#include "engine/FixedList.h"
#include "engine/MidiFileRecorder.h"
#include "engine/PreviewNoteSink.h"
#include "engine/Sequencer.h"

#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <thread>

namespace
{
    // The upper four bits of a status byte give the message kind and the lower four the channel,
    // so the constants below are compared only after this mask is applied.
    constexpr int statusMask = 0xF0;
    constexpr int noteOffStatus = 0x80;
    constexpr int noteOnStatus = 0x90;
    constexpr int controllerStatus = 0xB0;
    constexpr int allNotesOffController = 123;
    /** Notes below this switch pages; the others are input notes. */
    constexpr int firstInputNote = PluginModel::numberOfPages;
    constexpr int numNoteNumbers = 128;
    constexpr int highestVelocity = 127;
    constexpr int highestChannelByte = 15;
    /** A sequencer started just before a multiple of this many ticks, in a playback that started
        off the beat, is recorded as if it started on that multiple.
    */
    constexpr int startCorrectionGridTicks = 12;

    // Maps a 1-based channel onto the 0..15 low nibble of a status byte and clamps values outside
    // that range: channel 1 gives 0, channel 16 gives 15, channel 20 gives 15, and channel 0 or
    // below gives 0.
    int channelByte(int channel) noexcept
    {
        return channel < 1 ? 0 : juce::jmin(channel - 1, highestChannelByte);
    }

    int statusOf(const juce::MidiMessageMetadata& event) noexcept
    {
        // An event with no bytes counts as status 0, so none of the classifiers below match it.
        return event.numBytes > 0 ? event.data[0] & statusMask : 0;
    }

    bool isNoteEvent(const juce::MidiMessageMetadata& event) noexcept
    {
        const int status = statusOf(event);
        // Checks only the status and not the length, because it is used only to decide which
        // events pass straight through to the output.
        return status == noteOffStatus || status == noteOnStatus;
    }

    bool isNoteOn(const juce::MidiMessageMetadata& event) noexcept
    {
        // A note-on with velocity 0 is not a note-on here. isNoteOff takes it instead, so each
        // three-byte note event is exactly one of the two.
        return event.numBytes >= 3 && statusOf(event) == noteOnStatus && event.data[2] > 0;
    }

    bool isNoteOff(const juce::MidiMessageMetadata& event) noexcept
    {
        const int status = statusOf(event);
        return event.numBytes >= 3 && (status == noteOffStatus || (status == noteOnStatus && event.data[2] == 0));
    }

    bool isAllNotesOff(const juce::MidiMessageMetadata& event) noexcept
    {
        // Matches controller 123 on any channel and ignores the value byte.
        return event.numBytes >= 3 && statusOf(event) == controllerStatus && event.data[1] == allNotesOffController;
    }

    int noteOf(const juce::MidiMessageMetadata& event) noexcept
    {
        // Reads data[1] without a length check. Every caller reaches it only after isNoteOn or
        // isNoteOff, which require three bytes. The mask keeps the result within the 128 entries
        // of the per-note arrays.
        return event.data[1] & 0x7F;
    }

    /** Removes every occurrence of the note. `juce::Array`'s own removal gives storage back to the
        heap when the array shrinks, which the audio thread must not do, so the kept notes are
        written back into the reserved storage instead.
    */
    void removeNoteKeepingStorage(juce::Array<int>& notes, int note) noexcept
    {
        // When the note is absent, which is the common case, the array is left untouched.
        if (!notes.contains(note))
            return;
        FixedList<int, Sequencer::maxInputNotes> kept;
        for (int value : notes)
            if (value != note)
                kept.add(value);
        // clearQuick keeps the allocation. The adds below then refill the same storage, which
        // already held at least as many notes as are kept.
        notes.clearQuick();
        for (int value : kept)
            notes.add(value);
    }

    /** Writes an event behind the last one of the buffer, in the buffer's own storage format (the
        sample position as a 32-bit integer, the size as a 16-bit one, then the bytes).
        `juce::MidiBuffer::addEvent` finds the place of a new event by walking all events from the
        start, which makes an offline render, whose thousands of output events all come in time
        order, cost the square of their number.
    */
    void writeBehindLastEvent(juce::MidiBuffer& buffer, const juce::uint8* bytes, int size, int position)
    {
        // Six bytes: a 4-byte position followed by a 2-byte size.
        constexpr int headerSize = (int) (sizeof(juce::int32) + sizeof(juce::uint16));
        const int start = buffer.data.size();
        // Appends zero-filled room for the header and the message at the end of the byte array.
        // The three writes below then overwrite it.
        buffer.data.insertMultiple(start, 0, headerSize + size);
        auto* destination = buffer.data.begin() + start;
        // Unaligned writes are needed because earlier events of odd sizes leave the offset at any
        // byte boundary.
        juce::writeUnaligned<juce::int32>(destination, position);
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
        // The second position, 70000, does not fit in 16 bits. A format with a narrower position
        // field therefore fails the comparison below.
        writeBehindLastEvent(probe, first, 3, 7);
        writeBehindLastEvent(probe, second, 3, 70000);
        // A third event goes in through the framework's own addEvent after the two direct ones.
        // This shows that it still reads and extends a buffer written the direct way.
        probe.addEvent(juce::MidiMessage::noteOn(3, 62, (juce::uint8) 5), 100000);

        const std::array<juce::MidiMessage, 3> expected{juce::MidiMessage(0x91, 60, 100),
                                                        juce::MidiMessage(0x82, 61, 0), juce::MidiMessage(0x92, 62, 5)};
        const std::array<int, 3> positions{7, 70000, 100000};
        size_t index = 0;
        // Reads the probe back through the framework's own iterator, so the result reflects its
        // current format.
        for (const auto event : probe)
        {
            // Any difference in order, position, size or bytes, or a fourth event, turns the
            // direct way off.
            if (index >= expected.size() || event.samplePosition != positions[index] ||
                event.numBytes != expected[index].getRawDataSize() ||
                std::memcmp(event.data, expected[index].getRawData(), (size_t) event.numBytes) != 0)
                return false;
            ++index;
        }
        // The event count and the last event time are read through other framework paths, so they
        // are checked as well.
        return index == expected.size() && probe.getNumEvents() == 3 && probe.getLastEventTime() == 100000;
    }

    // Computed once during static initialisation, before any block is processed. addToOutput
    // consults it for every event.
    const bool canWriteBehindLastEvent = checkWritingBehindLastEvent();

    bool isFinished(const Sequencer& sequencer) noexcept
    {
        // Chord-sequence sequencers run on with no input notes and end only once asked to stop.
        // Every other kind ends as soon as its last input note is removed.
        return sequencer.triggerType == PageModel::triggerChordsSequence ? sequencer.stopRequested.load()
                                                                         : sequencer.inputNotes.isEmpty();
    }
}

//==================================================================================================
// The engine thread and requests from other threads

template <typename Work> void PluginModel::runOnEngineThread(int request, Work&& work)
{
    // There are three outcomes. On the engine thread, the work runs now. With no engine thread yet
    // and the busy flag won, it also runs now. Otherwise only the request bit is queued, and it is
    // applied at the next takeEngineThread or processTick.
    const auto self = std::this_thread::get_id();
    const auto owner = engineThread.load();
    if (owner == self)
    {
        work();
        return;
    }
    // test_and_set returns false for exactly one of the competing threads, so at most one direct
    // edit runs at a time.
    if (owner == std::thread::id() && !directEditBusy.test_and_set())
    {
        // No engine thread yet: the change is made here, unless one appeared meanwhile.
        if (engineThread.load() == std::thread::id())
        {
            // The owner is checked again after the flag is taken. takeEngineThread stores its id
            // before waiting on the flag, so either this thread sees the id and backs off, or the
            // engine thread waits until this work is done.
            work();
            directEditBusy.clear();
            return;
        }
        directEditBusy.clear();
    }
    // Requests of one kind merge into a single bit, so repeated requests are applied once.
    pendingEngineRequests.fetch_or(request);
}

void PluginModel::takeEngineThread()
{
    const auto self = std::this_thread::get_id();
    // Whichever thread calls in becomes the owner. When the calling thread changes, the new one
    // simply takes over.
    if (engineThread.load() != self)
    {
        // The id is stored before the flag is waited on. Any other thread that afterwards sees it
        // hands its change over instead of making it.
        engineThread.store(self);
        // Only when the first engine thread appears can a change by another thread still be under
        // way (afterwards other threads hand their changes over); it is a few list operations.
        while (directEditBusy.test_and_set())
            std::this_thread::yield();
        directEditBusy.clear();
    }
    // Changes queued by other threads are applied before any of the caller's own work.
    applyPendingEngineRequests();
}

void PluginModel::applyPendingEngineRequests()
{
    // The relaxed load is a cheap early test. The exchange then reads and clears the bits in one
    // step, so no request is applied twice.
    if (pendingEngineRequests.load(std::memory_order_relaxed) == 0)
        return;
    const int requests = pendingEngineRequests.exchange(0);
    // Detaching with clearing includes plain detaching, so only one of the two runs when both were
    // asked for.
    if ((requests & requestDetachAndClearInputNotes) != 0)
        removeAllInputNotesNow(true);
    else if ((requests & requestDetachInputNotes) != 0)
        removeAllInputNotesNow(false);
    // Held notes are detached first. Restart, hard stop and clock reset then act on the detached
    // state, and the watchdog runs last.
    if ((requests & requestRestartInputNotes) != 0)
        restartInputNotesNow();
    if ((requests & requestHardStop) != 0)
        hardStopNow();
    if ((requests & requestResetTickClock) != 0)
        resetTickClockNow();
    if ((requests & requestWatchdog) != 0)
        watchdogNow();
}

void PluginModel::hardStopAllSequencersAndReuseInputNotesToStartNewSequencers()
{
    // The held notes survive and start new sequencers at the next tick.
    runOnEngineThread(requestHardStop, [this] { hardStopNow(); });
}

void PluginModel::removeAllInputNotesFromRunningSequencers(bool clearHeldNotes)
{
    runOnEngineThread(clearHeldNotes ? requestDetachAndClearInputNotes : requestDetachInputNotes,
                      [this, clearHeldNotes] { removeAllInputNotesNow(clearHeldNotes); });
}

void PluginModel::restartInputNotes()
{
    runOnEngineThread(requestRestartInputNotes, [this] { restartInputNotesNow(); });
}

void PluginModel::resetTickClock()
{
    runOnEngineThread(requestResetTickClock, [this] { resetTickClockNow(); });
}

void PluginModel::timerCallback()
{
    // The timer asks for the watchdog only while a free recording is armed. watchdogNow checks
    // this again on the engine thread.
    if (watchdogArmed.load())
        runOnEngineThread(requestWatchdog, [this] { watchdogNow(); });
}

//==================================================================================================
// Timing

void PluginModel::updateTiming()
{
    // An unset or invalid sample rate or host tempo falls back to the defaults. A positive, finite
    // generator tempo overrides the host tempo.
    const double rate = sampleRate > 0.0 && std::isfinite(sampleRate) ? sampleRate : defaultSampleRate;
    double beatsPerMinute = hostPosition.bpm > 0.0 && std::isfinite(hostPosition.bpm) ? hostPosition.bpm : defaultTempo;
    const double generator = generatorTempo.load();
    if (generator > 0.0 && std::isfinite(generator))
        beatsPerMinute = generator;

    tempo = beatsPerMinute;
    const int resolution = ticksPerQuarter > 0 ? ticksPerQuarter : defaultTicksPerQuarter;
    // Example: 48000 Hz at 120 bpm is 24000 samples per quarter. At 96 ticks per quarter that
    // gives 250 samples per tick, and quartersPerSample is 1/24000.
    samplesPerTick = rate * 60.0 / tempo / resolution;
    quartersPerSample = 1.0 / (rate * 60.0 / tempo);
}

void PluginModel::fixStartPosition(double hostQuarters)
{
    const double oneTick = 1.0 / ticksPerQuarter;
    if (hostQuarters < 0.0)
    {
        // Also after a loop: a negative start would read as "not fixed yet".
        startedOffBeat = true;
        // One tick rather than zero keeps the start non-negative, because -1 marks a start that is
        // not fixed yet.
        startPosition = oneTick;
    }
    else if (hostQuarters == std::floor(hostQuarters))
    {
        // On a whole beat, tick 0 begins at that beat.
        startPosition = hostQuarters;
    }
    else
    {
        // Tick 0 falls on the next whole beat; after a loop the loop start itself counts.
        startedOffBeat = true;
        // Example at 96 ticks per quarter: a host starting at 3.4 gives a start of 4 + 1/96. The
        // truncating cast in processBlock then reads every position just after 4.0 up to 4 + 2/96
        // as tick 0. Positions before that give negative ticks, which run no sequencer.
        startPosition = jumpBackCount > 0 ? hostQuarters : std::floor(hostQuarters) + 1.0 + oneTick;
    }
}

void PluginModel::calculateTickAdder(bool followHost)
{
    // Queued requests are applied before timing is read, so a clock reset they carry is already in
    // place.
    takeEngineThread();
    updateTiming();
    // Only live host playback follows host positions. Offline rendering and a stopped host run on
    // the sample clock alone.
    if (!followHost || !hostPosition.isPlaying || offlineRender.load())
        return;

    const double hostQuarters = hostPosition.ppqPosition;
    // A start below zero means it has not been fixed since the last reset.
    if (startPosition < 0.0)
        fixStartPosition(hostQuarters);

    // The host is more than half a beat behind the last tick: it jumped back (a loop).
    if ((double) tickCounter / ticksPerQuarter - 0.5 > hostQuarters - startPosition)
    {
        // Loops are counted only within a started playback. fixStartPosition uses the count to
        // keep the loop start itself as the start position.
        jumpBackCount = playbackStarted ? jumpBackCount + 1 : 0;
        // This sets the start back to -1, so fixStartPosition below places it from the new host
        // position.
        resetTickClockNow();
        fixStartPosition(hostQuarters);
        cleanUpPreviousNotesInTransformers();
        return;
    }

    if (tickCounter >= 0)
    {
        // Keeps the sample clock, which takes over when the host stops, in step with the host.
        const auto hostTick = (juce::int64)((hostQuarters - startPosition) * ticksPerQuarter);
        // drift is the number of whole ticks the host is ahead of the counter. While
        // nextTickSample is still 0, the host tick is taken one lower. When the host is ahead, the
        // next tick is due at this block's start; when it is behind, the due point moves one tick
        // later.
        const juce::int64 drift = hostTick - (nextTickSample == 0.0 ? 1 : 0) - tickCounter;
        if (drift > 0)
            nextTickSample = (double) blockStartSample;
        else if (drift < 0)
            nextTickSample += samplesPerTick;
    }
}

//==================================================================================================
// Playbacks

void PluginModel::startPlayback(bool offline)
{
    // Nothing of an earlier render may reach this one: no sequencer, held note, sounding note or
    // chord memory survives, and nothing of it is sent.
    if (offline)
        clearEngineStateQuietly();

    jumpBackCount = 0;
    // With -1, the first host tick of the playback always differs from the counter and is
    // processed as new.
    tickCounter = -1;
    watchdogArmed = false;
    midiFileRecorder->startRecording(true);
    if (!offline)
        midiFileRecorder->takeTimeSignature(hostPosition.timeSigNumerator, hostPosition.timeSigDenominator);
    playbackStarted = true;
}

void PluginModel::clearEngineStateQuietly()
{
    // Deletes the owned sequencers but keeps the array's storage.
    sequencers.clearQuick(true);
    heldInputNotes.clear();
    inputNotesWaiting = false;
    // Sounding notes are forgotten without any note-offs being sent.
    playingNotes.clear();
    deferredNoteOns.clear();
    blockStartSample = 0;
    tickCounter = -1;
    nextTickSample = 0.0;
    // A start of -1 means not fixed yet, and a ticksSinceNoteOn of -1 means no recent note-on.
    startPosition = -1.0;
    ticksSinceNoteOn = -1;
    jumpBackCount = 0;
    startedOffBeat = false;
    cleanUpPreviousNotesInTransformers();
}

void PluginModel::endPlaybackQuietly()
{
    clearEngineStateQuietly();
    midiFileRecorder->reset();
    playbackStarted = false;
    watchdogArmed = false;
    // Dates the last input back by initialInputAgeMs. The next input note is then judged against
    // freePhraseGapMs as if the input had been idle that long.
    lastInputTime = Clock::nowMs() - initialInputAgeMs;
}

void PluginModel::hostStopsPlaying()
{
    takeEngineThread();
    // With the held notes cleared, non-chord sequencers are left with no input notes and
    // removeFinishedSequencers ends them at the next tick. Chord-sequence sequencers are ended the
    // same way once asked to stop below.
    removeAllInputNotesNow(true);
    for (auto* sequencer : sequencers)
        if (sequencer->triggerType == PageModel::triggerChordsSequence)
            sequencer->stopRequested = true;
    midiFileRecorder->finalize();

    playbackStarted = false;
    watchdogArmed = false;
    lastInputTime = Clock::nowMs() - initialInputAgeMs; // the next input note starts a free recording
    ticksSinceNoteOn = -1;
    jumpBackCount = 0;
    startedOffBeat = false;
    cleanUpPreviousNotesInTransformers();
}

void PluginModel::watchdogNow()
{
    // Checked again here because the request may be applied some time after it was queued.
    if (!watchdogArmed.load())
        return;
    // A free recording ends only when nothing is held, no playback or render is running, and the
    // input has been quiet for longer than the phrase gap.
    if (!heldInputNotes.isEmpty() || hostPosition.isPlaying || offlineRender.load() || playbackStarted ||
        Clock::nowMs() - lastInputTime <= freePhraseGapMs)
        return;

    midiFileRecorder->finalize();
    watchdogArmed = false;
    ticksSinceNoteOn = -1;
    jumpBackCount = 0;
    startedOffBeat = false;
    cleanUpPreviousNotesInTransformers();
}

//==================================================================================================
// The block

const juce::MidiBuffer& PluginModel::processBlock(int numSamples, juce::MidiBuffer& input,
                                                  juce::AudioBuffer<float>* audio, PluginModel* patchPluginModel,
                                                  const juce::Array<ChordChangeInfo>*)
{
    takeEngineThread();
    // Cleared at the start of each block. A set that arrives during the block makes processTick
    // return false at its next tick.
    abortRender = false;
    outputBuffer.clear();
    // The minimum value means nothing has been written yet, so the first event can always be
    // appended directly.
    latestOutputPosition = std::numeric_limits<int>::min();
    numSamples = juce::jmax(0, numSamples);

    // Events that are not notes pass through at their own positions. Note events are consumed
    // here, and the input is cleared at the end of the block.
    for (const auto event : input)
        if (!isNoteEvent(event))
            addToOutput(event.data, event.numBytes, event.samplePosition);

    const bool offline = offlineRender.load();
    // The first block with the host playing, or with a render running, starts the playback.
    if ((hostPosition.isPlaying || offline) && !playbackStarted)
        startPlayback(offline);

    const bool livePlaying = hostPosition.isPlaying && !offline;
    const double hostQuartersSinceStart = hostPosition.ppqPosition - startPosition;

    // Offline one position per tick is visited; tick k lies on sample k x samplesPerTick.
    const bool clockUsable = samplesPerTick > 0.0 && std::isfinite(samplesPerTick);
    // Live, every sample is visited. Offline, one pass is made per tick, with samplesPerTick
    // rounded down as the step. Example: 250.7 samples per tick in 1024 samples gives s = 0, 250,
    // 500, 750, 1000 and pos = 0, 250, 501, 752, 1002. tickIndex restarts at 0 each block.
    const int step = offline ? juce::jmax(1, clockUsable ? (int) samplesPerTick : 1) : 1;
    if (offline && !clockUsable)
        numSamples = 0; // no tick can be placed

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
        // A MidiBuffer holds its events in time order, so one forward pass through the whole block
        // takes each event exactly once.
        while (nextEvent != inputEnd && (*nextEvent).samplePosition <= pos)
            ++nextEvent;
        const bool hasEvents = windowBegin != nextEvent;

        if (hasEvents)
        {
            // A note switched on and off again at one position is ignored altogether.
            noteOnSeen.fill(false);
            zeroLength.fill(false);
            // A note-off marks its note only when a note-on came earlier in the same window. An
            // off followed by an on at one position still counts as a new note.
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
                // Notes below firstInputNote switch pages, and only their note-ons act. They are
                // handled before the tick so that this position's tick already runs on the new
                // page.
                if (isNoteOn(event) && noteOf(event) < firstInputNote && !zeroLength[(size_t) noteOf(event)])
                    setCurrentPageNumber(noteOf(event), true);
            }
        }

        bool newTick = false;
        if (livePlaying)
        {
            // The tick is the host position converted to ticks since the start and truncated
            // toward zero.
            const auto hostTick = (juce::int64)((pos * quartersPerSample + hostQuartersSinceStart) * ticksPerQuarter);
            // A tick runs only when the host tick changes. A jump over several ticks runs just one
            // tick, with the counter set to the new value.
            if (hostTick != tickCounter)
            {
                tickCounter = hostTick;
                newTick = true;
            }
        }
        if (offline)
        {
            // Offline, every pass is one tick.
            nextTickSample += samplesPerTick;
            ++tickCounter;
            newTick = true;
        }
        else if ((juce::int64)(blockStartSample + (juce::uint64) pos) >= (juce::int64) nextTickSample)
        {
            // While the host plays live, the sample clock only moves its due point along, so it is
            // in place if the host stops. While stopped, it alone makes the ticks.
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
                // Note-offs are applied before note-ons, so a note released and struck again at
                // one position ends up held rather than removed. Note-offs of page-switch notes
                // are ignored.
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
                        // The note waits without a sequencer. startSequencersForWaitingNotes gives
                        // it one at this position's tick if one falls here, or else at the next
                        // tick.
                        addInputNoteIfNeeded(noteOf(event), nullptr, event.data[2]);
                        // Starts the count that resetTickClockNow uses to tell whether a note-on
                        // was recent.
                        ticksSinceNoteOn = 0;
                    }
                }
                else if (isAllNotesOff(event))
                {
                    // All-notes-off also forgets the held notes, not just their sequencers.
                    removeAllInputNotesNow(true);
                }
            }
        }

        if (newTick && !processTick(pos, patchPluginModel))
        {
            // Abandoned: the caller ends its render. Nothing of it may leak into the next one.
            std::this_thread::yield();
            // The state is cleared without sending note-offs. The output below becomes the
            // untouched input, note events included, because the input is not cleared on this
            // path.
            endPlaybackQuietly();
            outputBuffer.clear();
            latestOutputPosition = std::numeric_limits<int>::min();
            for (const auto event : input)
                addToOutput(event.data, event.numBytes, event.samplePosition);
            return outputBuffer;
        }
    }

    // The sample clock advances by the block length, or by 0 for an offline block whose clock
    // cannot place ticks.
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

bool PluginModel::processTick(int position, PluginModel* patchPluginModel)
{
    if (abortRender.load())
        return false;
    applyPendingEngineRequests();

    // At tick 0 the patch model re-selects its own current page.
    if (patchPluginModel != nullptr && tickCounter == 0)
        patchPluginModel->setCurrentPageNumber(patchPluginModel->currentPageNumber.load(), true);

    // Counts the ticks since the last input note-on; -1 means there has been none.
    if (ticksSinceNoteOn != -1)
        ++ticksSinceNoteOn;

    if (auto* page = getCurrentPage())
    {
        // The free-running sequencer is started first, so that in chords-sequence mode the waiting
        // notes find it and join it instead of starting a second one.
        startFreeRunningSequencerIfNeeded(page);
        if (inputNotesWaiting.load())
            startSequencersForWaitingNotes(page);
    }

    if (midiFileRecorder->recording.load())
        midiFileRecorder->advanceToTick(tickCounter, hostPosition.timeSigNumerator, hostPosition.timeSigDenominator);

    // Note-ons held back at the previous tick; the preview and the recorder had them then.
    deferredNoteOns.forEach(
        [this, position](const ChannelNotePair& pair, int velocity)
        {
            // These note-ons were held back at the previous tick because the bookkeeping reported
            // a collision. They are written at this tick's position, ahead of this tick's own
            // output.
            const juce::uint8 bytes[] = {(juce::uint8)(noteOnStatus | channelByte(pair.channel)),
                                         (juce::uint8)(pair.note & 0x7F),
                                         (juce::uint8) juce::jlimit(0, highestVelocity, velocity)};
            addToOutput(bytes, 3, position);
        });
    deferredNoteOns.clear();

    // Finished sequencers write their stopping notes into tickEvents, so it is cleared before they
    // are removed.
    tickEvents.clearQuick();
    // Sequencers emptied by this position's note-offs end here, and their notes stop in this
    // tick's output.
    removeFinishedSequencers();
    // Negative ticks, which come before tick 0 of an off-beat start, run no sequencer.
    if (tickCounter >= 0)
        for (auto* sequencer : sequencers)
            sequencer->processNewTick(tickCounter, tickEvents);

    // Splits the tick's events, against the currently playing notes, into the note-offs, note-ons
    // and started-and-stopped pairs that sendTickOutput reads.
    tickBookkeeping.sort(tickEvents, playingNotes, *this);
    sendTickOutput(position);
    return true;
}

void PluginModel::startFreeRunningSequencerIfNeeded(PageModel* page)
{
    // Applies only in chords-sequence mode, and only once the clock has reached tick 0.
    if (page->patternTriggerType != PageModel::triggerChordsSequence || tickCounter < 0)
        return;
    // At most one chord-sequence sequencer runs that has not been asked to stop. One that is
    // stopping does not count, so its successor starts at the same tick.
    for (auto* sequencer : sequencers)
        if (sequencer->triggerType == PageModel::triggerChordsSequence && !sequencer->stopRequested.load())
            return;
    addSequencer(
        new Sequencer(this, page, PageModel::triggerChordsSequence, tickCounter, (juce::uint8) highestVelocity));
}

void PluginModel::startSequencersForWaitingNotes(PageModel* page)
{
    const int triggerType = page->patternTriggerType;
    bool visitEnded = false;

    heldInputNotes.forEach(
        [&](const int& note, InputNote& record)
        {
            // A note that already has a sequencer is skipped, and after visitEnded is set every
            // remaining note is skipped as well.
            if (visitEnded || record.sequencer != nullptr)
                return;
            // A note already among some sequencer's input notes is not given a second sequencer.
            for (auto* sequencer : sequencers)
                if (sequencer->inputNotes.contains(note))
                    return;

            switch (triggerType)
            {
                case PageModel::triggerSingleNotes:
                {
                    // Single notes: one sequencer per note. It starts at the note's velocity,
                    // while the note itself is added at full velocity.
                    auto* sequencer = new Sequencer(this, page, triggerType, tickCounter, record.velocity);
                    sequencer->addInputNote(note, (juce::uint8) highestVelocity);
                    addSequencer(sequencer);
                    record.sequencer = sequencer;
                    break;
                }
                case PageModel::triggerChordsRestart:
                {
                    // The notes of one chord end in one sequencer.
                    Sequencer* taker = nullptr;
                    // The first chord-restart sequencer that still has input notes takes the note.
                    // One whose notes were all released has finished, so a new chord starts a new
                    // sequencer. Example: C, E and G struck together; C starts a sequencer, and E
                    // and G join it in the same visit.
                    for (auto* sequencer : sequencers)
                        if (sequencer->triggerType == triggerType && !sequencer->inputNotes.isEmpty())
                        {
                            taker = sequencer;
                            break;
                        }
                    if (taker == nullptr)
                    {
                        taker = new Sequencer(this, page, triggerType, tickCounter, record.velocity);
                        addSequencer(taker);
                    }
                    record.sequencer = taker;
                    taker->addInputNote(note, (juce::uint8) highestVelocity);
                    break;
                }
                case PageModel::triggerChordsSequence:
                {
                    Sequencer* taker = nullptr;
                    // Joins the running chord-sequence sequencer. One already asked to stop takes
                    // no new notes.
                    for (auto* sequencer : sequencers)
                        if (sequencer->triggerType == triggerType && !sequencer->stopRequested.load())
                        {
                            taker = sequencer;
                            break;
                        }
                    if (taker == nullptr)
                    {
                        // The other waiting notes join this sequencer at the next tick.
                        taker = new Sequencer(this, page, triggerType, tickCounter, record.velocity);
                        addSequencer(taker);
                        // Ends the visit after a sequencer is created. With three notes waiting
                        // and none running, the first note starts it and the other two stay
                        // waiting until the next tick.
                        visitEnded = true;
                    }
                    record.sequencer = taker;
                    // Unlike the other modes, the note keeps its own velocity here.
                    taker->addInputNote(note, record.velocity);
                    break;
                }
                default: break; // an unknown trigger type starts nothing; the note waits
            }
        });

    // Any note skipped above keeps the waiting flag set, so the next tick visits again.
    updateInputNotesWaiting();
}

void PluginModel::removeFinishedSequencers()
{
    bool anyFinished = false;
    // Everything below is skipped in the common case where nothing has finished.
    for (auto* sequencer : sequencers)
        anyFinished = anyFinished || isFinished(*sequencer);
    if (!anyFinished)
        return;

    // `juce::OwnedArray` gives storage back when it shrinks; the kept sequencers are put back
    // into the reserved storage instead.
    FixedList<Sequencer*, reservedSequencers> kept;
    // When the list is too small for all sequencers, removal goes through the owned array itself,
    // which deletes each finished sequencer.
    if (sequencers.size() > kept.capacity)
    {
        for (int i = 0; i < sequencers.size();)
        {
            // The index is not advanced after a removal, because the next sequencer moves into
            // slot i.
            auto* sequencer = sequencers.getUnchecked(i);
            if (!isFinished(*sequencer))
            {
                ++i;
                continue;
            }
            // The finished sequencer's sounding notes are stopped into tickEvents so their
            // note-offs go out this tick. Held notes are then detached so that none points at a
            // deleted sequencer.
            sequencer->stopAllNotes(tickEvents, 0.0);
            forgetSequencer(sequencer);
            sequencers.remove(i);
        }
        return;
    }

    for (auto* sequencer : sequencers)
    {
        if (isFinished(*sequencer))
        {
            sequencer->stopAllNotes(tickEvents, 0.0);
            forgetSequencer(sequencer);
            // Deleted here by hand because the array is emptied below without deleting its
            // objects.
            delete sequencer;
        }
        else
        {
            kept.add(sequencer);
        }
    }
    // Drops the pointers but keeps the objects and the storage. The kept sequencers are added back
    // in their old order.
    sequencers.clearQuick(false);
    for (auto* sequencer : kept)
        sequencers.add(sequencer);
}

void PluginModel::forgetSequencer(Sequencer* sequencer)
{
    // A held note whose sequencer ends waits for a new one instead of pointing at nothing.
    heldInputNotes.forEach(
        [sequencer](const int&, InputNote& record)
        {
            if (record.sequencer == sequencer)
                record.sequencer = nullptr;
        });
    // Notes detached here are marked as waiting, so they get a new sequencer at the next tick.
    updateInputNotesWaiting();
}

void PluginModel::addToOutput(const juce::uint8* bytes, int size, int position)
{
    // Empty messages are dropped.
    if (size <= 0)
        return;
    // An event is appended directly only when the probe passed, its position is not earlier than
    // any event written so far, and its size fits the 16-bit field. Otherwise addEvent sorts it
    // in. Example: events at 10 and 50 are appended, an event at 30 goes through addEvent, and the
    // latest position stays 50.
    if (canWriteBehindLastEvent && position >= latestOutputPosition && size <= std::numeric_limits<juce::uint16>::max())
        writeBehindLastEvent(outputBuffer, bytes, size, position);
    else
        outputBuffer.addEvent(bytes, size, position);
    latestOutputPosition = juce::jmax(latestOutputPosition, position);
}

void PluginModel::sendToPreview(const juce::MidiMessage& message, int position)
{
    if (previewNoteSink == nullptr)
        return;
    auto timed = message;
    // The timestamp in seconds is the wall clock plus the event's offset within the block.
    // Example: position 480 at 48000 Hz adds 0.01 s. The copy above leaves the caller's message
    // unchanged.
    timed.setTimeStamp(Clock::nowMs() * 0.001 + position / sampleRate);
    previewNoteSink->addMessageToQueue(timed);
}

void PluginModel::sendTickOutput(int position)
{
    // Only live playback is heard through the preview; an offline render is not.
    const bool live = !offlineRender.load();
    auto& recorder = *midiFileRecorder;

    // Note-offs go first at this position. index points to the tickEvents entry whose timestamp
    // the recorder gets.
    tickBookkeeping.getNoteOffs().forEach(
        [&](const ChannelNotePair& pair, int index)
        {
            const juce::MidiMessage off(noteOffStatus | channelByte(pair.channel), pair.note & 0x7F, 0);
            addToOutput(off.getRawData(), off.getRawDataSize(), position);
            if (live)
                sendToPreview(off, position);
            if (recorder.recording.load())
                recorder.addNoteOff(pair.channel, pair.note, tickEvents.getReference(index).message.getTimeStamp());
        });

    // Started and stopped within this tick: only the recording keeps the note.
    const auto& startedAndStopped = tickBookkeeping.getStartedAndStopped();
    // A pair both started and stopped within this tick sends nothing to the output or the preview.
    // The recorder gets both its on and its off, each with its own timestamp.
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
            // Already handled with the started-and-stopped pairs above.
            if (startedAndStopped.contains(pair))
                return;
            const auto& event = tickEvents.getReference(index).message;
            const int velocity = juce::jmin(highestVelocity, (int) event.getRawData()[2]);
            const auto status = (juce::uint8)(noteOnStatus | channelByte(pair.channel));
            const juce::MidiMessage on(status, pair.note & 0x7F, velocity);
            // A colliding note-on reaches the output at the start of the next tick. The preview
            // and the recorder still get it now.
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

//==================================================================================================
// Input notes and sequencers

void PluginModel::inputNoteOff(int note)
{
    // Every sequencer loses the note. One left with no input notes ends at the next tick, unless
    // it is a chord-sequence sequencer.
    for (auto* sequencer : sequencers)
        removeNoteKeepingStorage(sequencer->inputNotes, note);
    // A note-off also counts as input activity for the phrase gap.
    lastInputTime = Clock::nowMs();
    heldInputNotes.remove(note);
    updateInputNotesWaiting();
}

void PluginModel::updateInputNotesWaiting()
{
    // True when any held note has no sequencer. processTick skips the visit to waiting notes while
    // it is false.
    inputNotesWaiting =
        heldInputNotes.anyOf([](const int&, const InputNote& record) { return record.sequencer == nullptr; });
}

void PluginModel::addInputNoteIfNeeded(int note, Sequencer*, juce::uint8 velocity)
{
    const double now = Clock::nowMs();
    // A new free phrase needs all of these: nothing held, the host stopped, no render running, and
    // input quiet for longer than the gap. The reset clock lets the phrase begin at tick 0, and
    // the armed watchdog ends the recording later.
    if (heldInputNotes.isEmpty() && !hostPosition.isPlaying && !offlineRender.load() &&
        now - lastInputTime > freePhraseGapMs)
    {
        // A new phrase played while the host is stopped: record it on its own.
        resetTickClockNow();
        jumpBackCount = 0;
        midiFileRecorder->startRecording(false);
        watchdogArmed = true;
    }
    lastInputTime = now;
    // A repeated note-on for a note already held keeps the existing record, with its sequencer and
    // first velocity.
    if (!heldInputNotes.contains(note))
        heldInputNotes.set(note, InputNote{nullptr, note, velocity});
    updateInputNotesWaiting();
}

void PluginModel::addSequencer(Sequencer* sequencer)
{
    sequencers.add(sequencer);
    double correction = 0.0;
    if (startedOffBeat)
    {
        // Example with a 12-tick grid: a sequencer added at tick 11 gives -1 and one added at tick
        // 10 gives -2, so each is recorded as starting at tick 12. At tick 12 the correction is 0.
        // Each add overwrites the recorder's correction.
        if ((tickCounter + 1) % startCorrectionGridTicks == 0)
            correction = -1.0;
        else if ((tickCounter + 2) % startCorrectionGridTicks == 0)
            correction = -2.0;
    }
    midiFileRecorder->startCorrection = correction;
}

void PluginModel::removeNoteFromPlayingNotes(int channel, int note)
{
    playingNotes.remove(ChannelNotePair{channel, note});
}

void PluginModel::removeAllInputNotesNow(bool clearHeldNotes)
{
    heldInputNotes.forEach(
        [this](const int& note, InputNote& record)
        {
            // A sequencer left without input notes ends at the next tick. The detached records
            // then either wait or are cleared below.
            for (auto* sequencer : sequencers)
                removeNoteKeepingStorage(sequencer->inputNotes, note);
            record.sequencer = nullptr;
        });
    if (clearHeldNotes)
        heldInputNotes.clear();
    inputNotesWaiting = !heldInputNotes.isEmpty();
}

void PluginModel::hardStopNow()
{
    // The held notes are copied with their velocities, because removeAllInputNotesNow(true) below
    // empties the map.
    FixedList<InputNote, maxHeldInputNotes> held;
    heldInputNotes.forEach(
        [&held](const int& note, const InputNote& record) {
            held.add(InputNote{nullptr, note, record.velocity});
        });
    removeAllInputNotesNow(true);
    for (auto* sequencer : sequencers)
        if (sequencer->triggerType == PageModel::triggerChordsSequence)
            sequencer->stopRequested = true;

    // Put back in reverse visiting order, so that the map visits them in the same order again.
    for (int i = held.size(); --i >= 0;)
        heldInputNotes.set(held[i].note, held[i]);
    // The restored notes all wait, so new sequencers start for them at the next tick.
    inputNotesWaiting = !heldInputNotes.isEmpty();
}

void PluginModel::restartInputNotesNow()
{
    // Unlike hardStopNow, the held notes are not put back afterwards.
    removeAllInputNotesNow(true);
    for (auto* sequencer : sequencers)
        if (sequencer->triggerType == PageModel::triggerChordsSequence)
            sequencer->stopRequested = true;
    inputNotesWaiting = true;
}

void PluginModel::resetTickClockNow()
{
    // A reset within recentNoteOnTicks of a note-on first hard-stops, so the notes just struck
    // start their sequencers again on the new clock.
    if (ticksSinceNoteOn != -1 && ticksSinceNoteOn <= recentNoteOnTicks)
        hardStopNow();

    blockStartSample = 0;
    ticksSinceNoteOn = -1;
    tickCounter = -1;
    nextTickSample = 0.0;
    // A start of -1 lets calculateTickAdder fix it again from the next host position, and a
    // counter of -1 makes the next tick tick 0.
    startPosition = -1.0;

    // Trigger-type-2 sequencers end at the next tick; the notes they held wait for the new one.
    for (auto* sequencer : sequencers)
    {
        if (sequencer->triggerType != PageModel::triggerChordsSequence)
            continue;
        sequencer->stopRequested = true;
        // Notes held by a stopping chord-sequence sequencer are detached from it, and the call
        // below marks them as waiting.
        heldInputNotes.forEach(
            [sequencer](const int& note, InputNote& record)
            {
                if (record.sequencer != sequencer)
                    return;
                record.sequencer = nullptr;
                removeNoteKeepingStorage(sequencer->inputNotes, note);
            });
    }
    updateInputNotesWaiting();
}

void PluginModel::cleanUpPreviousNotesInTransformers()
{
    // Forgets the remembered previous chord in the model's own transformer, in each page's, and in
    // the transformer of each pattern a page lists. Ids that have no pattern model are skipped.
    inputTransformer.clearPreviousChord();
    for (auto* page : pages)
    {
        page->inputTransformer.clearPreviousChord();
        for (int id : page->patternIDs)
            if (auto* pattern = getPatternModelForId(id))
                pattern->inputTransformer.clearPreviousChord();
    }
}
