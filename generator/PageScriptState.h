#pragma once

#include "generator/PageScriptEnvironment.h"

#include <juce_core/juce_core.h>

#include <array>

class PageModel;
class PatternModel;
class ModelContext;

/** The state of one run of a page action script: the page being reshaped, the page random
    generator, the name seed, the six pattern slots, the action target and the repeat flag.
    Lives for one run, on the thread that runs the script.
*/
class PageScriptState
{
public:
    /** Pattern slots of "copyPatternToSlot" and "pastePatternFromSlot". */
    static constexpr int numberOfSlots = 6;
    /** What a slot holds before anything was copied into it. */
    static constexpr const char* emptySlotText = "0|-|-|-";

    /** The pattern the actions work on and the seed of their random draws. */
    struct Target
    {
        PatternModel* pattern = nullptr;
        int seed = 0;
    };

    /** Seeds the page random generator and the name seed from the patch name and page index. */
    PageScriptState(PageModel& page, const PageScriptEnvironment& environment);

    /** The text that the name seed is drawn from: the patch name and the decimal page index. */
    juce::String nameSeedText() const;

    /** The pattern of the action target, or null when the run has no target. */
    PatternModel* targetPattern() const noexcept { return hasTarget ? target.pattern : nullptr; }

    PageModel& page;
    ModelContext* const model;
    const PageScriptEnvironment& environment;

    juce::Random pageRandom;
    int nameSeed = 0;
    std::array<juce::String, numberOfSlots> slots;
    bool hasTarget = false;
    Target target;
    /** Stays true while nothing made the page depend on the chord progression. */
    bool repeatable = true;
};
