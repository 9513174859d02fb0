/*
 * Plays one page for one trigger, tick by tick. processNewTick refreshes the page snapshot,
 * chooses a group when one is due (a top-level pattern followed by its active child patterns),
 * starts strum notes whose wait is over, advances the page's swing grid and visits each group
 * pattern. One tick before a step it decides whether to end the pattern's notes; on the step it
 * lights it and plays, stops or substitutes it. Notes come from the held input chord, either
 * through a note array or as a whole inverted and strummed chord, and every note-on is recorded in
 * soundingNotes so that the stop paths can send matching note-offs. All random decisions draw from
 * one RandomSource: the engine's when it has one, otherwise the sequencer's own.
 */
#include "engine/Sequencer.h"

#include "core/InputTransformer.h"
#include "core/PageModel.h"
#include "core/PatternModel.h"
#include "core/ScaleModel.h"
#include "core/StepData.h"
#include "engine/MidiNumbers.h"
#include "engine/MidiStatusBytes.h"
#include "engine/PageEngine.h"
#include "engine/PageSnapshot.h"

#include <cmath>

using namespace MidiStatusBytes;
using namespace MidiNumbers;

namespace
{
    // A pattern's repeat value meaning it plays through once: onTimeVisit and preStepVisit then
    // ignore steps past its length, and repeatCheck never ends the group for it.
    constexpr int repeatOnce = -1;
    // A repeat value that keeps the group playing: repeatCheck never asks for a new choice.
    constexpr int repeatForever = -2;
    // An inputSource value marking a child pattern, which buildGroup adds to the group of the
    // top-level pattern listed before it.
    constexpr int childInputSource = -1;
    // A deterministicFactor value meaning the group is chosen by a random draw, not from the input
    // note.
    constexpr int randomGroupChoice = -1;
    /** The strum spreads its notes over half a second at full strum, growing with this power. */
    constexpr double strumCurve = 3.4;
    // With fullStrum, a strum of 10 gives a spread of exactly 1. For example, a strum of 5 gives
    // 0.5^3.4, about 0.095 of half a second.
    constexpr double strumSecondsAtFull = 0.5;
    constexpr double fullStrum = 10.0;

    /** a + b held a little outside the MIDI note range, so that later note arithmetic cannot
        overflow and the final limit to 0..127 still gives the same note.
    */
    int limitedSum(int a, int b) noexcept
    {
        // The sum is formed in 64 bits, so inputs near the int limits cannot overflow before the
        // clamp.
        return (int) juce::jlimit((juce::int64) lowestNote - 1024, (juce::int64) highestNote + 1024,
                                  (juce::int64) a + (juce::int64) b);
    }

    // Triplet lengths never divide the page grid: visitPattern gives them their own straight grid
    // even when they are shorter than a grid step.
    bool isTripletLength(int noteLength) noexcept
    {
        for (int length : Sequencer::tripletNoteLengths)
            if (length == noteLength)
                return true;
        return false;
    }

    /** a mod b with the sign of a, like the original arithmetic, without the one overflowing
        case.
    */
    juce::int64 signedRemainder(juce::int64 a, juce::int64 b) noexcept
    {
        // The result keeps the sign of a, so -7 mod 3 gives -1, which pickCandidate treats as
        // naming no candidate.
        return b == -1 ? 0 : a % b;
    }

    // Scales the input velocity by the step's factor. For example, 100 x 0.5 gives 50, and 100 x
    // 3.0 is held at 255 (createNoteOnMessage caps it further). Negative or NaN products become 0,
    // and 0 is raised to 1 so that the note-on is never read as a note-off.
    juce::uint8 noteVelocityFor(juce::uint8 inputVelocity, double stepVelocity) noexcept
    {
        double product = inputVelocity * stepVelocity;
        if (!(product >= 0.0)) // also NaN
            product = 0.0;
        // The inner limit keeps the double within the int range before the cast.
        const auto velocity = (juce::uint8) juce::jmin(255, (int) juce::jmin(255.0, product));
        return velocity == 0 ? (juce::uint8) 1 : velocity;
    }
}

// The storage is reserved up front so that filling these lists on the tick path need not allocate
// up to these sizes. The engine must not be null; every other field is set by restart.
Sequencer::Sequencer(PageEngine* owner, PageModel* ownPage, int pageTriggerType, juce::int64 tick,
                     juce::uint8 inputVelocity)
    : engine(owner)
{
    jassert(engine != nullptr);
    inputNotes.ensureStorageAllocated(maxInputNotes);
    transformedChord.ensureStorageAllocated(NoteArray::maxChordNotes);
    ownNoteArray.notes.ensureStorageAllocated(NoteArray::maxNotes);
    restart(ownPage, pageTriggerType, tick, inputVelocity);
}

Sequencer::~Sequencer()
{
    finish();
}

