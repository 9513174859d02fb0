#pragma once

#include "core/StepData.h"
#include "engine/ActivityLights.h"
#include "engine/ChannelNotePair.h"
#include "engine/EnginePages.h"
#include "engine/FixedHashMap.h"
#include "engine/InputNote.h"
#include "engine/MidiMessageOwner.h"
#include "engine/PageSnapshot.h"
#include "engine/PageSnapshots.h"
#include "engine/TickBookkeeping.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

class MidiFileRecorder;
class PageModel;
class PreviewNoteSink;
class RandomSource;
class Sequencer;

/** The page engine: turns input notes into sequencers on the pages it is given, drives them tick
    by tick from the host's transport (or a sample clock, or one position per tick offline) and
    sends their notes to the output, the preview synthesizer and the MIDI recorder.

    It owns the running sequencers (taken from a pool built up front), the held and playing notes,
    the tick clock, the recorder and the mailbox of requests from other threads. It reads the
    pages only through `EnginePages`.

    One thread at a time runs it (the "engine thread": the host's audio thread live, a render
    worker offline): the thread that last ran `processBlock`, `calculateTickAdder` or
    `hostStopsPlaying`. Two threads inside `processBlock` at once are a fault of the caller; it is
    asserted and counted (`getOverlappingBlockCount`). The operations marked "any thread" may be
    called from elsewhere while the engine runs: they are handed to the engine thread, which
    carries them out at its next block or tick, so the engine state is only ever touched by one
    thread and the engine never waits. Before any engine thread exists they run at once.
*/
class PageEngine
{
public:
    //==============================================================================================
    // Limits and fixed values

    /** Pages a page-switch note can choose: notes 0 to numberOfPages - 1. */
    static constexpr int numberOfPages = 12;
    /** Pre-reserved sizes of the engine's working storage (see the members below). */
    static constexpr int maxHeldInputNotes = 128;
    /** (channel, note) pairs the engine tracks: channels 0 to 17 (what a pattern may carry) x 128
        notes. A note-on beyond that is left out rather than left without its note-off.
    */
    static constexpr int maxChannelNotePairs = 18 * 128;
    static constexpr int reservedSequencers = 512;
    /** Sequencers built up front; a new chord takes one of them instead of allocating. Only
        when more than this many run at once is another one built (on the engine thread).
    */
    static constexpr int sequencerPoolSize = 64;
    static constexpr int reservedTickEvents = 4096;
    static constexpr int reservedOutputBytes = 16384;
    /** A free recording ends once no input came for longer than this. */
    static constexpr double freePhraseGapMs = 1500.0;
    /** Input note-ons this few ticks before a tick-clock reset start their sequencers again. */
    static constexpr int recentNoteOnTicks = 4;
    /** Slots of the engine's hash maps. */
    static constexpr int engineMapSlots = 101;
    /** Tick resolution of all MIDI work. */
    static constexpr int defaultTicksPerQuarter = 96;
    /** Timing without host information. */
    static constexpr double defaultSampleRate = 44100.0;
    static constexpr double defaultTempo = 120.0;
    /** The last input note counts as long past at construction (milliseconds before it). */
    static constexpr double initialInputAgeMs = 2000.0;

    //==============================================================================================
    // Construction

    /** An idle engine over `pages` (not owned; must outlive the engine). Builds the recorder, the
        sequencer pool and the working storage. Any thread that will not run it concurrently. */
    explicit PageEngine(EnginePages& pages);
    /** Deletes the sequencers without touching the pages' steps (they may be gone already). */
    ~PageEngine();

    /** The pages the engine plays. */
    EnginePages& getPages() const noexcept { return pages; }

    //==============================================================================================
    // Block processing

    /** Processes one block: page switches by notes 0 to 11, input notes 12 to 127 start and feed
        sequencers (by the current page's trigger type), every sequencer runs once per tick, and
        their notes go to the output, the preview synth (live) and the recorder. Live, every sample
        position is visited and the host position (or, when the host is stopped, a sample clock)
        gives the ticks; offline (`offlineRender` set) one position per tick is visited and the
        input events since the previous tick are taken at that tick.

        `patchPages` are the pages of the patch being rendered offline (null live): at tick 0 they
        get a page-switch note for their current page.

        Returns the output (valid until the next call) and empties `input`. When `abortRender` is
        found set at a tick, the render is abandoned: the playback ends quietly (no note-offs, the
        partial recording is dropped), `input` is left as it was and the returned buffer is a copy
        of it. Engine thread; real-time safe once running (no allocation, no lock, no file access),
        except where a playback or free recording starts or ends.
    */
    const juce::MidiBuffer& processBlock(int numSamples, juce::MidiBuffer& input, juce::AudioBuffer<float>* audio,
                                         EnginePages* patchPages = nullptr);

