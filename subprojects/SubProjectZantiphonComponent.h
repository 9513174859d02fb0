#pragma once

#include "subprojects/SubProjectViewComponent.h"
#include "subprojects/SubProjectZantiphon.h"

/** The chord-transforming sub-project's view: the parameter controls and the page header bar
    (placed by the sub-project), the "Generate new variation" button (enabled by the sub-project's
    randomize conditions) and a progress bar that shows while a page is generated. A change the
    sub-project's change check reports regenerates the page with its seed; the button draws a new
    seed first. Message thread only.
*/
class SubProjectZantiphonComponent : public SubProjectViewComponent<SubProjectZantiphon>
{
public:
    explicit SubProjectZantiphonComponent(SubProjectZantiphon& owner);

    void paint(juce::Graphics& g) override;
    void resized() override;
    /** Regenerates on a report of changed parameters; after every message the chords Repeat
        button follows the chords effects. */
    void actionListenerCallback(const juce::String& message) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(SubProjectZantiphonComponent)
};