// Resets every per-run field, so one object can serve a new trigger. This must run before the
// first processNewTick.
void Sequencer::restart(PageModel* ownPage, int pageTriggerType, juce::int64 tick, juce::uint8 inputVelocity)
{
    page = ownPage;
    pageNumber = engine->getPageNumberOf(ownPage);
    triggerType = pageTriggerType;
    velocity = inputVelocity;
    startTick = tick;
    // The engine's source is used when it provides one. ownRandom is reseeded on every restart
    // either way, so a sequencer later left without the engine's source still gets a fresh stream.
    random = engine->engineRandomSource != nullptr ? engine->engineRandomSource : &ownRandom;
    ownRandom.reseed();

    inputNotes.clearQuick();
    inputNotesChanged = false;
    stopRequested = false;
    noteArray = nullptr;
    // Clearing here drops the notes without sending note-offs; ending them is up to the caller,
    // through stopAllNotes.
    soundingNotes.clear();
    delayedNotes.clear();
    litSteps.clear();
    currentGroup.clear();
    stepIndexByPattern.clear();
    lastNoteStepByPattern.clear();
    lateNotes.clear();
    pendingRandomBytes.clear();
    transformedChord.clearQuick();

    // firstTick enables the chord delay, the start-here preference and the late-note window, all
    // of which apply to the first tick only.
    firstTick = true;
    lateNoteTicks = 0;
    latePatternId = 0;
    lateVelocity = 0;
    lateOctaveOffset = 0;
    chordDelay = notWaiting;
    // No id matches noPatternChosen, so the first choice always counts as new: it restarts the
    // group clock and clears the step memories.
    lastChosenPatternId = noPatternChosen;
    stopAllPending = false;
    // The first processNewTick chooses the group.
    chooseGroup = true;
    restartGroupClock = true;
    groupStartTick = tick;
    // pageData may be null when there is no page or nothing has been published yet. chooseGroupNow
    // then keeps trying each tick.
    pageData = page != nullptr ? engine->getPageSnapshotForSequencer(pageNumber) : nullptr;
    pageSerial = pageData != nullptr ? pageData->serial : 0;
    // This is taken from the snapshot's swing type, so advancePageGrid sees no change of grid on
    // its first step.
    gridStepTicks = pageData != nullptr && pageData->swingType == eighthSwingType ? eighthTicks : sixteenthTicks;
    gridBaseTick = 0;
    // A value of -1 makes the next advancePageGrid start the grid at the tick it is given.
    gridStepIndex = -1;
    lastGridTick = 0;
    nextGridTick = 0;
}

void Sequencer::finish()
{
    // Lights are reported only if some were lit, and not while the engine shuts down.
    if (!litSteps.isEmpty() && !engine->shuttingDown.load())
        engine->lightsChanged();
    litSteps.clear();
}

void Sequencer::listLitSteps(ActivityLights::List& list) const noexcept
{
    // Appends the live StepData of each lit step, one per pattern at most.
    for (const auto& lit : litSteps)
        list.add(lit.step);
}

//==================================================================================================
// Input notes

void Sequencer::addInputNote(int note, juce::uint8 noteVelocity)
{
    // At most maxInputNotes are held, kept in ascending order so that getFirst is the lowest note,
    // which is what pickCandidate uses. A repeated note is held twice. A note beyond the limit is
    // not held but still marks the change and still joins the late notes.
    if (inputNotes.size() < maxInputNotes)
    {
        inputNotes.add(note);
        std::sort(inputNotes.begin(), inputNotes.end());
    }
    inputNotesChanged = true;
    // While the late window is open, a note arriving after the first chord step is started on the
    // next tick, with the full-chord step's velocity and octave offset, so that a chord played
    // slightly apart still sounds whole.
    if (lateNoteTicks > 0)
        lateNotes.add(note + lateOctaveOffset);
    // Only chord-sequence triggers take each new note's velocity; the others keep the velocity of
    // the trigger.
    if (triggerType == PageModel::triggerChordsSequence)
        velocity = noteVelocity;
}

//==================================================================================================
// The tick walk

void Sequencer::takeLatestPageSnapshot()
{
    // The pointer is taken on every call, even when the serial is unchanged. A serial of 0 stands
    // for no snapshot.
    const auto* data = page != nullptr ? engine->getPageSnapshotForSequencer(pageNumber) : nullptr;
    pageData = data;
    const juce::uint64 serial = data != nullptr ? data->serial : 0;
    if (serial == pageSerial)
        return;
    // A new snapshot: the group's patterns are found again in it (by id; a pattern that left the
    // page leaves the group).
    pageSerial = serial;
    // Each group entry is bound to the pattern with its id in the new snapshot. An entry whose
    // pattern is gone has its light switched off and is dropped.
    currentGroup.removeIf(
        [this, data](GroupPattern& entry)
        {
            entry.pattern = data != nullptr ? data->findPattern(entry.patternId) : nullptr;
            if (entry.pattern != nullptr)
                return false;
            switchLightOff(entry.patternId);
            return true;
        });
}

// The order matters. The snapshot comes first because the later steps read it. The clock is
// checked before and again after the group choice, because chooseGroupNow may ask for a restart
// that must take effect on this very tick. The old group's notes are stopped before the new group
// plays.
void Sequencer::processNewTick(juce::int64 tick, Output& output)
{
    takeLatestPageSnapshot();
    if (restartGroupClock)
    {
        groupStartTick = tick;
        restartGroupClock = false;
    }
    if (chooseGroup)
        chooseGroupNow();
    if (stopAllPending)
    {
        // This ends the previous group's notes at this tick, before the new group's first step
        // starts its own.
        stopAllNotes(output, 0.0);
        stopAllPending = false;
    }
    if (restartGroupClock)
    {
        groupStartTick = tick;
        restartGroupClock = false;
    }

    // Each tick of the late window starts the notes collected since the previous tick, then counts
    // the window down.
    if (lateNoteTicks > 0)
    {
        for (int note : lateNotes)
            createNoteOnMessage(latePatternId, note, lateVelocity, output, 0.0);
        lateNotes.clear();
        --lateNoteTicks;
    }

    if (!currentGroup.isEmpty())
    {
        const bool playsChords =
            triggerType == PageModel::triggerChordsRestart || triggerType == PageModel::triggerChordsSequence;
        // On the first tick, when the host is not playing (or while rendering offline) in a chord
        // mode with at most one note held so far, the first steps wait chordDelay ticks (fewer
        // above the tempo threshold) so that the rest of the chord can arrive first.
        if (firstTick && (!engine->hostPosition.isPlaying || engine->offlineRender.load()) && playsChords &&
            inputNotes.size() <= 1)
            chordDelay = engine->tempo > chordDelayTempoThreshold ? chordDelayTicksFast : chordDelayTicksSlow;

        // Nothing is processed while elapsed is below a pending chordDelay.
        const juce::int64 elapsed = tick - groupStartTick;
        if (chordDelay == notWaiting)
        {
            processOffset(elapsed, 0.0, output);
        }
        else if (elapsed >= chordDelay)
        {
            // The wait is over (normally exactly now; later when the clock jumped): catch up the
            // waited ticks in one call, each stamped with its distance from this tick.
            const int waited = chordDelay;
            chordDelay = notWaiting;
            // For example, with a delay of 3 and elapsed 3, offsets 0 to 3 run with stamps 3, 2, 1
            // and 0.
            for (int offset = 0; offset <= waited; ++offset)
                processOffset(offset, (double) (elapsed - offset), output);
        }
    }

    // Chord-change substitution looks at this flag, so it applies only on the tick right after the
    // input changed.
    inputNotesChanged = false;
    firstTick = false;
}

