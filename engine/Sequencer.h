#pragma once

#include "engine/ActivityLights.h"
#include "engine/FixedList.h"
#include "engine/MidiMessageOwner.h"
#include "engine/NoteArray.h"
#include "engine/PairedRandomBytes.h"
#include "engine/SeededRandomSource.h"
#include "engine/StepOptions.h"

#include <juce_core/juce_core.h>

#include <atomic>

class PageModel;
class PageEngine;
class PageSnapshot;
class StepData;
struct PatternSnapshot;
struct StepSnapshot;

/** One running note generator of one page. The page engine starts it (from its pool) when input
    notes arrive (one per note for trigger type 0, one per chord for trigger type 1, one long-lived
    one for trigger type 2), gives it its input notes, calls `processNewTick` once per tick of the
    engine's clock (96 ticks per quarter note) and puts it back into its pool when it has
    finished.

    It plays the page from the engine's published snapshot of it (`PageSnapshot`), taken afresh
    at every tick, and never reads the page models that the message thread edits; only the
    page's scale and input chord transformers, which are built for that, are read live.

    On each tick it decides which of the page's patterns play (a pattern group: a chosen top-level
    pattern and the child patterns below it), walks each pattern's steps on the page's swing grid
    or on the pattern's own note-length grid, and turns steps into note-on and note-off events
    that it appends to the caller's output list.

    Used by one thread only: the thread that runs the page engine (the audio thread live, the
    generator's worker thread offline). After construction nothing here allocates or waits: all
    per-tick state lives in fixed-capacity lists, whose bounds are the constants below; only the
    first use of a new chord/scale/mode combination (its note array and its chord transformation
    are cached process-wide) allocates. The caller reserves room in the output list.
*/
class Sequencer
{
public:
    using Output = juce::Array<MidiMessageOwner>;

    //==============================================================================================
    // Limits and fixed values

    /** Patterns in one group; a page holds 30 patterns, further ones are left out. */
    static constexpr int maxGroupPatterns = 32;
    /** Patterns of the page considered when choosing a group. */
    static constexpr int maxPagePatterns = 64;
    /** Notes started and not yet stopped, over all patterns. When full, a duplicate entry gives
        way first (the note keeps one entry and still gets its note-off); without duplicates the
        oldest note is stopped at once.
    */
    static constexpr int maxSoundingNotes = 512;
    /** Strummed notes waiting to start; beyond this a strummed note starts at once. */
    static constexpr int maxDelayedNotes = 256;
    /** Input notes (MIDI notes 12..127 are possible, with room for duplicates). */
    static constexpr int maxInputNotes = 256;
    /** Notes joining during the late-note window. */
    static constexpr int maxLateNotes = 128;
    /** Per-pattern memories (step counts, last note step). */
    static constexpr int maxPatternMemories = 64;

    /** Ticks of the late-note window opened by a "together" pattern's first step. */
    static constexpr int lateNoteWindowTicks = 12;
    /** Ticks a chord-triggered sequencer waits for the rest of its chord before it starts: the
        longer wait above this tempo (beats per minute), the shorter one at or below it.
    */
    static constexpr double chordDelayTempoThreshold = 80.0;
    static constexpr int chordDelayTicksFast = 12;
    static constexpr int chordDelayTicksSlow = 8;
    static constexpr int notWaiting = -1;
    /** `lastChosenPatternId` before any choice: a value no pattern has. */
    static constexpr int noPatternChosen = -42;
    /** Multiplier of the deterministic group choice. */
    static constexpr int deterministicMultiplier = 9337;
    /** Page-grid step lengths in ticks: a sixteenth, or an eighth for swing type 8. */
    static constexpr int sixteenthTicks = 24;
    static constexpr int eighthTicks = 48;
    static constexpr int eighthSwingType = 8;
    /** Note lengths that run their own straight grid even when shorter than the page step. */
    static constexpr int tripletNoteLengths[] = {2, 4, 8, 16, 32, 64};

    //==============================================================================================
    // Lifecycle

    /** A sequencer of the engine for the page, started at the given engine tick. `triggerType` is
        the page's trigger type at creation; `velocity` the input velocity. Random numbers come
        from the engine's `engineRandomSource` when one is set, otherwise from a generator of its
        own seeded randomly. A null page builds an idle sequencer for the engine's pool. Engine
        thread; allocates its storage.
    */
    Sequencer(PageEngine* engine, PageModel* page, int triggerType, juce::int64 startTick, juce::uint8 velocity);

    /** `finish`. Engine thread. */
    ~Sequencer();

    /** Makes the sequencer as new for the page, without allocating: the engine's pool hands out
        sequencers this way. Engine thread.
    */
    void restart(PageModel* page, int triggerType, juce::int64 startTick, juce::uint8 velocity);

