/*
 * Turns effect names into edits of one pattern. `apply` first strips the "Non-chords: " prefix,
 * refusing it on the chords row. It then tries the table effects (velocity, note length, pattern
 * length, note changes), then the add-notes and remove-notes effects, and finally the direct step
 * edits. The add-notes and remove-notes effects first survey the pattern's steps. The constexpr
 * tables in the anonymous namespace pair each full effect name with its parameters, so each lookup
 * compares the whole name against every entry. A name that matches nothing passes through every
 * branch unchanged.
 */
#include "subprojects/ZantiphonEffects.h"

#include "core/PatternModel.h"
#include "core/PatternTransformer.h"

#include <algorithm>

namespace
{
    constexpr const char* addNotesPrefix = "Add notes (";
    constexpr const char* removeNotesPrefix = "Remove notes (";
    constexpr const char* noteLengthPrefix = "Randomize note length:";

    /** Every step that plays, first to last. */
    template <typename Visit> void forEachStep(PatternModel& pattern, Visit&& visit)
    {
        // Positions run from 0 to length - 1. A position whose step data comes back null is
        // skipped, so visitors never receive null.
        for (int position = 0; position < pattern.length; ++position)
            if (auto* step = pattern.getStepDataForStep(position, false))
                visit(*step, position);
    }

    struct VelocityEffect
    {
        const char* name;
        double amount;
    };
    // Each amount is passed as both arguments of randomizeVelocity; for example, "(M)" calls
    // randomizeVelocity(0.35, 0.35).
    constexpr VelocityEffect velocityEffects[] = {
        {"Randomize velocity (S)", 0.15},
        {"Randomize velocity (M)", 0.35},
        {"Randomize velocity (L)", 0.65},
        {"Randomize velocity (XL)", 0.9},
    };

    struct NoteLengthEffect
    {
        const char* name;
        int minSteps;
        int maxSteps;
    };
    // minSteps and maxSteps go to randomizeNoteLength after a first argument of 0.0; for example,
    // "2 to 6 steps" calls randomizeNoteLength(0.0, 2, 6).
    constexpr NoteLengthEffect noteLengthEffects[] = {
        {"Randomize note length: 1 to 2 steps", 1, 2},   {"Randomize note length: 1 to 4 steps", 1, 4},
        {"Randomize note length: 2 to 4 steps", 2, 4},   {"Randomize note length: 2 to 6 steps", 2, 6},
        {"Randomize note length: 4 to 6 steps", 4, 6},   {"Randomize note length: 4 to 8 steps", 4, 8},
        {"Randomize note length: 4 to 10 steps", 4, 10},
    };

    struct LengthEffect
    {
        const char* name;
        int factor;
    };
    // The factor is handed to multiplyLength as is, so "Pattern length * 3" calls
    // multiplyLength(3).
    constexpr LengthEffect lengthEffects[] = {
        {"Pattern length * 2", 2},
        {"Pattern length * 3", 3},
        {"Pattern length * 4", 4},
    };

    struct NoteChangeEffect
    {
        const char* name;
        double fraction;
        int largestMove;
        bool upwardsOnly;
    };
    // These are passed to changeSomeNotes after a first argument of 0.0, in the order fraction,
    // largest move, upwards-only. (S) passes a fraction of 0.0, and only (XXL) passes a largest
    // move of 2.
    constexpr NoteChangeEffect noteChangeEffects[] = {
        {"Randomize notes (S)", 0.0, 1, true},    {"Randomize notes (M)", 0.3, 1, true},
        {"Randomize notes (L)", 0.6, 1, false},   {"Randomize notes (XL)", 1.0, 1, false},
        {"Randomize notes (XXL)", 1.0, 2, false},
    };

    struct AddNotesEffect
    {
        const char* name;
        double shareOfFree;   // of the free steps; 0 adds exactly one note
        bool evenFlagAsFound; // false: the even-position flag is always clear
    };
    // addNotes turns shareOfFree into a count of max(1, int(share * freeSteps)). With 7 free
    // steps, (M) gives int(2.45) = 2, (XXL) gives 7 and (S) gives 1.
    constexpr AddNotesEffect addNotesEffects[] = {
        {"Add notes (S)", 0.0, true},   {"Add notes (M)", 0.35, true},   {"Add notes (L)", 0.5, true},
        {"Add notes (XL)", 0.8, false}, {"Add notes (XXL)", 1.0, false},
    };