// The startedCycle flags are cleared first so that repeatCheck sees only the cycles started at
// this offset. The page grid is advanced before the visits because the short-note path reads
// lastGridTick and nextGridTick.
void Sequencer::processOffset(juce::int64 offset, double tickOffset, Output& output)
{
    for (auto& entry : currentGroup)
        entry.startedCycle = false;

    startDueDelayedNotes(tickOffset, output);
    advancePageGrid(groupStartTick + offset);
    for (int i = 0; i < currentGroup.size(); ++i)
        visitPattern(currentGroup[i], offset, tickOffset, output);
    repeatCheck();
}

void Sequencer::startDueDelayedNotes(double tickOffset, Output& output)
{
    if (delayedNotes.isEmpty())
        return; // the usual case, which need not build the list below
    // The due notes are collected first and started after removeIf, because createNoteOnMessage
    // itself removes entries from delayedNotes.
    FixedList<DelayedNote, maxDelayedNotes> due;
    delayedNotes.removeIf(
        [&due](DelayedNote& delayed)
        {
            // Counts down once per offset. For example, a note queued with ticksLeft 3 goes 3 → 2
            // → 1 and starts on the third offset after the one that queued it. A value of 0 or 1
            // starts it on the next offset.
            if (delayed.ticksLeft >= 2)
            {
                --delayed.ticksLeft;
                return false;
            }
            due.add(delayed);
            return true;
        });
    for (const auto& delayed : due)
        createNoteOnMessage(delayed.patternId, delayed.note, (juce::uint8) delayed.velocity, output, tickOffset);
}

// Gives the tick of the pair's second step as the swing fraction of the pair. For example, with a
// 12-tick pair, swing 0.5 gives 6, swing 0.66 gives 7, swing 1 is held at 11, and swing 0 is
// raised to 1.
int Sequencer::swingOffset(double swing, int pairTicks) const noexcept
{
    // Keeps the second step of a pair strictly inside the pair, whatever the stored swing.
    if (!std::isfinite(swing))
        swing = 0.5;
    return juce::jlimit(1, pairTicks - 1, (int) (juce::jlimit(0.0, 1.0, swing) * pairTicks));
}

// The grid restarts when the tick returns to 0 after the grid had moved on, or on the first call.
// Ticks other than nextGridTick leave it unchanged. pageData must not be null, which holds because
// only a non-empty group reaches this.
void Sequencer::advancePageGrid(juce::int64 tick)
{
    if ((tick == 0 && lastGridTick != 0) || gridStepIndex == -1)
    {
        gridStepIndex = 0;
        lastGridTick = nextGridTick = gridBaseTick = tick;
    }
    if (tick != nextGridTick)
        return;

    const int stepTicks = pageData->swingType == eighthSwingType ? eighthTicks : sixteenthTicks;
    if (stepTicks != gridStepTicks)
    {
        // A new swing grid restarts at this tick, this tick being its step 0.
        gridStepTicks = stepTicks;
        gridBaseTick = tick;
        gridStepIndex = 0;
    }
    const int k = ++gridStepIndex;
    lastGridTick = tick;
    const int pairTicks = 2 * stepTicks;
    // Step k falls at the base plus k/2 whole pairs, and odd steps are shifted by the swing. For
    // example, with 6-tick steps and swing 0.66, steps 1, 2 and 3 fall 7, 12 and 19 ticks after
    // the base.
    nextGridTick =
        gridBaseTick + (juce::int64)(k / 2) * pairTicks + ((k % 2) != 0 ? swingOffset(pageData->swing, pairTicks) : 0);
}

// Decides from the group-relative tick whether the pattern's next step (its last step index plus
// one) is due now (onTimeVisit) or one tick from now (preStepVisit).
void Sequencer::visitPattern(GroupPattern& entry, juce::int64 offset, double tickOffset, Output& output)
{
    const auto* pattern = entry.pattern;
    const int noteLength = pattern->noteLength;
    if (noteLength <= 0)
        return; // a step without length never comes

    const int stepIndex = memoryOf(stepIndexByPattern, entry.patternId, -1) + 1;
    const int stepTicks = gridStepTicks;
    const juce::int64 tick = groupStartTick + offset;

    if (noteLength < stepTicks && !isTripletLength(noteLength))
    {
        // Short notes divide the current page-grid step, so they follow the page's swing.
        const int divisions = stepTicks / noteLength;
        const double sub = (double) (nextGridTick - lastGridTick) / divisions;
        const juce::int64 end = nextGridTick + (juce::int64) sub;
        if (lastGridTick > end)
            return;
        // When the grid interval is empty (sub 0), only lastGridTick itself is a candidate.
        const int lastCandidate = sub > 0.0 ? divisions + 1 : 0;
        for (int j = 0; j <= lastCandidate; ++j)
        {
            const juce::int64 candidate = lastGridTick + (juce::int64)(j * sub);
            if (candidate > end)
                break;
            if (tick == candidate)
                return onTimeVisit(entry, stepIndex, tickOffset, output);
            if (tick == candidate - 1)
                return preStepVisit(entry, stepIndex, tickOffset, output);
        }
        return;
    }

    // Own grid of step pairs from the group start; the odd step is played at the first tick at or
    // after its swing point, so it is not missed when the grid jumps.
    const int period = 2 * noteLength;
    const juce::int64 inPeriod = offset % period;
    // Parity comes from the step count, not from the tick. After an odd step plays, the next index
    // is even and waits for the period start.
    if (stepIndex % 2 == 0)
    {
        if (inPeriod == 0)
            onTimeVisit(entry, stepIndex, tickOffset, output);
        else if (inPeriod == period - 1)
            preStepVisit(entry, stepIndex, tickOffset, output);
        return;
    }
    // Only notes as long as a grid step follow the page's swing; other lengths keep their pairs
    // straight.
    const double swing = noteLength == stepTicks ? pageData->swing : 0.5;
    const int swingPoint = swingOffset(swing, period);
    if (inPeriod >= swingPoint)
        onTimeVisit(entry, stepIndex, tickOffset, output);
    else if (inPeriod == swingPoint - 1)
        preStepVisit(entry, stepIndex, tickOffset, output);
}

