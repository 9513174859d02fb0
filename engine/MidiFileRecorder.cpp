#include "engine/MidiFileRecorder.h"

#include "engine/MidiStatusBytes.h"

#include <array>
#include <thread>

using namespace MidiStatusBytes;

namespace
{
    constexpr int trackNameMetaType = 3;

    bool isSoundingNoteOn(const juce::MidiMessage& m)
    {
        return m.isNoteOn(false);
    }

    /** 1..16 for channel events, 0 for system and meta events. */
    int channelOfEvent(const juce::MidiMessage& m)
    {
        const int status = m.getRawData()[0];
        return status >= firstSystemStatus ? 0 : (status & 0x0F) + 1;
    }
}

void MidiFileRecorder::Notifier::timerCallback()
{
    recorder.takeOverFinishedRecordings();
    if (pending.load(std::memory_order_relaxed) == 0)
        return;
    const int messages = pending.exchange(0);
    if ((messages & resetMessage) != 0)
        recorder.sendActionMessage("midiFileRecorderReset");
    if ((messages & noteChangeMessage) != 0)
        recorder.sendActionMessage("noteChange");
    if ((messages & finalizeMessage) != 0)
        recorder.sendActionMessage("midiFileRecorderFinalize");
}

MidiFileRecorder::MidiFileRecorder()
{
    recordedEvents.reserve((size_t) maxRecordedEvents);
    handedOver.events.reserve((size_t) maxRecordedEvents);
    queued.events.reserve((size_t) maxRecordedEvents);
    midiFile.setTicksPerQuarterNote(ticksPerQuarter);
}

MidiFileRecorder::~MidiFileRecorder()
{
    // Only files in the temporary folder are ever written from recordings; anything else in the
    // list is left alone.
    const auto tempFolder = juce::File::getSpecialLocation(juce::File::tempDirectory);
    for (auto& path : temporaryFiles)
    {
        if (path.isEmpty() || !juce::File::isAbsolutePath(path))
            continue;
        const juce::File file(path);
        if (file.existsAsFile() && file.isAChildOf(tempFolder))
            file.deleteFile();
    }
}

void MidiFileRecorder::reset()
{
    // The file passes to this thread: a recording handed over and not built yet is dropped, one
    // being built is waited for (the message thread builds without waiting on anything).
    for (;;)
    {
        int expected = handOverIdle;
        if (handOverState.compare_exchange_weak(expected, handOverBuilding))
            break;
        if (expected == handOverPending && handOverState.compare_exchange_weak(expected, handOverBuilding))
            break;
        std::this_thread::yield();
    }
    // A queued recording is dropped too.
    for (;;)
    {
        int expected = handOverIdle;
        if (queuedState.compare_exchange_weak(expected, handOverFilling))
            break;
        if (expected == handOverPending && queuedState.compare_exchange_weak(expected, handOverFilling))
            break;
        std::this_thread::yield();
    }
    queued.events.clear();
    queuedState = handOverIdle;
    fileResetPending = false;
    resetRecordingState();
    resetFile();
    handOverState = handOverIdle;
    notifier.post(resetMessage);
}

void MidiFileRecorder::resetRecordingState()
{
    recording = false;
    finalized = false;
    exported = false;
    timeSignatureNumerator = defaultTimeSignatureNumerator;
    timeSignatureDenominator = defaultTimeSignatureDenominator;
    tickOffset = 0;
    lastTick = 0;
    for (auto& count : noteCounts)
        count.store(0, std::memory_order_relaxed);
    recordedEvents.clear();
    startCorrection = 0.0;
    noteOnCount = 0;
    noteOffCount = 0;
}

void MidiFileRecorder::resetFile()
{
    lastFile = {};
    midiFile.clear();
    midiFile.setTicksPerQuarterNote(ticksPerQuarter);
    sequence.clear();
}

void MidiFileRecorder::startRecording(bool followHostTime)
{
    reset();
    followHostTimeSignature = followHostTime;
    recording = true;
}

