#pragma once

#include "editing/StepComponent.h"

#include <juce_gui_basics/juce_gui_basics.h>

class PatternModel;

/** A window of sixteen step views onto one pattern, paged by "<" and ">" in pages of sixteen
    steps from the pattern's display step offset; also the drag-and-drop container in which steps
    and step options are moved between the views.

    It does not listen to the pattern: its owner (a pattern row or the pattern editor) sets
    `patternModel`, calls `createStepDataIfPossibleAndNeeded` once and answers the pattern's
    "displayStepOffsetChange" with `pageHasChanged`. Message thread only.
*/
class StepSequencerComponent : public juce::Component, public juce::DragAndDropContainer
{
public:
    /** Number of step views. */
    static constexpr int numberOfViews = 16;
    /** Width of the paging buttons. */
    static constexpr int pagingButtonWidth = 25;
    /** Colour of the paging buttons. */
    static constexpr juce::uint32 pagingButtonColour = 0xff2d2d2d;
    static constexpr juce::uint32 backgroundColour = 0xff313131;
    static constexpr juce::uint32 outlineColour = 0xff1c1c1c;
    static constexpr float cornerSize = 3.5f;
    static constexpr float outlineThickness = 1.4f;

    /** `pattern` may be null; the step views are made once a pattern is set. */
    explicit StepSequencerComponent(PatternModel* pattern);
    ~StepSequencerComponent() override;

    /** Makes the sixteen step views for steps 0 to 15 (growing the step array to sixteen steps)
        once a pattern is set; nothing when they exist. */
    void createStepDataIfPossibleAndNeeded();
    /** Re-binds the views to the steps from the pattern's display step offset on, growing the
        step array as needed (the length stays). */
    void pageHasChanged();
    /** Shows the paging buttons that lead somewhere and the views of steps within the length.
        Nothing without a pattern or in variant "2". */
    void setDisplayFromModel();
    /** Shows or hides the strum slider of all views. */
    void setShowStrum(bool show);
    /** Ends a drag of a step or of step options that runs in this container, dropping it
        nowhere (as Escape does): the view it runs in ends. */
    void cancelDrags();

    /** Hides the step option panel. */
    void mouseDown(const juce::MouseEvent& e) override;
    void paint(juce::Graphics& g) override;
    void resized() override;

    /** The pattern shown; may be null. Not owned; set by the owner. */
    PatternModel* patternModel;
    /** Empty until a pattern is set, then exactly sixteen views. */
    juce::OwnedArray<StepComponent> stepComponents;
    juce::TextButton previousButton{"<"};
    juce::TextButton nextButton{">"};

private:
    void moveOffsetBy(int steps);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(StepSequencerComponent)
};