// Runs one tick ahead of a step. If the step (after any chord-change substitution) is a note that
// its options let play and that does not resume the old notes, the pattern's sounding notes are
// stopped here. The option bytes are drawn with atPreStep set, keyed like the on-time visit's
// draws.
void Sequencer::preStepVisit(GroupPattern& entry, int stepIndex, double tickOffset, Output& output)
{
    const auto* pattern = entry.pattern;
    const int length = pattern->length;
    if (stepIndex >= length && pattern->repeat == repeatOnce)
        return;

    if (const StepSnapshot* step = pageData->getStep(*pattern, stepIndex))
    {
        step = chordChangeStepIfDue(pattern, entry.patternId, step);
        if (step->isNote)
        {
            bool play = true;
            const auto empty = step->find(StepOptions::turnIntoEmptyKey);
            if (empty.hasAtLeast(1))
                play = empty[0] < StepOptions::stepDraw(getPseudoRandomNumber(entry.patternId, stepIndex,
                                                                              StepOptions::turnIntoEmptySeed, true));
            const auto stop = step->find(StepOptions::turnIntoStopKey);
            if (stop.hasAtLeast(1) && StepOptions::stepDraw(getPseudoRandomNumber(
                                          entry.patternId, stepIndex, StepOptions::turnIntoStopSeed, true)) <= stop[0])
                play = false;

            // The old notes end on the step's own tick unless the step resumes them; a step that
            // will not play lets them sound on.
            if (play && !keepsSoundingNotes(*step))
                stopAllNotesForPatternId(entry.patternId, output, tickOffset, false);
        }
    }

    // The cycle start is flagged at the pre-step even when the step has no data, so repeatCheck
    // can end the group before the next cycle's first step plays.
    if (stepIndex % length == 0)
        entry.startedCycle = true;
}

// Lights the step and records it as the pattern's current step before any substitution, so both
// the lights and the step count follow the pattern's own steps.
void Sequencer::onTimeVisit(GroupPattern& entry, int stepIndex, double tickOffset, Output& output)
{
    const auto* pattern = entry.pattern;
    const int id = entry.patternId;
    if (stepIndex >= pattern->length && pattern->repeat == repeatOnce)
        return;

    const auto* step = pageData->getStep(*pattern, stepIndex);
    if (step == nullptr)
        return;

    switchLight(id, step->live);
    setMemory(stepIndexByPattern, id, stepIndex);
    if (step->isNote)
        setMemory(lastNoteStepByPattern, id, stepIndex);

    const auto* played = chordChangeStepIfDue(pattern, id, step);
    const bool substituted = played != step;

    bool play = played->isNote;
    bool stop = played->isStop;
    bool stopNonChord = played->isStopNonChordNotes;
    // Turn-into-empty cancels every action of the step. Turn-into-stop then overrides to a full
    // stop.
    if (played->hasExtraData)
    {
        const auto empty = played->find(StepOptions::turnIntoEmptyKey);
        if (empty.hasAtLeast(1))
        {
            const bool keep =
                empty[0] <
                StepOptions::stepDraw(getPseudoRandomNumber(id, stepIndex, StepOptions::turnIntoEmptySeed, false));
            play = play && keep;
            stop = stop && keep;
            stopNonChord = stopNonChord && keep;
        }
        const auto turnIntoStop = played->find(StepOptions::turnIntoStopKey);
        if (turnIntoStop.hasAtLeast(1) && StepOptions::stepDraw(getPseudoRandomNumber(
                                              id, stepIndex, StepOptions::turnIntoStopSeed, false)) <= turnIntoStop[0])
        {
            play = false;
            stop = true;
            stopNonChord = false;
        }
    }

    if (play)
    {
        bool late = false;
        const bool playsChords =
            triggerType == PageModel::triggerChordsRestart || triggerType == PageModel::triggerChordsSequence;
        // Only step 0 of a full-chord pattern on the first tick in a chord mode opens the window,
        // and only when none is open. It lasts lateNoteWindowTicks ticks, and during it
        // addInputNote collects notes for this pattern.
        if (stepIndex == 0 && lateNoteTicks <= 0 && playsChords && firstTick &&
            pattern->mode == PatternModel::modeFullChord)
        {
            lateNoteTicks = lateNoteWindowTicks;
            latePatternId = id;
            late = true;
        }
        // A normal note step had its old notes stopped at the pre-step; a substituted one was not,
        // so they are stopped here unless its resume option keeps them.
        if (substituted && !keepsSoundingNotes(*played))
            stopAllNotesForPatternId(id, output, tickOffset, false);
        getNewNotesFromStepDataNote(pattern, id, played, output, late, tickOffset);
    }

    if (stop)
        stopAllNotesForPatternId(id, output, tickOffset, false);
    else if (stopNonChord)
        stopAllNotesForPatternId(id, output, tickOffset, true);
}

