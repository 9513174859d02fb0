#pragma once

#include "engine/StepOptions.h"

#include <juce_core/juce_core.h>

#include <array>
#include <memory>
#include <vector>

class EnginePages;
class PageModel;
class PatternModel;
class StepData;

/** One step as the page engine plays it: its kind, note fields and step options in plain, fixed
    storage. Part of a `PageSnapshot`, never changed once published.
*/
struct StepSnapshot
{
    /** The option keys the engine reads, in this order. */
    static constexpr const char* optionKeys = "-#rnvosm";
    static constexpr int numberOfOptionKeys = 8;
    /** The engine reads at most the first two values of an option (the chance, then the amount
        or target); further values are left out.
    */
    static constexpr int maxOptionValues = 2;

    struct Option
    {
        bool present = false;
        int size = 0;
        std::array<int, maxOptionValues> values{};
    };

    /** The values of the option with that key (as `StepOptions::find` gives them for the step
        it was made from), or none. Valid as long as the snapshot.
    */
    StepOptions::Values find(char key) const noexcept;
    /** The options "n", "o", "v" and "s". */
    StepOptions::NoteOptions findNoteOptions() const noexcept;

    /** The step of the model it was made from; the engine only lights it (an atomic count).
        Steps live as long as their pattern. Null for the engine's own chord-change steps.
    */
    StepData* live = nullptr;
    bool isEmpty = true;
    bool isStop = false;
    bool isNote = false;
    bool isStopNonChordNotes = false;
    bool hasExtraData = false;
    int noteValue = 0;
    int octaveShift = 0;
    int strum = 0;
    double velocity = 1.0;
    std::array<Option, numberOfOptionKeys> options{};
};

/** One pattern of a page as the page engine plays it. */
struct PatternSnapshot
{
    int id = 0;
    /** The pattern of the model: the engine uses only its input chord transformer, whose chain
        is read without locking and whose chord memory belongs to the engine thread.
    */
    PatternModel* live = nullptr;
    int active = 0;
    int inputSource = 0;
    int startHere = 0;
    int weight = 0;
    /** At least 1. */
    int length = 1;
    int repeat = 0;
    int noteLength = 24;
    int mode = 1;
    int octShift = 0;
    int channel = 1;
    /** Where its steps start in the page snapshot's step list, and how many were stored (at most
        `length`).
    */
    int firstStep = 0;
    int numberOfSteps = 0;
};

/** What the page engine reads of one page, copied whole on the thread that edits the page and
    then published to the engine, which never reads the live page models that the user edits:
    the page settings, its patterns in page order with their settings, and their steps.

    The page's scale and the input chord transformers are not copied: they are built to be read
    from the engine thread while they are edited (see `ScaleModel::readState` and
    `InputTransformer`), so the snapshot points at them.
*/
class PageSnapshot
{
public:
    /** Copies what the engine plays from `page`, its patterns looked up in `pages`. `serial`
        tells snapshots apart (a new one never has the serial of an earlier one). The thread
        that edits the page, while it does not edit it; allocates.
    */
    PageSnapshot(PageModel& page, const EnginePages& pages, juce::uint64 serial);

    /** The pattern with that id, or null. Engine thread. */
    const PatternSnapshot* findPattern(int id) const noexcept;

    /** The step that plays at `stepIndex` (taken modulo the pattern's length), or null when the
        pattern stores no such step. Engine thread.
    */
    const StepSnapshot* getStep(const PatternSnapshot& pattern, int stepIndex) const noexcept;

    /** The page of the model: identity, its scale and its input chord transformer only. */
    PageModel* const live;
    const juce::uint64 serial;
    int patternTriggerType = 0;
    int arpType = 0;
    double swing = 0.5;
    int swingType = 16;
    int octaveShift = 0;
    int deterministicFactor = -1;
    /** The page's patterns in page order (ids without a pattern left out). */
    std::vector<PatternSnapshot> patterns;
    std::vector<StepSnapshot> steps;

    /** Fills `snapshot` from a step of the model. */
    static void copyStep(const StepData& step, StepSnapshot& snapshot);

private:
    JUCE_DECLARE_NON_COPYABLE(PageSnapshot)
};
