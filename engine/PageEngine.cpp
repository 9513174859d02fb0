// The page engine's control operations: construction and the sequencer pool, the engine thread
// and the requests handed to it, timing from the host, playbacks and free recordings, and the held
// input notes with their sequencers.

#include "engine/PageEngine.h"

#include "core/Clock.h"
#include "core/MessageThread.h"
#include "core/PageModel.h"
#include "core/PatternModel.h"
#include "engine/FixedList.h"
#include "engine/MidiFileRecorder.h"
#include "engine/Sequencer.h"

#include <juce_events/juce_events.h>

#include <cmath>
#include <thread>

namespace
{
    /** A sequencer started just before a multiple of this many ticks, in a playback that started
        off the beat, is recorded as if it started on that multiple.
    */
    constexpr int startCorrectionGridTicks = 12;

    /** Removes every occurrence of the note. `juce::Array`'s own removal gives storage back to the
        heap when the array shrinks, which the audio thread must not do, so the kept notes are
        written back into the reserved storage instead.
    */
    void removeNoteKeepingStorage(juce::Array<int>& notes, int note) noexcept
    {
        if (!notes.contains(note))
            return;
        FixedList<int, Sequencer::maxInputNotes> kept;
        for (int value : notes)
            if (value != note)
                kept.add(value);
        notes.clearQuick();
        for (int value : kept)
            notes.add(value);
    }
}

//==================================================================================================
// Construction and the sequencer pool

PageEngine::ChordChangeSteps::ChordChangeSteps()
{
    stop.isEmpty = false;
    stop.isStop = true;
    noteZero.isEmpty = false;
    noteZero.isNote = true;
    stopNonChordNotes.isEmpty = false;
    stopNonChordNotes.isStopNonChordNotes = true;
}

PageEngine::PageEngine(EnginePages& enginePages) : pages(enginePages)
{
    midiFileRecorder = std::make_unique<MidiFileRecorder>();
    sequencers.ensureStorageAllocated(reservedSequencers);
    idleSequencers.reserve((size_t) reservedSequencers);
    sequencerStore.reserve((size_t) reservedSequencers);
    for (int i = 0; i < sequencerPoolSize; ++i)
    {
        sequencerStore.push_back(std::make_unique<Sequencer>(this, nullptr, PageModel::triggerSingleNotes, 0, 0));
        idleSequencers.push_back(sequencerStore.back().get());
    }
    tickEvents.ensureStorageAllocated(reservedTickEvents);
    outputBuffer.ensureSize((size_t) reservedOutputBytes);
    lastInputTime = Clock::nowMs() - initialInputAgeMs;
    updateTiming();
}

//==================================================================================================
// The pages as the engine plays them

bool PageEngine::publishesOnThisThread() noexcept
{
    return MessageThread::isCurrentOrAbsent();
}

void PageEngine::publishPageSnapshots()
{
    pageSnapshots.publishChanged(pages);
}

const PageSnapshot* PageEngine::getPageSnapshotForSequencer(int pageNumber)
{
    if (!insideBlock.load(std::memory_order_relaxed) && !pageSnapshots.isCurrent(pages, pageNumber) &&
        publishesOnThisThread())
        pageSnapshots.publishChanged(pages, pageNumber);
    return pageSnapshots.get(pageNumber);
}

int PageEngine::getPageNumberOf(const PageModel* page) const noexcept
{
    if (page == nullptr)
        return -1;
    for (int pageNumber = 0; pageNumber < numberOfPages; ++pageNumber)
        if (pages.getPage(pageNumber) == page)
            return pageNumber;
    return -1;
}

PageEngine::~PageEngine()
{
    shuttingDown = true;
    sequencers.clearQuick();
}

Sequencer* PageEngine::newSequencer(PageModel* page, int triggerType, juce::uint8 velocity)
{
    if (idleSequencers.empty())
    {
        // More sequencers at once than the pool holds: the one case that builds one here.
        sequencerStore.push_back(std::make_unique<Sequencer>(this, page, triggerType, tickCounter, velocity));
        return sequencerStore.back().get();
    }
    auto* sequencer = idleSequencers.back();
    idleSequencers.pop_back();
    sequencer->restart(page, triggerType, tickCounter, velocity);
    return sequencer;
}

void PageEngine::releaseSequencer(Sequencer* sequencer)
{
    sequencer->finish();
    // Room was reserved for every sequencer the store may hold up to the reserve; only beyond it
    // does the list grow.
    idleSequencers.push_back(sequencer);
}

//==================================================================================================
// The recorder