// Asks for a new group choice once the top-level pattern has played its repeats.
void Sequencer::repeatCheck()
{
    bool someCycleStarted = false;
    for (const auto& entry : currentGroup)
        someCycleStarted = someCycleStarted || entry.startedCycle;
    if (!someCycleStarted)
        return;

    // The group's first pattern is its top-level pattern: it decides when the group is done.
    const auto& top = currentGroup[0];
    const auto* pattern = top.pattern;
    if (pattern->repeat == repeatForever)
        return;
    const int played = memoryOf(stepIndexByPattern, top.patternId, -1) + 1;
    const int length = pattern->length;
    // The step count is taken as seen at the pre-step. For example, with a length of 4 and repeat
    // 1, the pre-step of index 8 gives played 8, and 8/4 = 2 > 1 with no remainder, so the group
    // is chosen again on the next tick after two full passes.
    if (top.startedCycle && pattern->repeat >= 0 && played / length > pattern->repeat && played % length == 0)
        chooseGroup = true;
}

//==================================================================================================
// Group choice

int Sequencer::collectTopLevelCandidates(FixedList<int, maxPagePatterns>& candidates, bool onlyStartHere) const
{
    // Candidates are active top-level patterns (non-negative inputSource), restricted to those
    // marked start-here on request. The return value is their count.
    candidates.clear();
    for (const auto& pattern : pageData->patterns)
        if (pattern.active == 1 && pattern.inputSource >= 0 && (!onlyStartHere || pattern.startHere != 0))
            candidates.add(pattern.id);
    return candidates.size();
}

int Sequencer::pickCandidate(const FixedList<int, maxPagePatterns>& candidates)
{
    const int count = candidates.size();
    // A single candidate consumes no draw.
    if (count == 1)
        return candidates[0];

    FixedList<int, maxPagePatterns> weights;
    juce::uint32 sumBits = 0;
    for (int id : candidates)
    {
        const auto* pattern = pageData->findPattern(id);
        const int weight = pattern != nullptr ? pattern->weight : 0;
        weights.add(weight);
        sumBits += (juce::uint32) weight;
    }
    const auto sum = (juce::int32) sumBits; // 32-bit sum, wrapping like the stored weights would

    // One draw per choice, also when the deterministic factor decides.
    const juce::uint32 r = random->nextBits();
    const int factor = pageData->deterministicFactor;
    const bool deterministic = factor != randomGroupChoice && !inputNotes.isEmpty();
    const auto product = (juce::int32)((juce::uint32) factor * (juce::uint32) inputNotes.getFirst() *
                                       (juce::uint32) deterministicMultiplier);

    if (sum != 0)
    {
        // The target is the first weight running sum that exceeds it. For example, with weights 1
        // and 3 (sum 4), a target of 0 picks the first and 1 to 3 pick the second. A negative sum
        // or target falls to the first candidate.
        const juce::int64 target = deterministic ? signedRemainder(product, sum) : ((juce::int64) r * sum) >> 32;
        juce::int64 running = 0;
        for (int i = 0; i < count; ++i)
        {
            running += weights[i];
            if (running > target)
                return candidates[i];
        }
        // Only reached when no running sum passes the target, which can happen with negative
        // weights.
        return candidates[0];
    }

    // With all weights zero, the choice is spread evenly over the candidates instead.
    const juce::int64 index = deterministic ? signedRemainder(product, count)
                                            : (juce::int64)(((juce::uint64) r * (juce::uint64) count) >> 32);
    // A negative remainder names no candidate: the first one plays, as in the weighted case.
    return juce::isPositiveAndBelow(index, (juce::int64) count) ? candidates[(int) index] : candidates[0];
}

// Adds the chosen pattern, then the patterns listed after it while they are children (inputSource
// -1). Inactive children are skipped without ending the run. The first non-child ends it, and done
// keeps a second entry with the same id from starting another.
void Sequencer::buildGroup(int chosenId)
{
    bool inRun = false;
    bool done = false;
    for (const auto& entry : pageData->patterns)
    {
        const int id = entry.id;
        const auto* pattern = &entry;
        if (!inRun)
        {
            if (!done && id == chosenId)
            {
                currentGroup.add({id, pattern, false});
                inRun = true;
            }
            continue;
        }
        if (pattern->inputSource != childInputSource)
        {
            inRun = false;
            done = true;
            continue;
        }
        if (pattern->active == 1)
            currentGroup.add({id, pattern, false});
    }
}

void Sequencer::chooseGroupNow()
{
    for (const auto& entry : currentGroup)
        switchLightOff(entry.patternId);
    currentGroup.clear();
    // The old group's lights are already off and the group is empty, so nothing plays until a
    // snapshot exists.
    if (pageData == nullptr)
        return; // nothing published to play yet; tried again next tick

    FixedList<int, maxPagePatterns> candidates;
    collectTopLevelCandidates(candidates, false);
    // Start-here patterns take precedence only on the first tick, and only when there is more than
    // one candidate and at least one of them is marked.
    if (firstTick && candidates.size() >= 2)
    {
        FixedList<int, maxPagePatterns> startHere;
        if (collectTopLevelCandidates(startHere, true) > 0)
            candidates = startHere;
    }
    if (candidates.isEmpty())
        return; // tried again next tick; nothing plays meanwhile

    const int chosenId = pickCandidate(candidates);
    const bool same = chosenId == lastChosenPatternId;
    buildGroup(chosenId);

    // Choosing the same pattern again keeps its step counts, paired bytes, clock and sounding
    // notes, so it runs on. A new pattern restarts all of them.
    if (!same)
    {
        stepIndexByPattern.clear();
        pendingRandomBytes.clear();
        restartGroupClock = true;
        stopAllPending = true;
    }
    chooseGroup = false;
    lastChosenPatternId = chosenId;
}