void MidiFileRecorder::startLiveRecording(bool followHostTime)
{
    resetRecordingState();
    fileResetPending = true;
    notifier.post(resetMessage);
    followHostTimeSignature = followHostTime;
    recording = true;
}

void MidiFileRecorder::finishLiveRecording()
{
    if (!recording)
        return;
    recording = false;

    // The slot is free, or holds a recording the message thread has not started on (this one
    // replaces it). While the message thread builds one, this recording waits in the queue
    // (replacing one waiting there); only when the queue is being moved too is it dropped.
    auto claim = [](std::atomic<int>& state)
    {
        int expected = handOverIdle;
        if (state.compare_exchange_strong(expected, handOverFilling))
            return true;
        expected = handOverPending;
        return state.compare_exchange_strong(expected, handOverFilling);
    };
    if (claim(handOverState))
    {
        handOver(handedOver);
        handOverState = handOverPending;
    }
    else if (claim(queuedState))
    {
        handOver(queued);
        queuedState = handOverPending;
    }
    else
    {
        recordedEvents.clear();
        return;
    }
    // Building closes every note still sounding.
    for (auto& count : noteCounts)
        count.store(0, std::memory_order_relaxed);
    notifier.post(noteChangeMessage);
}

void MidiFileRecorder::handOver(HandedOverRecording& slot)
{
    // Every list holds room for a whole recording: swapping them moves no event and allocates
    // nothing.
    std::swap(slot.events, recordedEvents);
    recordedEvents.clear();
    slot.followHostTimeSignature = followHostTimeSignature;
    slot.timeSignatureNumerator = timeSignatureNumerator;
    slot.timeSignatureDenominator = timeSignatureDenominator;
    slot.endTick = getEndTick();
    slot.closeTime = recordedTime(0.0);
}

bool MidiFileRecorder::takeQueuedRecording()
{
    // Called while this thread has `handedOver` claimed for building: the queued recording is
    // newer than anything in it.
    int expected = handOverPending;
    if (!queuedState.compare_exchange_strong(expected, handOverFilling))
        return false;
    std::swap(handedOver, queued);
    queued.events.clear();
    queuedState = handOverIdle;
    return true;
}

void MidiFileRecorder::takeOverFinishedRecordings()
{
    // The file is claimed only when there is work, so that the engine rarely finds it claimed
    // when it hands a recording over.
    int expected = handOverPending;
    bool build = handOverState.compare_exchange_strong(expected, handOverBuilding);
    if (!build)
    {
        expected = handOverIdle;
        const bool work = fileResetPending.load() || queuedState.load() == handOverPending;
        if (!work || !handOverState.compare_exchange_strong(expected, handOverBuilding))
            return;
    }

    if (fileResetPending.exchange(false))
    {
        resetFile();
        exported = false;
    }
    // A recording that ended while an earlier one was built is built now, and so is one that
    // ends while this one is built.
    for (build = takeQueuedRecording() || build; build; build = takeQueuedRecording())
        buildHandedOverRecording();
    handOverState = handOverIdle;
}

void MidiFileRecorder::buildHandedOverRecording()
{
    sequence.clear();
    for (auto& event : handedOver.events)
        sequence.addEvent(event);
    handedOver.events.clear();
    resortAndMatch();
    closeOpenNotes(handedOver.closeTime, false);
    if (handedOver.followHostTimeSignature)
        trimToBarLine(handedOver.timeSignatureNumerator, handedOver.timeSignatureDenominator, handedOver.endTick);
    removeShortNotesAndSnapNoteOffs();
    buildTracks();

    finalized = true;
    notifier.post(finalizeMessage);
}

void MidiFileRecorder::takeTimeSignature(int numerator, int denominator)
{
    if (numerator > 0 && denominator > 0)
    {
        timeSignatureNumerator = numerator;
        timeSignatureDenominator = denominator;
    }
}

void MidiFileRecorder::advanceToTick(juce::int64 tick, int numerator, int denominator)
{
    if (lastTick > tick && lastTick > 0)
        tickOffset += (lastTick + loopRoundingTicks / 2) / loopRoundingTicks * loopRoundingTicks;
    lastTick = tick;
    if (followHostTimeSignature)
        takeTimeSignature(numerator, denominator);
}

