#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class PatternModel;

/** Holds the place of the pattern row's 16-step sequencer until the step sequencer view is part
    of the product. It has the operations the row calls on the sequencer and shows nothing: the row
    area stays empty. Message thread only.
*/
class StepSequencerSlot : public juce::Component
{
public:
    explicit StepSequencerSlot(PatternModel* pattern) : patternModel(pattern)
    {
        setName("stepSequencer (placeholder)");
        setInterceptsMouseClicks(false, false);
    }

    void createStepDataIfPossibleAndNeeded() {}
    void pageHasChanged() {}
    void setDisplayFromModel() {}
    void setShowStrum(bool show) { showStrum = show; }

    /** The pattern shown; the row re-points it on a page change. */
    PatternModel* patternModel;
    /** What the row last asked for the strum controls. */
    bool showStrum = false;
};