//==================================================================================================
// Steps, options and lights

const StepSnapshot* Sequencer::chordChangeStepIfDue(const PatternSnapshot* pattern, int patternId,
                                                    const StepSnapshot* step)
{
    // Substitutes only on the tick after the input changed, only on pages whose pattern trigger
    // type is chord-sequence, and only for empty steps.
    if (!inputNotesChanged || pageData->patternTriggerType != PageModel::triggerChordsSequence || !step->isEmpty)
        return step;
    // The pattern's own code wins, then the page's, then the instance's; none at every level
    // leaves the step as it is.
    int code = pattern->live->inputTransformer.getChordChangeValue();
    if (code == InputTransformer::chordChangeNone)
        code = page->inputTransformer.getChordChangeValue();
    if (code == InputTransformer::chordChangeNone)
        code = engine->getPages().getInstanceInputTransformer().getChordChangeValue();

    // The engine's own fixed steps stand for the chord-change step, so that a chord change
    // neither copies step data nor touches the pattern (which the message thread edits).
    const auto& steps = engine->getChordChangeSteps();
    switch (code)
    {
        case InputTransformer::chordChangeNone: return step;
        case InputTransformer::chordChangeStopAllNotes: return &steps.stop;
        case InputTransformer::chordChangeTriggerZero: return &steps.noteZero;
        case InputTransformer::chordChangeStopNonChordNotes: return &steps.stopNonChordNotes;
        default: break;
    }

    // Any other code repeats the last note step played (note zero before there was one).
    const int lastNoteStep = memoryOf(lastNoteStepByPattern, patternId, -1);
    // The remembered step is used only if it still exists and is still a note in the current
    // snapshot.
    if (lastNoteStep >= 0)
        if (const auto* last = pageData->getStep(*pattern, lastNoteStep); last != nullptr && last->isNote)
            return last;
    return &steps.noteZero;
}

// Draws from the source only when the resume option is present. A value of 100 always keeps the
// notes and 0 never does.
bool Sequencer::keepsSoundingNotes(const StepSnapshot& step)
{
    const auto resume = step.find(StepOptions::resumeKey);
    return resume.hasAtLeast(1) && random->nextInt(100) < resume[0];
}

// Each pattern has at most one lit step. A null live step leaves the lights as they are. A change
// is reported only when the lit step differs or a new entry fits.
void Sequencer::switchLight(int patternId, StepData* step)
{
    if (step == nullptr)
        return;
    for (auto& lit : litSteps)
    {
        if (lit.patternId == patternId)
        {
            if (lit.step != step)
                engine->lightsChanged();
            lit.step = step;
            return;
        }
    }
    if (litSteps.add({patternId, step}))
        engine->lightsChanged();
}

void Sequencer::switchLightOff(int patternId)
{
    if (litSteps.removeIf([patternId](const LitStep& lit) { return lit.patternId == patternId; }) > 0)
        engine->lightsChanged();
}

// Option bytes are drawn through pendingRandomBytes, keyed by pattern, step and seed, with the
// pre-step and on-time visits taking separate paths.
juce::uint8 Sequencer::getPseudoRandomNumber(int patternId, int stepIndex, int seed, bool atPreStep)
{
    return atPreStep ? pendingRandomBytes.drawAtPreStep(patternId, stepIndex, seed, *random)
                     : pendingRandomBytes.drawAtOnTime(patternId, stepIndex, seed, *random);
}

// A small list of (pattern id, value) pairs searched linearly; missing is returned for unknown
// ids.
int Sequencer::memoryOf(const PatternMemories& memories, int patternId, int missing) noexcept
{
    for (const auto& memory : memories)
        if (memory.patternId == patternId)
            return memory.value;
    return missing;
}

void Sequencer::setMemory(PatternMemories& memories, int patternId, int value) noexcept
{
    for (auto& memory : memories)
    {
        if (memory.patternId == patternId)
        {
            memory.value = value;
            return;
        }
    }
    // When no listed pattern is outside the group, entry 0 is dropped.
    if (memories.isFull())
    {
        // Forget a pattern that is no longer in the group (its count would restart anyway).
        const int stale = [&]
        {
            for (int i = 0; i < memories.size(); ++i)
            {
                bool inGroup = false;
                for (const auto& entry : currentGroup)
                    inGroup = inGroup || entry.patternId == memories[i].patternId;
                if (!inGroup)
                    return i;
            }
            return 0;
        }();
        memories.remove(stale);
    }
    memories.add({patternId, value});
}

//==================================================================================================
// Note generation

void Sequencer::transformInputChord(const PatternSnapshot* pattern)
{
    // An empty input chord leaves the transformed chord empty, so no note plays.
    transformedChord.clearQuick();
    if (inputNotes.isEmpty())
        return;

    InputTransformer* transformer = nullptr;
    // Single-note pages bypass every transformer. Otherwise the first chain found wins: the
    // pattern's, then the page's, then the instance's.
    if (pageData->patternTriggerType != PageModel::triggerSingleNotes)
    {
        if (pattern->live->inputTransformer.hasChain())
            transformer = &pattern->live->inputTransformer;
        else if (page->inputTransformer.hasChain())
            transformer = &page->inputTransformer;
        else if (auto& instance = engine->getPages().getInstanceInputTransformer(); instance.hasChain())
            transformer = &instance;
    }
    if (transformer == nullptr)
        transformedChord.addArray(inputNotes);
    else
        transformer->transformChord(inputNotes, &page->scaleModel, transformedChord);
}