double MidiFileRecorder::recordedTime(double timeStamp) const noexcept
{
    const double time = (double) getEndTick() - timeStamp - startCorrection;
    return time < 0.0 ? 0.0 : time;
}

void MidiFileRecorder::storeEvent(const juce::MidiMessage& message)
{
    recordedEvents.push_back(message);
    notifier.post(noteChangeMessage);
}

void MidiFileRecorder::addNoteOn(juce::uint8 status, int note, int velocity, double timeStamp)
{
    ++noteOnCount;
    if (!recording || lastTick < 0 || recordedEvents.size() >= (size_t) maxRecordedEvents)
        return;
    const int noteNumber = note & 0x7F;
    storeEvent(juce::MidiMessage(noteOnStatus | (status & 0x0F), noteNumber, juce::jlimit(0, 127, velocity),
                                 recordedTime(timeStamp)));
    noteCounts[(size_t) noteNumber].fetch_add(1, std::memory_order_relaxed);
}

void MidiFileRecorder::addNoteOff(int channel, int note, double timeStamp)
{
    ++noteOffCount;
    if (!recording || lastTick < 0 || recordedEvents.size() >= (size_t) maxRecordedEvents)
        return;
    const int noteNumber = note & 0x7F;
    storeEvent(
        juce::MidiMessage(noteOffStatus | juce::jlimit(0, 15, channel - 1), noteNumber, 0, recordedTime(timeStamp)));
    auto& count = noteCounts[(size_t) noteNumber];
    count.store(juce::jmax(0, count.load(std::memory_order_relaxed) - 1), std::memory_order_relaxed);
}

void MidiFileRecorder::finalize()
{
    if (!recording)
        return;

    mergeRecordedEventsIntoSequence();
    resortAndMatch();
    closeOpenNotes(recordedTime(0.0), true);
    recording = false;

    if (followHostTimeSignature)
        trimToBarLine(timeSignatureNumerator, timeSignatureDenominator, getEndTick());

    removeShortNotesAndSnapNoteOffs();
    buildTracks();

    finalized = true;
    notifier.post(finalizeMessage);
}

void MidiFileRecorder::resortAndMatch()
{
    sequence.sort();
    dropNoteOffsOfSilentPitches();
    sequence.updateMatchedPairs();
}

void MidiFileRecorder::dropNoteOffsOfSilentPitches()
{
    // The engine ends notes by voice: two voices of one channel may sound one pitch, and a voice
    // may end a pitch that another voice has taken over or that never sounded. In the file a
    // pitch sounds while any voice holds it: a second note-on restarts it (matching ends the
    // sounding note there), and only the note-off of the last voice holding it is kept, so every
    // note-off follows a note-on of its own, as strict readers expect.
    std::array<int, 16 * 128> voices{};
    for (int i = 0; i < sequence.getNumEvents();)
    {
        const auto& m = sequence.getEventPointer(i)->message;
        if (!m.isNoteOnOrOff())
        {
            ++i;
            continue;
        }
        auto& holding = voices[(size_t) ((m.getChannel() - 1) * 128 + m.getNoteNumber())];
        if (isSoundingNoteOn(m))
        {
            ++holding;
            ++i;
            continue;
        }
        if (holding == 1)
        {
            holding = 0;
            ++i;
            continue;
        }
        holding = juce::jmax(0, holding - 1);
        sequence.deleteEvent(i, false);
    }
}

void MidiFileRecorder::mergeRecordedEventsIntoSequence()
{
    // The recorded notes go first so that events the caller appended stay behind recorded
    // events of the same time.
    juce::MidiMessageSequence merged;
    for (auto& event : recordedEvents)
        merged.addEvent(event);
    for (auto* holder : sequence)
        merged.addEvent(holder->message);
    sequence.swapWith(merged);
    recordedEvents.clear();
}

