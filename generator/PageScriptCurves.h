#pragma once

#include <juce_core/juce_core.h>

#include <vector>

class PageScriptState;
class PatternModel;

/** The curve actions of page action scripts: they shape the note values or the velocities of a
    range of the target pattern along a curve through equally spaced points, given in the action
    or drawn from one of the generator's pattern collections. Runs on the thread that runs the
    script.
*/
class PageScriptCurves
{
public:
    enum class Kind
    {
        pitch,
        pitchFromCollection,
        velocity,
        velocityFromCollection
    };

    /** Every curve action needs at least this many items. */
    static constexpr int minItems = 5;
    /** The cosine weight uses this value of pi (stored scripts were tuned with it). */
    static constexpr double curvePi = 3.14159;
    /** Pitch curves scale by slightly less than the range, so that y = 1 gives the range. */
    static constexpr double pitchScale = 0.999;

    /** Runs one curve action over `pattern` with the action's items. Nothing happens with fewer
        than `minItems` items, fewer than 2 points, a collection that is missing or empty, or a
        range whose first position lies after its last. */
    static void run(PageScriptState& state, PatternModel& pattern, Kind kind, const juce::StringArray& items);

    /** The curve's value at `x` (0..1) through the points (at least 2), linear or, with
        `cosine`, with the cosine weight. */
    static double evaluate(const std::vector<double>& points, double x, bool cosine);
};
