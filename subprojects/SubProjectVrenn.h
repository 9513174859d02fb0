#pragma once

#include "subprojects/SubProject.h"
#include "subprojects/SubProjectParameterDouble.h"
#include "subprojects/SubProjectParameterInt.h"
#include "subprojects/SubProjectParameterString.h"

#include <memory>

class PatternModel;
class SubProjectVrennComponent;

/** The rhythm sub-project: from eight per-page parameters it fills all 30 patterns of the model's
    current page with random, evenly spread step rhythms, one per pattern, and sets the page up so
    that every input note starts one of them (trigger type 0). Every `generate` draws new rhythms
    (the page seed is not used). Its view is `SubProjectVrennComponent`. Message thread only.
*/
class SubProjectVrenn : public SubProject
{
public:
    /** The rhythm lengths the parameters offer, and the note durations in steps. */
    static constexpr int minRhythmLength = 3;
    static constexpr int maxRhythmLength = 16;
    static constexpr int minNoteDuration = 1;
    static constexpr int maxNoteDuration = 16;
    static constexpr double maxThinOutFactor = 0.5;
    /** Deterministic factors of the page for the two input mappings. */
    static constexpr int sameOutputDeterministicFactor = 1234;
    static constexpr int randomOutputDeterministicFactor = -1;
    /** The editor size this product wants. */
    static constexpr int viewWidth = 900;
    static constexpr int viewHeight = 465;
    /** Gap and height of each name label under its control. */
    static constexpr int labelGap = 5;
    static constexpr int labelHeightPx = 15;

    explicit SubProjectVrenn(PluginModel* model);
    ~SubProjectVrenn() override;

    juce::String getProjectName() const override { return "vrenn"; }
    void generate() override;

    /** Ticks per step of a note type ("1/8", "1/8 T", "1/16", "1/16 T", "1/32", "1/32 T"; 24 for
        any other text) and whether it is a triplet type (its text ends with "T"). */
    static int ticksPerStep(const juce::String& noteType);
    static bool isTriplet(const juce::String& noteType);

    /** The rhythm length for candidate length `candidate` under the length option. */
    static int applyLengthOption(const juce::String& lengthType, int candidate, int maxLength, bool triplet);

    /** The evenly spread rhythm of `hits` hits over `length` steps, rotated to start on its first
        hit, as a pattern string ("0" a hit, "-" a rest, joined by "|"). */
    static juce::String evenRhythm(int length, int hits);

    /** Moves every step of the pattern `steps` steps to the right, round its length. */
    static void shiftPattern(PatternModel& pattern, int steps);

    /** True from the start to the end of `generate`; the view's progress display reads it. */
    bool generating = false;

    SubProjectParameterDouble velocity;
    SubProjectParameterInt maxLength;
    SubProjectParameterDouble offBeatProbability;
    SubProjectParameterString lengthType;
    SubProjectParameterInt noteDuration;
    SubProjectParameterString deterministic;
    SubProjectParameterString noteLength;
    SubProjectParameterDouble dropOutFactor;

    /** The view (owned); shown by the main screen. */
    std::unique_ptr<SubProjectVrennComponent> view;

private:
    /** Writes one pattern slot's rhythm and its shaping. */
    void generatePattern(PatternModel& pattern, int slot, juce::Random& random);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(SubProjectVrenn)
};