void MidiFileRecorder::closeOpenNotes(double end, bool countNoteOffs)
{
    // Every note still sounding ends at the end of the recording (never before its own start).
    // The events are sorted and matched, so only note-ons without a note-off are open.
    for (int i = sequence.getNumEvents(); --i >= 0;)
    {
        auto* holder = sequence.getEventPointer(i);
        const auto& on = holder->message;
        if (!isSoundingNoteOn(on) || holder->noteOffObject != nullptr)
            continue;

        const int noteNumber = on.getNoteNumber();
        juce::MidiMessage off(noteOffStatus | (on.getChannel() - 1), noteNumber, 0);
        sequence.addEvent(off, juce::jmax(end, on.getTimeStamp()));
        if (countNoteOffs)
        {
            // Only where the recording thread builds the file are its counters its own.
            ++noteOffCount;
            auto& count = noteCounts[(size_t) noteNumber];
            count.store(juce::jmax(0, count.load(std::memory_order_relaxed) - 1), std::memory_order_relaxed);
        }
        notifier.post(noteChangeMessage);
    }
    sequence.updateMatchedPairs();
}

void MidiFileRecorder::trimToBarLine(int numerator, int denominator, juce::int64 end)
{
    const juce::int64 barTicks = (juce::int64) ticksPerQuarter * numerator * 4 / (juce::int64) denominator;
    if (barTicks < 1)
        return;

    const juce::int64 bars = end / barTicks;
    if (bars < 1 || end - bars * barTicks >= ticksPerQuarter)
        return;

    // The recording ends less than a beat after a bar line: cut it there.
    const double lastKept = (double) (bars * barTicks) - 1.0;
    for (int i = sequence.getNumEvents(); --i >= 0;)
    {
        const auto& m = sequence.getEventPointer(i)->message;
        if (isSoundingNoteOn(m) && m.getTimeStamp() > lastKept)
            sequence.deleteEvent(i, true);
    }
    sequence.updateMatchedPairs();

    for (auto* holder : sequence)
        if (holder->message.isNoteOff(true) && holder->message.getTimeStamp() > lastKept)
            holder->message.setTimeStamp(lastKept);
    resortAndMatch();
}

void MidiFileRecorder::removeShortNotesAndSnapNoteOffs()
{
    for (int i = sequence.getNumEvents(); --i >= 0;)
    {
        auto* holder = sequence.getEventPointer(i);
        auto* offHolder = holder->noteOffObject;
        if (!isSoundingNoteOn(holder->message) || offHolder == nullptr)
            continue;

        const double offTime = offHolder->message.getTimeStamp();
        if (offTime - holder->message.getTimeStamp() <= longestDroppedNoteTicks)
        {
            sequence.deleteEvent(i, true);
            continue;
        }

        // A note-off one tick after a grid line ends the note on the line.
        const auto wholeTicks = (juce::int64) offTime;
        if (wholeTicks % 2 == 1 && (wholeTicks - 1) % noteOffGridTicks == 0)
            offHolder->message.setTimeStamp((double) (wholeTicks - 1));
    }
    resortAndMatch();
}

void MidiFileRecorder::buildTracks()
{
    midiFile.clear();
    midiFile.setTicksPerQuarterNote(ticksPerQuarter);

    juce::SortedSet<int> channels;
    for (auto* holder : sequence)
        channels.add(channelOfEvent(holder->message));

    if (channels.size() < 2)
    {
        sequence.addEvent(juce::MidiMessage::textMetaEvent(trackNameMetaType, trackName), 0.0);
        midiFile.addTrack(sequence);
        return;
    }

    for (const int channel : channels)
    {
        juce::MidiMessageSequence track;
        for (auto* holder : sequence)
        {
            const auto& m = holder->message;
            if (m.isMetaEvent() || (channel != 0 && channelOfEvent(m) == channel))
                track.addEvent(m);
        }
        track.addEvent(juce::MidiMessage::textMetaEvent(trackNameMetaType, "Ch. " + juce::String(channel)), 0.0);
        midiFile.addTrack(track);
    }
}