    /** Switches off the activity lights this sequencer switched on. Engine thread. */
    void finish();

    /** Adds the steps this sequencer lights (one per pattern of its group) to `list`. Engine
        thread.
    */
    void listLitSteps(ActivityLights::List& list) const noexcept;

    /** Adds an input note (kept ascending; duplicates are not filtered); during the late-note
        window the note also sounds at once (at the next tick). A trigger-type-2 sequencer takes
        the velocity. Engine thread.
    */
    void addInputNote(int note, juce::uint8 noteVelocity);

    /** Processes one tick of the engine's clock (normally one more than at the previous call; it
        may restart at 0 after a host jump) and appends the events it produces to output.
        Engine thread; real-time safe once the output list has room.
    */
    void processNewTick(juce::int64 tick, Output& output);

    //==============================================================================================
    // Note output

    /** Starts a note for the pattern: note limited to 0..127, velocity to 127, on the pattern's
        channel; time stamp = tickOffset. The note is remembered as sounding; a strummed note of
        the same note and channel still waiting is dropped. Engine thread.
    */
    void createNoteOnMessage(int patternId, int note, juce::uint8 noteVelocity, Output& output, double tickOffset);

    /** Stops the pattern's sounding notes with note-offs stamped tickOffset - 1 (the tick after
        the processed one, which is the step's own tick for a stop made one tick early). With
        spareChordTones, notes whose pitch class is among the input notes keep sounding and stay
        listed, so a later stop or the end of the sequencer still ends them. Strummed notes of the
        pattern that were stopped are dropped from the waiting list. Engine thread.
    */
    void stopAllNotesForPatternId(int patternId, Output& output, double tickOffset, bool spareChordTones);

    /** Stops every note this sequencer owns (no chord tones spared). The block processing calls
        it before it deletes the sequencer. Engine thread.
    */
    void stopAllNotes(Output& output, double tickOffset);

    //==============================================================================================
    // Note generation

    /** Turns a note step that plays now into notes: one note from the pattern's note array, or the
        whole input chord (pattern mode 2), possibly strummed. With `late` it records the velocity
        and octave offset for notes that join during the late-note window. Engine thread.
    */
    void getNewNotesFromStepDataNote(const PatternSnapshot* pattern, int patternId, const StepSnapshot* step,
                                     Output& output, bool late, double tickOffset);

    /** Makes `noteArray` the array for the pattern and the current (transformed) input notes.
        Engine thread.
    */
    void calculateNoteArrayIfNeeded(const PatternSnapshot* pattern);

    /** A paired random byte for the step draws: the pre-step visit draws it and keeps it, the
        on-time visit takes it. Engine thread.
    */
    juce::uint8 getPseudoRandomNumber(int patternId, int stepIndex, int seed, bool atPreStep);

    //==============================================================================================
    // State read and changed by the block processing and the engine

    PageEngine* const engine;
    /** The page it plays; set by `restart`. Only its identity, scale and input chord transformer
        are used; everything else comes from the page's snapshot. */
    PageModel* page = nullptr;
    /** The number under which the engine's pages hold `page`, or -1. */
    int pageNumber = -1;
    /** 0 single notes, 1 chords restarting, 2 chords in sequence. */
    int triggerType = 0;
    /** The input notes, ascending. The block processing removes notes from it directly. */
    juce::Array<int> inputNotes;
    /** An input note was added since the last tick. */
    bool inputNotesChanged = false;
    /** Input velocity; a trigger-type-2 sequencer takes the velocity of every added note. */
    juce::uint8 velocity = 0;
    /** Set to end a trigger-type-2 sequencer; the sequencer itself never reads it. Any thread. */
    std::atomic<bool> stopRequested{false};
    /** The engine tick given at the start. */
    juce::int64 startTick = 0;

    /** The note array last taken (points into the process-wide cache or to own storage). */
    const NoteArray* noteArray = nullptr;

    //==============================================================================================
    // Inspection (tests and diagnostics)