bool PageEngine::recorderBuildsInPlace() const noexcept
{
    // Offline the caller reads the file as soon as the render ends; on the message thread the
    // file is that thread's own anyway. Live on another thread the file is built and emptied on
    // the message thread, where the views read it.
    if (offlineRender.load())
        return true;
    return MessageThread::isCurrentOrAbsent();
}

void PageEngine::startRecorder(bool followHost)
{
    if (recorderBuildsInPlace())
        midiFileRecorder->startRecording(followHost);
    else
        midiFileRecorder->startLiveRecording(followHost);
}

void PageEngine::finishRecorder()
{
    if (recorderBuildsInPlace())
        midiFileRecorder->finalize();
    else
        midiFileRecorder->finishLiveRecording();
}

//==================================================================================================
// The engine thread and requests from other threads

template <typename Work> void PageEngine::runOnEngineThread(int request, Work&& work)
{
    const auto self = std::this_thread::get_id();
    const auto owner = engineThread.load();
    if (owner == self)
    {
        work();
        return;
    }
    if (owner == std::thread::id() && !directEditBusy.test_and_set())
    {
        // No engine thread yet: the change is made here, unless one appeared meanwhile.
        if (engineThread.load() == std::thread::id())
        {
            work();
            directEditBusy.clear();
            return;
        }
        directEditBusy.clear();
    }
    pendingEngineRequests.fetch_or(request);
}

void PageEngine::takeEngineThread()
{
    const auto self = std::this_thread::get_id();
    if (engineThread.load() != self)
    {
        engineThread.store(self);
        // Only when the first engine thread appears can a change by another thread still be under
        // way (afterwards other threads hand their changes over); it is a few list operations.
        while (directEditBusy.test_and_set())
            std::this_thread::yield();
        directEditBusy.clear();
    }
    applyPendingEngineRequests();
}

void PageEngine::applyPendingEngineRequests()
{
    if (pendingEngineRequests.load(std::memory_order_relaxed) == 0)
        return;
    const int requests = pendingEngineRequests.exchange(0);
    if ((requests & requestDetachAndClearInputNotes) != 0)
        removeAllInputNotesNow(true);
    else if ((requests & requestDetachInputNotes) != 0)
        removeAllInputNotesNow(false);
    if ((requests & requestRestartInputNotes) != 0)
        restartInputNotesOfPagesNow(pendingRestartPages.exchange(0));
    if ((requests & requestHardStop) != 0)
        hardStopNow();
    if ((requests & requestResetTickClock) != 0)
        resetTickClockNow();
    if ((requests & requestWatchdog) != 0)
        watchdogNow();
}

void PageEngine::hardStopAllSequencersAndReuseInputNotesToStartNewSequencers()
{
    runOnEngineThread(requestHardStop, [this] { hardStopNow(); });
}

void PageEngine::removeAllInputNotesFromRunningSequencers(bool clearHeldNotes)
{
    runOnEngineThread(clearHeldNotes ? requestDetachAndClearInputNotes : requestDetachInputNotes,
                      [this, clearHeldNotes] { removeAllInputNotesNow(clearHeldNotes); });
}

void PageEngine::restartInputNotes()
{
    restartInputNotesOfPages(allPages);
}

void PageEngine::restartInputNotesOfPage(int pageNumber)
{
    if (juce::isPositiveAndBelow(pageNumber, numberOfPages))
        restartInputNotesOfPages(1 << pageNumber);
}

void PageEngine::restartInputNotesOfPages(int pageMask)
{
    pendingRestartPages.fetch_or(pageMask);
    runOnEngineThread(requestRestartInputNotes,
                      [this] { restartInputNotesOfPagesNow(pendingRestartPages.exchange(0)); });
}

void PageEngine::restartInputNotesOfPagesNow(int pageMask)
{
    // Only notes that play one of the changed pages follow the change: the current page's, and
    // those of sequencers still playing a page that was current before.
    bool affected = (pageMask & (1 << pages.getCurrentPageNumber())) != 0;
    for (auto* sequencer : sequencers)
        affected = affected ||
                   (sequencer->page != nullptr && juce::isPositiveAndBelow(sequencer->page->index, numberOfPages) &&
                    (pageMask & (1 << sequencer->page->index)) != 0);
    if (affected)
        restartInputNotesNow();
}

void PageEngine::resetTickClock()
{
    runOnEngineThread(requestResetTickClock, [this] { resetTickClockNow(); });
}

void PageEngine::watchdog()
{
    if (watchdogArmed.load())
        runOnEngineThread(requestWatchdog, [this] { watchdogNow(); });
}

//==================================================================================================
// Timing