    /** Takes the timing from `hostPosition` (tempo, or 120 without one; the generator's tempo
        when there is one) and, with `followHost` while the host plays live, fixes the start
        position, detects a jump back of more than half a beat (which restarts the tick clock) and
        keeps the sample clock in step with the host. Engine thread.
    */
    void calculateTickAdder(bool followHost);

    /** Recomputes the tick length from the sample rate, the host's tempo and the generator's
        tempo. Engine thread, or any thread before the engine runs.
    */
    void updateTiming();

    /** Ends a playback: the input notes leave their sequencers, trigger-type-2 sequencers are
        asked to stop, the recording is finalized and the engine is ready for the next playback or
        free phrase. Engine thread.
    */
    void hostStopsPlaying();

    /** Ends a free recording (notes played while the host is stopped) once nothing is held and no
        input came for more than 1500 ms. Any thread (a message-thread timer calls it); does
        nothing unless a free recording is open.
    */
    void watchdog();

    /** Records a newly held input note; a first note after a pause while the host is stopped
        starts a free recording. Engine thread.
    */
    void addInputNoteIfNeeded(int note, juce::uint8 velocity);

    /** Takes a new sequencer into the running list and sets the recorder's start correction.
        Engine thread.
    */
    void addSequencer(Sequencer* sequencer);

    /** Forgets the sounding (channel, note), if it is listed. Engine thread. */
    void removeNoteFromPlayingNotes(int channel, int note);

    /** Stops every running sequencer at its next tick and lets the held input notes start new
        ones on the (new) current page. Any thread.
    */
    void hardStopAllSequencersAndReuseInputNotesToStartNewSequencers();

    /** Takes the held input notes away from the running sequencers (which then end at their next
        tick unless they hold other notes); with `clearHeldNotes` the notes are also forgotten,
        otherwise they start new sequencers at the next tick. Any thread.
    */
    void removeAllInputNotesFromRunningSequencers(bool clearHeldNotes);

    /** Lets running notes follow a change of pattern or page structure: the held input notes are
        dropped from the running sequencers and forgotten, every sequencer of trigger type 2 is
        asked to stop, and the engine looks for waiting notes at the next tick. Any thread.
    */
    void restartInputNotes();

    /** `restartInputNotes` for a change of one page (0 to 11): only when the current page or a
        running sequencer plays that page. Other numbers are ignored. Any thread.
    */
    void restartInputNotesOfPage(int pageNumber);

    /** Puts the tick clock back to its start state (hard-stopping the sequencers when an input
        note came in the last 4 ticks) and asks trigger-type-2 sequencers to stop; the notes they
        held wait for a new sequencer. Any thread.
    */
    void resetTickClock();

    /** Makes every input chord transformer (the instance's, each page's, each pattern's) forget
        its previous chord. Engine thread.
    */
    void cleanUpPreviousNotesInTransformers();

    /** The steps a chord change plays in place of an empty step on a trigger-type-2 page: fixed,
        built with the engine and never changed, so any engine thread may read them. */
    struct ChordChangeSteps
    {
        ChordChangeSteps();
        StepSnapshot stop;
        StepSnapshot noteZero;
        StepSnapshot stopNonChordNotes;
    };
    const ChordChangeSteps& getChordChangeSteps() const noexcept { return chordChangeSteps; }

    //==============================================================================================
    // The pages as the engine plays them

    /** Publishes a snapshot of every page (0 to 11) that changed since its last one; the engine
        plays only published snapshots, so edits reach it here. Call it on the thread that edits
        the pages and never while another thread edits them: the message thread (the plug-in
        model's timer does every 10 ms), or the thread that prepared the pages of an offline
        render. A block that runs on the message thread (or without one) publishes first by
        itself. Not real-time safe.
    */
    void publishPageSnapshots();

    /** The published snapshot of page `pageNumber` (0 to 11), or null. Engine thread, inside a
        block (or on the thread that publishes). */
    const PageSnapshot* getPageSnapshot(int pageNumber) const noexcept { return pageSnapshots.get(pageNumber); }

