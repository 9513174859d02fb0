/*
 * Shapes the note values or velocities of a range of the target pattern along a curve. run reads
 * the range, the points (from the items, or from one text drawn out of a named pattern collection)
 * and the mode items, then evaluates the curve at each note step's place in the range. Drawing
 * from a collection advances the page random generator that the rest of the script also uses.
 */
#include "generator/PageScriptCurves.h"

#include "core/PatternModel.h"
#include "core/StepData.h"
#include "generator/PageScriptActions.h"
#include "generator/PageScriptState.h"
#include "generator/PageScriptValues.h"

#include <cmath>

namespace
{
    std::vector<double> numbersFrom(const juce::StringArray& items, int firstIndex)
    {
        std::vector<double> numbers;
        for (int i = firstIndex; i < items.size(); ++i)
            numbers.push_back(PageScriptValues::readNumber(items[i]));
        return numbers;
    }

    /** Draws one text of the named collection with the page random generator and reads it as
        points. Nothing is drawn when the collection is missing or empty. */
    std::vector<double> pointsFromCollection(PageScriptState& state, const juce::String& name)
    {
        const auto& find = state.environment.patternCollection;
        const auto texts = find ? find(name.trim()) : juce::StringArray();
        if (texts.isEmpty())
            return {};
        // A negative index is read as an empty text, which gives no points.
        const int index = PageScriptValues::pickIndex(state.pageRandom.nextInt(), texts.size());
        const auto text = index >= 0 ? texts[index] : juce::String();
        return numbersFrom(PageScriptValues::splitItems(text), 0);
    }
}

double PageScriptCurves::evaluate(const std::vector<double>& points, double x, bool cosine)
{
    jassert(points.size() >= 2);
    const int m = (int) points.size();
    const double width = 1.0 / (m - 1);
    // Example: points {0, 10, 4} at x = 0.75 give width 0.5, segment 1 and t = 0.5, so 7 when
    // linear. The clamp keeps x = 1 on the last segment.
    const int segment = juce::jlimit(0, m - 2, (int) (x / width));
    const double y0 = points[(size_t) segment];
    const double y1 = points[(size_t) std::min(segment + 1, m - 1)];
    const double t = (x - segment * width) / ((segment + 1) * width - segment * width);
    // The cosine weight also runs from 0 to 1 across the segment, but it flattens at both ends.
    const double weight = cosine ? (std::cos((1.0 - t) * curvePi) + 1.0) * 0.5 : t;
    return y0 + (y1 - y0) * weight;
}

void PageScriptCurves::run(PageScriptState& state, PatternModel& pattern, Kind kind, const juce::StringArray& items)
{
    if (items.size() < minItems)
        return;

    // Items 0 and 1 are the range and item 2 is the pitch range or the low velocity. Pitch has its
    // interpolation at 3 and its points from 4. Velocity has its high at 3, multiply at 4,
    // interpolation at 5 and points from 6.
    const bool isPitch = kind == Kind::pitch || kind == Kind::pitchFromCollection;
    const int interpolationIndex = isPitch ? 3 : 5;
    const int pointsIndex = isPitch ? 4 : 6;

    std::vector<double> points;
    if (kind == Kind::pitch || kind == Kind::velocity)
        points = numbersFrom(items, pointsIndex);
    else if (pointsIndex < items.size())
        points = pointsFromCollection(state, items[pointsIndex]);
    if (points.size() < 2)
        return;

    const auto range =
        PageScriptActions::rangeOf(pattern, juce::jlimit(0.0, 1.0, PageScriptValues::numberItem(items, 0)),
                                   juce::jlimit(0.0, 1.0, PageScriptValues::numberItem(items, 1)));
    if (range.isEmpty())
        return;

    // Only the value 1 picks the cosine weight.
    const bool cosine = PageScriptValues::integerItem(items, interpolationIndex) == 1;
    const double pitchRange = PageScriptValues::integerItem(items, 2);
    const double low = PageScriptValues::numberItem(items, 2);
    const double high = PageScriptValues::numberItem(items, 3);
    const bool multiply = PageScriptValues::integerItem(items, 4) != 0;

    const int span = range.last - range.first;
    for (int j = 0; j <= span; ++j)
    {
        auto* step = PageScriptActions::stepAt(pattern, range.first + j);
        if (step == nullptr || !step->isNote)
            continue;

        // A range of one step has no place within it; it takes the curve's first point.
        const double x = span == 0 ? 0.0 : (double) j / span;
        const double y = evaluate(points, x, cosine);

        if (isPitch)
        {
            // Bounded before the conversion; the step bounds the note value further.
            const double rise = juce::jlimit(-2.0 * StepData::maxNoteValue, 2.0 * StepData::maxNoteValue,
                                             y * pitchScale * (pitchRange + 1.0));
            // The rise is truncated toward zero: with pitch range 12, y = 1 gives 12.987, a rise
            // of 12.
            const auto value = (juce::int64) step->noteValue + (juce::int64) rise;
            step->setNoteValue(
                (int) juce::jlimit((juce::int64) -StepData::maxNoteValue, (juce::int64) StepData::maxNoteValue, value));
        }
        else
        {
            // Example: low 0.2, high 0.8 and y = 0.5 give 0.5; with multiply and a step velocity
            // of 0.6, the result is 0.3.
            double velocity = y * (high - low) + low;
            if (multiply)
                velocity *= step->velocity;
            step->setVelocityD(juce::jlimit(0.0, 1.0, velocity));
        }
    }
}