void PageEngine::updateTiming()
{
    const double rate = sampleRate > 0.0 && std::isfinite(sampleRate) ? sampleRate : defaultSampleRate;
    double beatsPerMinute = hostPosition.bpm > 0.0 && std::isfinite(hostPosition.bpm) ? hostPosition.bpm : defaultTempo;
    const double offline = offlineRender.load() ? offlineTempo.load() : 0.0;
    const double generator = offline > 0.0 ? offline : generatorTempo.load();
    if (generator > 0.0 && std::isfinite(generator))
        beatsPerMinute = generator;

    tempo = beatsPerMinute;
    const int resolution = ticksPerQuarter > 0 ? ticksPerQuarter : defaultTicksPerQuarter;
    samplesPerTick = rate * 60.0 / tempo / resolution;
    quartersPerSample = 1.0 / (rate * 60.0 / tempo);
}

void PageEngine::fixStartPosition(double hostQuarters)
{
    const double oneTick = 1.0 / ticksPerQuarter;
    if (hostQuarters < 0.0)
    {
        // Also after a loop: a negative start would read as "not fixed yet".
        startedOffBeat = true;
        startPosition = oneTick;
    }
    else if (hostQuarters == std::floor(hostQuarters))
    {
        startPosition = hostQuarters;
    }
    else
    {
        // Tick 0 falls on the next whole beat; after a loop the loop start itself counts.
        startedOffBeat = true;
        startPosition = jumpBackCount > 0 ? hostQuarters : std::floor(hostQuarters) + 1.0 + oneTick;
    }
}

void PageEngine::calculateTickAdder(bool followHost)
{
    takeEngineThread();
    updateTiming();
    if (!followHost || !hostPosition.isPlaying || offlineRender.load())
        return;

    const double hostQuarters = hostPosition.ppqPosition;
    if (startPosition < 0.0)
        fixStartPosition(hostQuarters);

    // The host is more than half a beat behind the last tick: it jumped back (a loop).
    if ((double) tickCounter / ticksPerQuarter - 0.5 > hostQuarters - startPosition)
    {
        jumpBackCount = playbackStarted ? jumpBackCount + 1 : 0;
        resetTickClockNow();
        fixStartPosition(hostQuarters);
        cleanUpPreviousNotesInTransformers();
        return;
    }

    if (tickCounter >= 0)
    {
        // Keeps the sample clock, which takes over when the host stops, in step with the host.
        const auto hostTick = (juce::int64)((hostQuarters - startPosition) * ticksPerQuarter);
        const juce::int64 drift = hostTick - (nextTickSample == 0.0 ? 1 : 0) - tickCounter;
        if (drift > 0)
            nextTickSample = (double) blockStartSample;
        else if (drift < 0)
            nextTickSample += samplesPerTick;
    }
}

//==================================================================================================
// Playbacks

void PageEngine::startPlayback(bool offline)
{
    // Nothing of an earlier render may reach this one: no sequencer, held note, sounding note or
    // chord memory survives, and nothing of it is sent.
    if (offline)
        clearEngineStateQuietly();

    jumpBackCount = 0;
    tickCounter = -1;
    watchdogArmed = false;
    startRecorder(true);
    if (!offline)
        midiFileRecorder->takeTimeSignature(hostPosition.timeSigNumerator, hostPosition.timeSigDenominator);
    playbackStarted = true;
}

void PageEngine::clearEngineStateQuietly()
{
    for (auto* sequencer : sequencers)
        releaseSequencer(sequencer);
    sequencers.clearQuick();
    heldInputNotes.clear();
    inputNotesWaiting = false;
    playingNotes.clear();
    deferredNoteOns.clear();
    blockStartSample = 0;
    tickCounter = -1;
    nextTickSample = 0.0;
    startPosition = -1.0;
    ticksSinceNoteOn = -1;
    jumpBackCount = 0;
    startedOffBeat = false;
    cleanUpPreviousNotesInTransformers();
}

void PageEngine::endPlaybackQuietly()
{
    clearEngineStateQuietly();
    midiFileRecorder->reset();
    playbackStarted = false;
    watchdogArmed = false;
    lastInputTime = Clock::nowMs() - initialInputAgeMs;
}

void PageEngine::hostStopsPlaying()
{
    takeEngineThread();
    removeAllInputNotesNow(true);
    for (auto* sequencer : sequencers)
        if (sequencer->triggerType == PageModel::triggerChordsSequence)
            sequencer->stopRequested = true;
    finishRecorder();

    playbackStarted = false;
    watchdogArmed = false;
    lastInputTime = Clock::nowMs() - initialInputAgeMs; // the next input note starts a free recording
    ticksSinceNoteOn = -1;
    jumpBackCount = 0;
    startedOffBeat = false;
    cleanUpPreviousNotesInTransformers();
}

