/*
 * Builds and reads a fixed copy of one page, its patterns and their steps, so the engine can play
 * it without touching the models being edited. The constructor copies the page fields and then
 * walks the pattern ids twice: first to size the shared step list, then to fill one
 * `PatternSnapshot` per found pattern whose steps sit side by side in `steps`. `copyStep` turns
 * each model step into plain fields plus up to eight option slots in `optionKeys` order. `find`
 * and `getStep` then answer the engine's lookups from that storage alone.
 */
#include "engine/PageSnapshot.h"

#include "core/PageModel.h"
#include "core/PatternModel.h"
#include "core/StepData.h"
#include "engine/EnginePages.h"

#include <cstring>

namespace
{
    int optionSlot(char key) noexcept
    {
        // `strchr` also matches the terminating zero, so a zero key would wrongly land on the slot
        // just past the last key; the `key != 0` test rejects it.
        const char* found = std::strchr(StepSnapshot::optionKeys, key);
        // The slot is the key's index in `optionKeys`, 0 to 7; any other character gives -1.
        return key != 0 && found != nullptr ? (int) (found - StepSnapshot::optionKeys) : -1;
    }
}

StepOptions::Values StepSnapshot::find(char key) const noexcept
{
    const int slot = optionSlot(key);
    if (slot < 0)
        return {};
    // The slot is known to be in range here, because `optionSlot` only returns indices into
    // `optionKeys`.
    const auto& option = options[(size_t) slot];
    if (!option.present)
        return {};
    return {option.values.data(), option.size};
}

StepOptions::NoteOptions StepSnapshot::findNoteOptions() const noexcept
{
    return {find(StepOptions::noteKey), find(StepOptions::octaveKey), find(StepOptions::velocityKey),
            find(StepOptions::strumKey)};
}

void PageSnapshot::copyStep(const StepData& step, StepSnapshot& snapshot)
{
    snapshot.isEmpty = step.isEmpty;
    snapshot.isStop = step.isStop;
    snapshot.isNote = step.isNote;
    snapshot.isStopNonChordNotes = step.isStopNonChordNotes;
    snapshot.hasExtraData = step.hasExtraData();
    snapshot.noteValue = step.noteValue;
    snapshot.octaveShift = step.octaveShift;
    snapshot.strum = step.strum;
    snapshot.velocity = step.velocity;
    // Clears every option slot first, so a snapshot that is filled again keeps no options of an
    // earlier step.
    snapshot.options = {};

    // The first entry of a one-character key counts, as `StepOptions::find` reads the step.
    for (const auto& entry : step.extraData)
    {
        if (entry.key.length() != 1)
            continue;
        const auto character = entry.key[0];
        // Characters of 128 and above are dropped before the narrowing cast, so they cannot fold
        // onto an ASCII key.
        const int slot = character < 128 ? optionSlot((char) character) : -1;
        if (slot < 0 || snapshot.options[(size_t) slot].present)
            continue;
        auto& option = snapshot.options[(size_t) slot];
        option.present = true;
        // Values past the second are dropped; an entry with three values stores two, and one with
        // none is still present with size 0.
        option.size = juce::jmin(entry.values.size(), StepSnapshot::maxOptionValues);
        for (int i = 0; i < option.size; ++i)
            option.values[(size_t) i] = entry.values.getUnchecked(i);
    }
}

PageSnapshot::PageSnapshot(PageModel& page, const EnginePages& pages, juce::uint64 serialNumber)
    : live(&page), serial(serialNumber)
{
    patternTriggerType = page.patternTriggerType;
    arpType = page.arpType;
    swing = page.swing;
    swingType = page.swingType;
    octaveShift = page.octaveShift;
    deterministicFactor = page.deterministicFactor;

    // This first pass counts the steps the second pass will add, so `steps` is allocated once. For
    // example, a pattern of length 0 counts as 1, and length 16 with 8 stored steps adds 8.
    patterns.reserve((size_t) page.patternIDs.size());
    int totalSteps = 0;
    for (int id : page.patternIDs)
        if (const auto* pattern = pages.getPatternModelForId(id))
            totalSteps += juce::jmin(juce::jmax(1, pattern->length), pattern->getNumberOfStoredSteps());
    steps.reserve((size_t) totalSteps);

    for (int id : page.patternIDs)
    {
        auto* pattern = pages.getPatternModelForId(id);
        if (pattern == nullptr)
            continue;
        PatternSnapshot entry;
        entry.id = id;
        entry.live = pattern;
        entry.active = pattern->active;
        entry.inputSource = pattern->inputSource;
        entry.startHere = pattern->startHere;
        entry.weight = pattern->weight;
        entry.length = juce::jmax(1, pattern->length);
        entry.repeat = pattern->repeat;
        entry.noteLength = pattern->noteLength;
        entry.mode = pattern->mode;
        entry.octShift = pattern->octShift;
        entry.channel = pattern->channel;
        // The steps of this pattern start right after those of the patterns copied before it.
        entry.firstStep = (int) steps.size();
        const int stored = juce::jmin(entry.length, pattern->getNumberOfStoredSteps());
        for (int i = 0; i < stored; ++i)
        {
            auto* step = pattern->getStepDataForStep(i, false);
            // A missing step ends this pattern's copy early, so `numberOfSteps` can be lower than
            // `stored`.
            if (step == nullptr)
                break;
            steps.emplace_back();
            steps.back().live = step;
            copyStep(*step, steps.back());
            ++entry.numberOfSteps;
        }
        patterns.push_back(entry);
    }
}

const PatternSnapshot* PageSnapshot::findPattern(int id) const noexcept
{
    // This is a linear scan, and a repeated id returns its first pattern.
    for (const auto& pattern : patterns)
        if (pattern.id == id)
            return &pattern;
    return nullptr;
}

const StepSnapshot* PageSnapshot::getStep(const PatternSnapshot& pattern, int stepIndex) const noexcept
{
    // With length 4 and index 9 the position is 1; if only one step was stored, the result is
    // null. A negative index gives a negative remainder, which also yields null.
    const int position = stepIndex % pattern.length;
    if (position < 0 || position >= pattern.numberOfSteps)
        return nullptr;
    return &steps[(size_t) (pattern.firstStep + position)];
}