void Sequencer::calculateNoteArrayIfNeeded(const PatternSnapshot* pattern)
{
    transformInputChord(pattern);
    ScaleModel::State scale;
    page->scaleModel.readState(scale);

    // The request points into the local scale state and into transformedChord, so it is valid only
    // for this call; what getCached returns is kept in noteArray.
    NoteArray::Request request;
    request.triggerType = triggerType;
    request.mode = pattern->mode;
    request.arpType = pageData->arpType;
    request.scaleRoot = scale.rootNote;
    request.scaleJumps = scale.jumps.data();
    request.numScaleJumps = scale.numberOfJumps;
    request.chord = transformedChord.begin();
    request.numChordNotes = transformedChord.size();
    noteArray = &NoteArray::getCached(request, ownNoteArray);
}

void Sequencer::getNewNotesFromStepDataNote(const PatternSnapshot* pattern, int patternId, const StepSnapshot* step,
                                            Output& output, bool late, double tickOffset)
{
    // The chord is transformed here to detect emptiness and again in calculateNoteArrayIfNeeded.
    transformInputChord(pattern);
    if (transformedChord.isEmpty())
        return;

    StepOptions::NoteAttributes attributes;
    attributes.noteValue = step->noteValue;
    attributes.strum = step->strum;
    // Semitones from three octave shifts. For example, page +1, step -1 and pattern +2 give 24.
    attributes.octaveOffset = (pageData->octaveShift + step->octaveShift + pattern->octShift) * 12;
    attributes.velocity = step->velocity;
    // Note options may change these attributes and may consume draws.
    if (step->hasExtraData)
        StepOptions::applyNoteOptions(step->findNoteOptions(), *random, attributes);

    const auto noteVelocity = noteVelocityFor(velocity, attributes.velocity);

    switch (triggerType)
    {
        case PageModel::triggerSingleNotes:
            playNoteArrayNote(pattern, patternId, *step, attributes, noteVelocity, false, output, tickOffset);
            break;
        case PageModel::triggerChordsRestart:
        case PageModel::triggerChordsSequence:
            if (pattern->mode == PatternModel::modeFullChord)
                playWholeChord(patternId, attributes, noteVelocity, output, tickOffset);
            else
                playNoteArrayNote(pattern, patternId, *step, attributes, noteVelocity, true, output, tickOffset);
            break;
        // Other trigger types play nothing.
        default: break;
    }

    // The late notes take this step's final velocity and octave offset.
    if (late)
    {
        lateVelocity = noteVelocity;
        lateOctaveOffset = attributes.octaveOffset;
    }
}

void Sequencer::playNoteArrayNote(const PatternSnapshot* pattern, int patternId, const StepSnapshot& step,
                                  const StepOptions::NoteAttributes& attributes, juce::uint8 noteVelocity,
                                  bool withMove, Output& output, double tickOffset)
{
    calculateNoteArrayIfNeeded(pattern);
    const auto& notes = noteArray->notes;
    // For example, with zeroIndex 5, a note value of -2 reads index 3. Positions outside the array
    // take its first or last note, and an empty array gives note 0.
    const auto position = (juce::int64) attributes.noteValue + noteArray->zeroIndex;
    int note =
        notes.isEmpty() ? 0 : notes[(int) juce::jlimit((juce::int64) 0, (juce::int64) notes.size() - 1, position)];
    note = limitedSum(note, attributes.octaveOffset);

    if (withMove)
    {
        const auto move = step.find(StepOptions::moveKey);
        // Needs two values, a percent chance and the move value. It draws only when the option is
        // present.
        if (move.hasAtLeast(2) && random->nextInt(100) < move[0])
        {
            ScaleModel::State scale;
            page->scaleModel.readState(scale);
            note = StepOptions::moveNote(note, move[1], transformedChord.begin(), transformedChord.size(),
                                         scale.rootNote, scale.jumps.data(), scale.numberOfJumps);
        }
    }

    createNoteOnMessage(patternId, note, noteVelocity, output, tickOffset);
}

void Sequencer::playWholeChord(int patternId, const StepOptions::NoteAttributes& attributes, juce::uint8 noteVelocity,
                               Output& output, double tickOffset)
{
    FixedList<int, NoteArray::maxChordNotes> notes;
    for (int note : transformedChord)
        notes.add(note);
    const int count = notes.size();
    if (count == 0)
        return;

    const int inversion = attributes.noteValue;
    if (inversion != 0)
    {
        // Positive values move the lowest notes up an octave, negative ones the highest down, one
        // note per unit, cycling through the chord: note j moves by the number of units that
        // reach it. Counted, not walked, so that any stored value takes one pass.
        const juce::int64 units = std::abs((juce::int64) inversion);
        for (int j = 0; j < count; ++j)
        {
            const int position = inversion > 0 ? j : count - 1 - j;
            const juce::int64 moves = units / count + (j < units % count ? 1 : 0);
            const juce::int64 moved = notes[position] + (inversion > 0 ? 12 : -12) * moves;
            notes[position] = (int) juce::jlimit((juce::int64) lowestNote - 12, (juce::int64) highestNote + 12, moved);
        }

        // Notes pushed past the MIDI range are clamped to it, and notes that land on the same
        // pitch are merged. With no inversion, the chord keeps its transformed order.
        FixedList<int, NoteArray::maxChordNotes> distinct;
        for (int note : notes)
        {
            const int limited = juce::jlimit(lowestNote, highestNote, note);
            if (!distinct.contains(limited))
                distinct.add(limited);
        }
        std::sort(distinct.begin(), distinct.end());
        notes = distinct;
    }

    const int n = notes.size();
    const int offset = attributes.octaveOffset;
    const int strum = attributes.strum;
    for (int& note : notes)
        note = limitedSum(note, offset);
    if (strum == 0)
    {
        for (int note : notes)
            createNoteOnMessage(patternId, note, noteVelocity, output, tickOffset);
        return;
    }

    // The first note plays now: the lowest for a positive strum, the highest for a negative one.
    createNoteOnMessage(patternId, strum > 0 ? notes[0] : notes[n - 1], noteVelocity, output, tickOffset);

    const double spread = std::pow(std::abs(strum) / fullStrum, strumCurve);
    // For example, at 120 BPM with 96 ticks per quarter and a strum of 5, this is about 9.1 ticks
    // in total.
    const double totalTicks = engine->ticksPerQuarter * engine->tempo / 60.0 * strumSecondsAtFull * spread;
    // For example, 4 notes over 9.09 ticks are spaced 3.03 apart, and truncation gives delays of
    // 3, 6 and 9 ticks.
    const double stepTicks = totalTicks / juce::jmax(1, n - 1);
    auto delay = [patternId, noteVelocity, &output, tickOffset, this](int ticks, int note)
    {
        if (!delayedNotes.add({patternId, ticks, note, noteVelocity}))
            createNoteOnMessage(patternId, note, noteVelocity, output, tickOffset); // no room to wait
    };
    if (strum > 0)
        for (int i = 1; i < n; ++i)
            delay((int) (i * stepTicks), notes[i]);
    else
        for (int i = 0; i < n - 1; ++i)
            delay((int) ((n - 1 - i) * stepTicks), notes[i]);
}