    struct RemoveNotesEffect
    {
        const char* name;
        double fraction;
    };
    // The fraction goes to removeSomeNotes together with the flag saying whether the pattern holds
    // any stop.
    constexpr RemoveNotesEffect removeNotesEffects[] = {
        {"Remove notes (S)", 0.0},   {"Remove notes (M)", 0.25},  {"Remove notes (L)", 0.5},
        {"Remove notes (XL)", 0.75}, {"Remove notes (XXL)", 1.0},
    };

    constexpr const char* removeNoteStops = "Remove note stops";
    constexpr const char* removeStepEffects = "Remove step effects";
    constexpr const char* removeVelocityChanges = "Remove velocity changes";
}

// The three option lists copy names from this array in this order, so the order here is the order
// the combo boxes show.
const juce::StringArray& ZantiphonEffects::getEffectNames()
{
    static const juce::StringArray names{
        "Add notes (S)",
        "Add notes (M)",
        "Add notes (L)",
        "Add notes (XL)",
        "Add notes (XXL)",
        "Make it MultiPlay (play once)",
        "Make it MultiPlay (no repeat)",
        "Make it MultiPlay (repeat forever)",
        "Pattern length * 2",
        "Pattern length * 3",
        "Pattern length * 4",
        "Randomize note length: 1 to 2 steps",
        "Randomize note length: 1 to 4 steps",
        "Randomize note length: 2 to 4 steps",
        "Randomize note length: 2 to 6 steps",
        "Randomize note length: 4 to 6 steps",
        "Randomize note length: 4 to 8 steps",
        "Randomize note length: 4 to 10 steps",
        "Randomize notes (S)",
        "Randomize notes (M)",
        "Randomize notes (L)",
        "Randomize notes (XL)",
        "Randomize notes (XXL)",
        "Randomize velocity (S)",
        "Randomize velocity (M)",
        "Randomize velocity (L)",
        "Randomize velocity (XL)",
        "Remove note stops",
        "Remove step effects",
        "Remove velocity changes",
        "Remove notes (S)",
        "Remove notes (M)",
        "Remove notes (L)",
        "Remove notes (XL)",
        "Remove notes (XXL)",
    };
    return names;
}

bool ZantiphonEffects::isMultiPlayEffect(const juce::String& name)
{
    return name == "Make it MultiPlay (play once)" || name == "Make it MultiPlay (no repeat)" ||
           name == "Make it MultiPlay (repeat forever)";
}

juce::StringArray ZantiphonEffects::getFxList(const juce::String& listName)
{
    // Trace for "fx": Nothing, separator, the pick-one choice, separator, the 32 non-MultiPlay
    // effects, separator, then those same 32 again with the "Non-chords: " prefix.
    juce::StringArray list{nothing, separator};
    const bool pageWide = listName == "fx";
    if (pageWide)
        list.addArray(juce::StringArray{pickOnlyOneMelodyRow, separator});

    if (listName == "chords")
    {
        list.addArray(getEffectNames());
        return list;
    }
    // Any list name other than "chords", "nonchords" and "fx" stops here, with only Nothing and
    // the separator.
    if (listName != "nonchords" && !pageWide)
        return list;

    juce::StringArray nonChordEffects;
    for (const auto& name : getEffectNames())
        if (!isMultiPlayEffect(name))
            nonChordEffects.add(name);
    list.addArray(nonChordEffects);

    if (pageWide)
    {
        list.add(separator);
        for (const auto& name : nonChordEffects)
            list.add(nonChordsPrefix + name);
    }
    return list;
}

void ZantiphonEffects::apply(const juce::String& effectText, const juce::String& rowLabel,
                             PatternTransformer& transformer)
{
    if (transformer.getPattern() == nullptr)
        return;
    // The prefixed variant is refused only in the row labelled exactly "Chords"; every other row
    // applies it like the plain effect.
    if (effectText.startsWith(nonChordsPrefix) && rowLabel == chordsLabel)
        return;
    // replace removes every occurrence of the prefix, not just a leading one.
    const auto name = effectText.replace(nonChordsPrefix, "");

    // Order matters here. Table effects are checked first, then the two note-counting families by
    // prefix. Everything left goes to applyDirectEdit, which ignores names it does not know.
    if (applyTableEffect(name, transformer))
        return;
    if (name.startsWith(addNotesPrefix))
        addNotes(name, transformer);
    else if (name.startsWith(removeNotesPrefix))
        removeNotes(name, transformer);
    else
        applyDirectEdit(name, transformer);
}