    /** The snapshot a sequencer plays at its tick: as `getPageSnapshot`, but a sequencer ticked
        outside a block on the thread that publishes (tests, benchmarks) first publishes the
        page's changes. Engine thread. */
    const PageSnapshot* getPageSnapshotForSequencer(int pageNumber);

    /** The number (0 to 11) under which the pages hold `page`, or -1. Engine thread. */
    int getPageNumberOf(const PageModel* page) const noexcept;

    /** True when this thread publishes the snapshots by itself: the message thread, or any
        thread when there is none. */
    static bool publishesOnThisThread() noexcept;

    /** The snapshot store (tests). */
    const PageSnapshots& getPageSnapshots() const noexcept { return pageSnapshots; }

    /** How often two threads were found inside `processBlock` at once (a fault of the callers).
        Any thread. */
    int getOverlappingBlockCount() const noexcept { return overlappingBlocks.load(); }

    //==============================================================================================
    // Engine state
    //
    // Written by the engine thread; the flags marked "any thread" are also set from other threads.

    /** Running sequencers, in creation order; they belong to the engine's pool. */
    juce::Array<Sequencer*> sequencers;
    /** Input notes held down, keyed by note number (input channel ignored). */
    FixedHashMap<int, InputNote> heldInputNotes{maxHeldInputNotes, engineMapSlots};
    /** True when some held note has no sequencer. Any thread. */
    std::atomic<bool> inputNotesWaiting{false};
    /** Notes sounding at the output: the note-on that started each (channel, note) and its owner. */
    FixedHashMap<ChannelNotePair, MidiMessageOwner, ChannelNotePair::Hash> playingNotes{maxChannelNotePairs,
                                                                                        engineMapSlots};
    /** Note-ons held back by one tick, with their velocity. */
    FixedHashMap<ChannelNotePair, int, ChannelNotePair::Hash> deferredNoteOns{maxChannelNotePairs, engineMapSlots};
    /** The host's transport for the current block; every field zero until the host fills it. */
    juce::AudioPlayHead::CurrentPositionInfo hostPosition;
    /** Ticks per quarter note. */
    int ticksPerQuarter = defaultTicksPerQuarter;
    /** Samples per second. */
    double sampleRate = defaultSampleRate;
    /** Beats per minute in use. */
    double tempo = defaultTempo;
    /** sampleRate x 60 / tempo / ticksPerQuarter. */
    double samplesPerTick = defaultSampleRate * 60.0 / defaultTempo / defaultTicksPerQuarter;
    /** tempo / (60 x sampleRate). */
    double quartersPerSample = defaultTempo / (60.0 * defaultSampleRate);
    /** Number of the current tick; -1 = no tick yet. */
    juce::int64 tickCounter = -1;
    /** Host position in quarters that counts as tick 0; negative = not fixed yet. */
    double startPosition = -1.0;
    /** Samples processed before the current block since the last tick-clock reset. */
    juce::uint64 blockStartSample = 0;
    /** Sample position (same origin) of the next tick of the free-running sample clock. */
    double nextTickSample = 0.0;
    /** Ticks since the last input note-on; -1 = none since the last reset. */
    juce::int64 ticksSinceNoteOn = -1;
    /** Host jumps back (loops) in the current playback. */
    int jumpBackCount = 0;
    /** The current playback started at a position that is not a whole beat. */
    bool startedOffBeat = false;
    /** A playback (host playing, or an offline render) is under way. */
    bool playbackStarted = false;
    /** Time of the last input note event, milliseconds on `Clock::nowMs()`. */
    double lastInputTime = 0.0;
    /** Set for the duration of an offline render. Any thread. */
    std::atomic<bool> offlineRender{false};
    /** Set by another thread to abandon a running offline render; cleared when a block starts. */
    std::atomic<bool> abortRender{false};
    /** Where new sequencers take their random numbers from; null lets each seed a generator of
        its own. Set it (tests, repeatable renders) while no sequencer runs; not owned.
    */
    RandomSource* engineRandomSource = nullptr;
    /** Records the generated notes as a MIDI file. */
    std::unique_ptr<MidiFileRecorder> midiFileRecorder;
    /** Where live notes are sounded; null: not sounded. Not owned; set it while no block runs. */
    PreviewNoteSink* previewNoteSink = nullptr;
    /** The generator's tempo in beats per minute while a generator exists; 0 lets the host's
        tempo rule. Any thread.
    */
    std::atomic<double> generatorTempo{0.0};
    /** The tempo of the offline render that runs (0: the generator's tempo): a render keeps the
        tempo it was asked for while the generator's changes. Written by the rendering thread. */
    std::atomic<double> offlineTempo{0.0};
    /** Set first thing in the owner's teardown: sequencers then leave the pages' steps alone. */
    std::atomic<bool> shuttingDown{false};

