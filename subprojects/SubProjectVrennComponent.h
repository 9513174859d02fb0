#pragma once

#include "subprojects/SubProjectViewComponent.h"
#include "subprojects/SubProjectVrenn.h"

/** The rhythm sub-project's view: the parameter controls and the page header bar (placed by the
    sub-project), a "Generate" button and a progress bar that shows while a page is generated.
    Every change the sub-project's change check reports regenerates the page, as the button does.
    Message thread only. */
class SubProjectVrennComponent : public SubProjectViewComponent<SubProjectVrenn>
{
public:
    explicit SubProjectVrennComponent(SubProjectVrenn& owner);

    void paint(juce::Graphics& g) override;
    void resized() override;
    /** Regenerates the page when the change check reports changed parameters. */
    void actionListenerCallback(const juce::String& message) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(SubProjectVrennComponent)
};
