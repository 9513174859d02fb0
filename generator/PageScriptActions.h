#pragma once

#include <juce_core/juce_core.h>

class PageScriptState;
class PatternModel;
class StepData;

/** The actions of page action scripts: each reshapes the run's target pattern (repeats,
    stretches, clears, thins out, re-pitches and re-times its steps) from one action line's value.

    Script values are data: every action bounds its arguments so that it never indexes outside
    the pattern, never divides by zero and never loops without bound, and every random draw
    starts from the target's seed so that a run is repeatable.

    Runs on the thread that runs the script.
*/
class PageScriptActions
{
public:
    /** Most steps a pattern has; lengths and factors beyond it are read as it. */
    static constexpr int maxPatternLength = 512;
    /** "shiftOctave" keeps the pattern's octave shift within +/- this value. */
    static constexpr int maxShiftedOctave = 4;
    /** The highest pattern slot. */
    static constexpr int maxSlot = 5;
    /** The counter value of "setMaximumNoteLength" that stands for "no note sounds". */
    static constexpr int silentCount = -10000;

    /** Runs the action `name` with its value on the state's target pattern. Returns false when
        no action has that name (nothing happens then). Wrong item counts and unknown choices do
        nothing. The state must have a target. */
    static bool run(PageScriptState& state, const juce::String& name, const juce::String& value);

    /** The walk over a pattern range given as fractions: the positions `first` to `last` of the
        pattern, both included, from trunc(from x (length - 1)) to trunc(to x (length - 1)).
        Fractions outside 0..1 (or not finite) are read as the nearest end of the pattern. */
    struct Range
    {
        int first = 0;
        int last = -1;
        bool isEmpty() const noexcept { return last < first; }
    };
    static Range rangeOf(const PatternModel& pattern, double from, double to) noexcept;

    /** The pattern's step at `position`, or null when the pattern holds no step there. */
    static StepData* stepAt(PatternModel& pattern, int position);
};