    //==============================================================================================
    // What the views show of the engine

    /** A sequencer switched a step's light on or off. Engine thread. */
    void lightsChanged() noexcept { lightsNeedPublishing = true; }

    /** The steps lit by the running sequencers, published at the end of a live block in which a
        light changed; the owner's message thread takes them from here. */
    ActivityLights activityLights;

    /** Whether any input note was held at the end of the last live block. Any thread. */
    bool holdsInputNotes() const noexcept { return inputNotesHeld.load(std::memory_order_relaxed); }

private:
    enum EngineRequest
    {
        requestDetachInputNotes = 1 << 0,
        requestDetachAndClearInputNotes = 1 << 1,
        requestRestartInputNotes = 1 << 2,
        requestHardStop = 1 << 3,
        requestResetTickClock = 1 << 4,
        requestWatchdog = 1 << 5
    };

    template <typename Work> void runOnEngineThread(int request, Work&& work);
    void takeEngineThread();
    void applyPendingEngineRequests();

    bool recorderBuildsInPlace() const noexcept;
    void startRecorder(bool followHost);
    void finishRecorder();
    void fixStartPosition(double hostQuarters);
    void startPlayback(bool offline);
    void endPlaybackQuietly();
    void clearEngineStateQuietly();
    bool processTick(int position, EnginePages* patchPages);
    void startFreeRunningSequencerIfNeeded(PageModel* page, const PageSnapshot& data);
    void startSequencersForWaitingNotes(PageModel* page, const PageSnapshot& data);
    Sequencer* newSequencer(PageModel* page, int triggerType, juce::uint8 velocity);
    void releaseSequencer(Sequencer* sequencer);
    void removeFinishedSequencers();
    void forgetSequencer(Sequencer* sequencer);
    void sendTickOutput(int position);
    void addToOutput(const juce::uint8* bytes, int size, int position);
    void sendToPreview(const juce::MidiMessage& message, int position);
    void inputNoteOff(int note);
    void updateInputNotesWaiting();
    void publishForViews() noexcept;

    void removeAllInputNotesNow(bool clearHeldNotes);
    void hardStopNow();
    void restartInputNotesNow();
    void restartInputNotesOfPages(int pageMask);
    void restartInputNotesOfPagesNow(int pageMask);
    void resetTickClockNow();
    void watchdogNow();

    EnginePages& pages;
    const ChordChangeSteps chordChangeSteps;
    /** The pages as the engine plays them. */
    PageSnapshots pageSnapshots;
    /** The pages' content generation when a block last published on its own thread. */
    unsigned checkedPagesGeneration = 0;
    bool pagesChecked = false;

    /** A light changed since the lit steps were last published (engine thread). */
    bool lightsNeedPublishing = false;
    /** Published for the views by `publishForViews`. */
    std::atomic<bool> inputNotesHeld{false};

    /** Every sequencer the engine built; `idleSequencers` are those not running. */
    std::vector<std::unique_ptr<Sequencer>> sequencerStore;
    std::vector<Sequencer*> idleSequencers;

    /** The thread that runs the engine; none until a block ran. */
    std::atomic<std::thread::id> engineThread{};
    /** Held while a thread other than the engine thread changes engine state before any engine
        thread exists.
    */
    std::atomic_flag directEditBusy = ATOMIC_FLAG_INIT;
    /** `EngineRequest` bits waiting for the engine thread. */
    std::atomic<int> pendingEngineRequests{0};
    /** Pages (bit n: page n) whose change asked for a restart of the input notes. */
    static constexpr int allPages = (1 << numberOfPages) - 1;
    std::atomic<int> pendingRestartPages{0};
    /** A free recording is open and the watchdog should end it. */
    std::atomic<bool> watchdogArmed{false};
    /** Set while a thread is inside `processBlock`. */
    std::atomic<bool> insideBlock{false};
    std::atomic<int> overlappingBlocks{0};

    /** The sequencers' events of the tick being processed. */
    juce::Array<MidiMessageOwner> tickEvents;
    TickBookkeeping tickBookkeeping{maxChannelNotePairs};
    juce::MidiBuffer outputBuffer;
    /** The latest sample position in `outputBuffer`. */
    int latestOutputPosition = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(PageEngine)
};