bool ZantiphonEffects::applyTableEffect(const juce::String& name, PatternTransformer& transformer)
{
    for (const auto& effect : velocityEffects)
        if (name == effect.name)
        {
            transformer.randomizeVelocity(effect.amount, effect.amount);
            return true;
        }
    // Any name with this prefix counts as handled, even one that matches no table entry, so it
    // never reaches the later branches.
    if (name.startsWith(noteLengthPrefix))
    {
        for (const auto& effect : noteLengthEffects)
            if (name == effect.name)
                transformer.randomizeNoteLength(0.0, effect.minSteps, effect.maxSteps);
        return true;
    }
    for (const auto& effect : lengthEffects)
        if (name == effect.name)
        {
            transformer.multiplyLength(effect.factor);
            return true;
        }
    for (const auto& effect : noteChangeEffects)
        if (name == effect.name)
        {
            transformer.changeSomeNotes(0.0, effect.fraction, effect.largestMove, effect.upwardsOnly);
            return true;
        }
    return false;
}

void ZantiphonEffects::addNotes(const juce::String& name, PatternTransformer& transformer)
{
    auto& pattern = *transformer.getPattern();
    // The first pass only finds out whether a note already sits on an odd position. If one does,
    // odd free steps count as free in the second pass too.
    bool oddNotes = false;
    forEachStep(pattern,
                [&](StepData& step, int position) { oddNotes = oddNotes || (step.isNote && position % 2 == 1); });

    int freeSteps = 0;
    bool anyNote = false;
    int lowestNote = 0, highestNote = 0;
    // These starting values survive only when the pattern has no notes: notes 0..0 and velocities
    // 0.01..1.0. The first note found overwrites both ranges.
    double lowestVelocity = 0.01, highestVelocity = 1.0;
    forEachStep(pattern,
                [&](StepData& step, int position)
                {
                    // An empty step is free when it sits at an even position or when odd notes
                    // exist. For example, in a length-8 pattern with notes only at 0 and 4 and
                    // every other visited step empty, only steps 2 and 6 are free, giving
                    // freeSteps = 2.
                    if (step.isEmpty && (oddNotes || position % 2 == 0))
                        ++freeSteps;
                    if (!step.isNote)
                        return;
                    if (!anyNote)
                    {
                        lowestNote = highestNote = step.noteValue;
                        lowestVelocity = highestVelocity = step.velocity;
                        anyNote = true;
                        return;
                    }
                    lowestNote = std::min(lowestNote, step.noteValue);
                    highestNote = std::max(highestNote, step.noteValue);
                    lowestVelocity = std::min(lowestVelocity, step.velocity);
                    highestVelocity = std::max(highestVelocity, step.velocity);
                });
    // When no step is free, nothing is added, not even the single note of (S).
    if (freeSteps == 0)
        return;

    for (const auto& effect : addNotesEffects)
    {
        if (name != effect.name)
            continue;
        const int count = std::max(1, (int) (effect.shareOfFree * freeSteps));
        // For (XL) and (XXL), evenOnly is always false. For the other sizes it is true only when
        // no note sits on an odd position.
        const bool evenOnly = effect.evenFlagAsFound && !oddNotes;
        transformer.addSomeNotes(0.0, count, lowestNote, highestNote, evenOnly, lowestVelocity, highestVelocity);
        return;
    }
}

void ZantiphonEffects::removeNotes(const juce::String& name, PatternTransformer& transformer)
{
    // Counts the notes and records whether any stop exists. A pattern without notes is left
    // untouched, and the stop flag is passed on to removeSomeNotes.
    int notes = 0;
    bool hasStop = false;
    forEachStep(*transformer.getPattern(),
                [&](StepData& step, int)
                {
                    notes += step.isNote ? 1 : 0;
                    hasStop = hasStop || step.isStop;
                });
    if (notes == 0)
        return;

    for (const auto& effect : removeNotesEffects)
        if (name == effect.name)
        {
            transformer.removeSomeNotes(0.0, effect.fraction, hasStop);
            return;
        }
}

void ZantiphonEffects::applyDirectEdit(const juce::String& name, PatternTransformer& transformer)
{
    auto& pattern = *transformer.getPattern();
    // Each edit touches only the steps that forEachStep visits. Stops become empty steps, extra
    // data is cleared, and every note's velocity is set to 1.0.
    if (name == removeNoteStops)
        forEachStep(pattern,
                    [](StepData& step, int)
                    {
                        if (step.isStop)
                            step.setEmpty();
                    });
    else if (name == removeStepEffects)
        forEachStep(pattern,
                    [](StepData& step, int)
                    {
                        if (step.hasExtraData())
                            step.clearExtraData();
                    });
    else if (name == removeVelocityChanges)
        forEachStep(pattern,
                    [](StepData& step, int)
                    {
                        if (step.isNote)
                            step.setVelocityD(1.0);
                    });
}
