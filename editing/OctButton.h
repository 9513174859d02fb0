#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class StepData;

/** The octave button of a step view: a left press raises the step's octave shift through 0, 1, 2
    and back to 0, a right press lowers it through 0, -1, -2 and back to 0. It acts on mouse-down
    and has no click handler. Message thread only.
*/
class OctButton : public juce::TextButton
{
public:
    explicit OctButton(const juce::String& text) : juce::TextButton(text) {}

    /** The octave shift after a press on a step with shift `shift`: right button (o - 1, where -2
        gives 0) or any other button ((o + 1) remainder 3, keeping the sign of o + 1). */
    static int nextOctaveShift(int shift, bool rightButton);

    void mouseDown(const juce::MouseEvent& e) override;

    /** The step whose octave shift the button changes; null before the first step. Not owned. */
    StepData* stepData = nullptr;
};
