#pragma once

#include "widgets/OnScreenComboBox.h"

#include <juce_gui_basics/juce_gui_basics.h>

class ScaleModel;

/** Root-note and scale selector bound to a `ScaleModel`: the user's choice goes straight into the
    model, and any change of the model (from elsewhere too) is shown without being sent back.
    Message thread only.
*/
class ScaleChooserComponent : public juce::Component, public juce::ActionListener
{
public:
    /** Display mode that shows the root-note box alone, over the full width. */
    static constexpr int rootNoteOnlyMode = 1;
    /** Width of the root-note box beside the scale box, and the gap between them. */
    static constexpr int rootNoteBoxWidth = 60;
    static constexpr int boxGap = 5;

    /** Binds the boxes to `model` (not owned; must outlive the chooser). */
    ScaleChooserComponent(ScaleModel* model, int displayMode);
    ~ScaleChooserComponent() override;

    /** Binds the boxes to `model` (not owned, not null) instead: the listener moves from the old
        model to the new one and the new model's root note and scale are shown without being sent
        back. Nothing happens for the model already bound. */
    void setScaleModel(ScaleModel* model);
    ScaleModel* getScaleModel() const noexcept { return scaleModel; }

    void paint(juce::Graphics&) override {}
    void resized() override;
    /** Any message of the model: show its root note and scale. */
    void actionListenerCallback(const juce::String& message) override;

    /** Shows the model's root note and scale in the boxes without sending anything back. */
    void showModel();

    /** The scale names the menu leaves out, and those that start a new group. */
    static bool isOfferedScale(const juce::String& name);
    static bool startsScaleGroup(const juce::String& name);

    OnScreenComboBox rootNoteBox;
    OnScreenComboBox scaleBox;

private:
    ScaleModel* scaleModel;
    int rootNoteIdOffset = 1;
    int scaleIdOffset = 1;
    int displayMode;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(ScaleChooserComponent)
};