void PageEngine::watchdogNow()
{
    if (!watchdogArmed.load())
        return;
    if (!heldInputNotes.isEmpty() || hostPosition.isPlaying || offlineRender.load() || playbackStarted ||
        Clock::nowMs() - lastInputTime <= freePhraseGapMs)
        return;

    finishRecorder();
    watchdogArmed = false;
    ticksSinceNoteOn = -1;
    jumpBackCount = 0;
    startedOffBeat = false;
    cleanUpPreviousNotesInTransformers();
}

//==================================================================================================
// Input notes and sequencers

void PageEngine::inputNoteOff(int note)
{
    for (auto* sequencer : sequencers)
        removeNoteKeepingStorage(sequencer->inputNotes, note);
    lastInputTime = Clock::nowMs();
    heldInputNotes.remove(note);
    updateInputNotesWaiting();
}

void PageEngine::updateInputNotesWaiting()
{
    inputNotesWaiting =
        heldInputNotes.anyOf([](const int&, const InputNote& record) { return record.sequencer == nullptr; });
}

void PageEngine::addInputNoteIfNeeded(int note, juce::uint8 velocity)
{
    const double now = Clock::nowMs();
    if (heldInputNotes.isEmpty() && !hostPosition.isPlaying && !offlineRender.load() &&
        now - lastInputTime > freePhraseGapMs)
    {
        // A new phrase played while the host is stopped: record it on its own.
        resetTickClockNow();
        jumpBackCount = 0;
        startRecorder(false);
        watchdogArmed = true;
    }
    lastInputTime = now;
    if (!heldInputNotes.contains(note))
        heldInputNotes.set(note, InputNote{nullptr, note, velocity});
    updateInputNotesWaiting();
}

void PageEngine::addSequencer(Sequencer* sequencer)
{
    sequencers.add(sequencer);
    double correction = 0.0;
    if (startedOffBeat)
    {
        if ((tickCounter + 1) % startCorrectionGridTicks == 0)
            correction = -1.0;
        else if ((tickCounter + 2) % startCorrectionGridTicks == 0)
            correction = -2.0;
    }
    midiFileRecorder->startCorrection = correction;
}

void PageEngine::removeNoteFromPlayingNotes(int channel, int note)
{
    playingNotes.remove(ChannelNotePair{channel, note});
}

void PageEngine::removeAllInputNotesNow(bool clearHeldNotes)
{
    heldInputNotes.forEach(
        [this](const int& note, InputNote& record)
        {
            for (auto* sequencer : sequencers)
                removeNoteKeepingStorage(sequencer->inputNotes, note);
            record.sequencer = nullptr;
        });
    if (clearHeldNotes)
        heldInputNotes.clear();
    inputNotesWaiting = !heldInputNotes.isEmpty();
}

void PageEngine::hardStopNow()
{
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
    inputNotesWaiting = !heldInputNotes.isEmpty();
}

void PageEngine::restartInputNotesNow()
{
    removeAllInputNotesNow(true);
    for (auto* sequencer : sequencers)
        if (sequencer->triggerType == PageModel::triggerChordsSequence)
            sequencer->stopRequested = true;
    inputNotesWaiting = true;
}

void PageEngine::resetTickClockNow()
{
    if (ticksSinceNoteOn != -1 && ticksSinceNoteOn <= recentNoteOnTicks)
        hardStopNow();

    blockStartSample = 0;
    ticksSinceNoteOn = -1;
    tickCounter = -1;
    nextTickSample = 0.0;
    startPosition = -1.0;

    // Trigger-type-2 sequencers end at the next tick; the notes they held wait for the new one.
    for (auto* sequencer : sequencers)
    {
        if (sequencer->triggerType != PageModel::triggerChordsSequence)
            continue;
        sequencer->stopRequested = true;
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

void PageEngine::cleanUpPreviousNotesInTransformers()
{
    pages.getInstanceInputTransformer().clearPreviousChord();
    for (int pageNumber = 0; pageNumber < numberOfPages; ++pageNumber)
    {
        auto* page = pages.getPage(pageNumber);
        if (page == nullptr)
            continue;
        page->inputTransformer.clearPreviousChord();
        for (int i = 0; i < page->getNumberOfOwnPatterns(); ++i)
            if (auto* pattern = pages.getPatternModelForId(page->getOwnPatternId(i)))
                pattern->inputTransformer.clearPreviousChord();
    }
}
