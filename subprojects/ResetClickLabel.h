#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class SubProjectParameter;

/** The name label of a sub-project parameter. A press on it resets the parameter on the shown
    page to its default, as a change by the user ("valueChange"). Message thread only. */
class ResetClickLabel : public juce::Label
{
public:
    explicit ResetClickLabel(SubProjectParameter& owner);

    void mouseDown(const juce::MouseEvent& event) override;

private:
    SubProjectParameter& parameter;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(ResetClickLabel)
};