//==================================================================================================
// Note output

int Sequencer::channelOf(int patternId) const noexcept
{
    // Channel 1 is used when the pattern is not in the current snapshot.
    const auto* pattern = pageData != nullptr ? pageData->findPattern(patternId) : nullptr;
    return pattern != nullptr ? pattern->channel : 1;
}

void Sequencer::createNoteOnMessage(int patternId, int note, juce::uint8 noteVelocity, Output& output,
                                    double tickOffset)
{
    // The note is clamped to the MIDI range and the velocity capped at highestVelocity. The time
    // stamp is the tick offset.
    note = juce::jlimit(lowestNote, highestNote, note);
    const int channel = channelOf(patternId);
    const juce::MidiMessage message(noteOnStatus | channelByte(channel), note,
                                    juce::jmin(highestVelocity, (int) noteVelocity), tickOffset);
    output.add({this, patternId, message, channel});
    addSoundingNote(patternId, note, output);

    // A strummed note that is started by other means does not sound twice.
    delayedNotes.removeIf([this, note, channel](DelayedNote& delayed)
                          { return delayed.note == note && channelOf(delayed.patternId) == channel; });
}

void Sequencer::addSoundingNote(int patternId, int note, Output& output)
{
    // Entries may repeat the same pattern and note. When the list is full, the earlier of such a
    // pair goes first.
    if (soundingNotes.isFull())
    {
        // Prefer dropping an entry that is listed twice: the note keeps its other entry.
        int victim = -1;
        for (int i = 0; i < soundingNotes.size() && victim < 0; ++i)
            for (int j = i + 1; j < soundingNotes.size(); ++j)
                if (soundingNotes[j].patternId == soundingNotes[i].patternId &&
                    soundingNotes[j].note == soundingNotes[i].note)
                {
                    victim = i;
                    break;
                }
        if (victim < 0)
        {
            // Every entry is a different note: end the oldest now rather than lose its note-off.
            victim = 0;
            const auto& oldest = soundingNotes[0];
            const int channel = channelOf(oldest.patternId);
            output.add({this, oldest.patternId,
                        juce::MidiMessage(noteOffStatus | channelByte(channel), oldest.note, 0, 0.0), channel});
        }
        soundingNotes.remove(victim);
    }
    soundingNotes.add({patternId, note});
}

void Sequencer::stopAllNotesForPatternId(int patternId, Output& output, double tickOffset, bool spareChordTones)
{
    bool anySounding = false;
    for (const auto& sounding : soundingNotes)
        anySounding = anySounding || sounding.patternId == patternId;
    if (!anySounding)
        return; // nothing to stop, nor strummed notes of stopped notes to drop

    // Note-offs are stamped one tick before the given offset.
    const double stamp = tickOffset - 1.0;
    const int channel = channelOf(patternId);
    const int status = noteOffStatus | channelByte(channel);
    // Compares pitch classes with the raw input notes. For example, with input 60, a sounding 72
    // is spared and 64 is stopped. The double remainder maps negative notes too, so -1 becomes 11.
    auto isChordTone = [this](int note)
    {
        for (int input : inputNotes)
            if (((input % 12) + 12) % 12 == ((note % 12) + 12) % 12)
                return true;
        return false;
    };

    FixedList<int, maxSoundingNotes> stopped;
    soundingNotes.removeIf(
        [&](SoundingNote& sounding)
        {
            // Each entry sends its own note-off, so a note listed twice gets two.
            if (sounding.patternId != patternId || (spareChordTones && isChordTone(sounding.note)))
                return false;
            output.add({this, patternId, juce::MidiMessage(status, sounding.note, 0, stamp), channel});
            stopped.add(sounding.note);
            return true;
        });

    // Waiting strum notes of this pattern whose pitch was just stopped are dropped.
    if (!stopped.isEmpty())
        delayedNotes.removeIf([patternId, &stopped](DelayedNote& delayed)
                              { return delayed.patternId == patternId && stopped.contains(delayed.note); });
}

void Sequencer::stopAllNotes(Output& output, double tickOffset)
{
    // Called between ticks: the snapshot of the last tick may be gone (the channels come from it).
    takeLatestPageSnapshot();
    // Patterns in the order their first sounding note started. A pattern with only strummed
    // notes waiting keeps them: they start later and are then listed as sounding.
    while (!soundingNotes.isEmpty())
        stopAllNotesForPatternId(soundingNotes[0].patternId, output, tickOffset, false);
}

// Returns a copy in the order the notes started; a note listed twice appears twice.
juce::Array<int> Sequencer::getSoundingNotes(int patternId) const
{
    juce::Array<int> notes;
    for (const auto& sounding : soundingNotes)
        if (sounding.patternId == patternId)
            notes.add(sounding.note);
    return notes;
}