    /** Ids of the patterns of the current group: the chosen one first. */
    int getCurrentGroupSize() const noexcept { return currentGroup.size(); }
    int getCurrentGroupPatternId(int index) const noexcept { return currentGroup[index].patternId; }
    /** The notes started and not stopped for a pattern, in start order. */
    juce::Array<int> getSoundingNotes(int patternId) const;
    /** Number of strummed notes waiting to start. */
    int getNumberOfDelayedNotes() const noexcept { return delayedNotes.size(); }
    /** Number of random bytes waiting for their on-time visit. */
    int getNumberOfPendingRandomBytes() const noexcept { return pendingRandomBytes.size(); }
    /** The chord delay in ticks, or `notWaiting`. */
    int getChordDelay() const noexcept { return chordDelay; }
    /** The late-note window: ticks left, its velocity and octave offset. */
    int getLateNoteTicks() const noexcept { return lateNoteTicks; }
    juce::uint8 getLateVelocity() const noexcept { return lateVelocity; }
    int getLateOctaveOffset() const noexcept { return lateOctaveOffset; }

private:
    struct GroupPattern
    {
        int patternId;
        /** Into `pageData`; looked up again whenever a new snapshot of the page arrives. */
        const PatternSnapshot* pattern;
        bool startedCycle;
    };

    struct SoundingNote
    {
        int patternId;
        int note;
    };

    struct DelayedNote
    {
        int patternId;
        int ticksLeft;
        int note;
        int velocity;
    };

    struct LitStep
    {
        int patternId;
        StepData* step;
    };

    struct PatternMemory
    {
        int patternId;
        int value;
    };

    using PatternMemories = FixedList<PatternMemory, maxPatternMemories>;

    // Tick walk
    void takeLatestPageSnapshot();
    void chooseGroupNow();
    int collectTopLevelCandidates(FixedList<int, maxPagePatterns>& candidates, bool onlyStartHere) const;
    int pickCandidate(const FixedList<int, maxPagePatterns>& candidates);
    void buildGroup(int chosenId);
    void processOffset(juce::int64 offset, double tickOffset, Output& output);
    void startDueDelayedNotes(double tickOffset, Output& output);
    void advancePageGrid(juce::int64 tick);
    void visitPattern(GroupPattern& entry, juce::int64 offset, double tickOffset, Output& output);
    void preStepVisit(GroupPattern& entry, int stepIndex, double tickOffset, Output& output);
    void onTimeVisit(GroupPattern& entry, int stepIndex, double tickOffset, Output& output);
    void repeatCheck();
    int swingOffset(double swing, int pairTicks) const noexcept;

    // Steps and options
    const StepSnapshot* chordChangeStepIfDue(const PatternSnapshot* pattern, int patternId, const StepSnapshot* step);
    bool keepsSoundingNotes(const StepSnapshot& step);
    void switchLight(int patternId, StepData* step);
    void switchLightOff(int patternId);

    // Notes
    void transformInputChord(const PatternSnapshot* pattern);
    void playNoteArrayNote(const PatternSnapshot* pattern, int patternId, const StepSnapshot& step,
                           const StepOptions::NoteAttributes& attributes, juce::uint8 noteVelocity, bool withMove,
                           Output& output, double tickOffset);
    void playWholeChord(int patternId, const StepOptions::NoteAttributes& attributes, juce::uint8 noteVelocity,
                        Output& output, double tickOffset);
    void addSoundingNote(int patternId, int note, Output& output);
    int channelOf(int patternId) const noexcept;

    static int memoryOf(const PatternMemories& memories, int patternId, int missing) noexcept;
    void setMemory(PatternMemories& memories, int patternId, int value) noexcept;

    /** The snapshot of the page for the current tick (null when none was published) and its
        serial, which tells whether the group's pattern pointers still point into it. */
    const PageSnapshot* pageData = nullptr;
    juce::uint64 pageSerial = 0;

    SeededRandomSource ownRandom;
    RandomSource* random = &ownRandom;

    FixedList<SoundingNote, maxSoundingNotes> soundingNotes;
    FixedList<DelayedNote, maxDelayedNotes> delayedNotes;
    FixedList<LitStep, maxGroupPatterns> litSteps;
    FixedList<GroupPattern, maxGroupPatterns> currentGroup;
    PatternMemories stepIndexByPattern;
    PatternMemories lastNoteStepByPattern;
    FixedList<int, maxLateNotes> lateNotes;
    PairedRandomBytes pendingRandomBytes;

    /** The transformed input chord of the note step being played. */
    juce::Array<int> transformedChord;
    NoteArray ownNoteArray;

    bool firstTick = true;
    int lateNoteTicks = 0;
    int latePatternId = 0;
    juce::uint8 lateVelocity = 0;
    int lateOctaveOffset = 0;
    int chordDelay = notWaiting;
    int lastChosenPatternId = noPatternChosen;
    bool stopAllPending = false;
    bool chooseGroup = true;
    bool restartGroupClock = true;
    juce::int64 groupStartTick = 0;
    int gridStepTicks = sixteenthTicks;
    juce::int64 gridBaseTick = 0;
    int gridStepIndex = -1;
    juce::int64 lastGridTick = 0;
    juce::int64 nextGridTick = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(Sequencer)
};
