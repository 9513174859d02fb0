#pragma once

#include "editing/ExtraDataButton.h"
#include "editing/MainButton.h"
#include "editing/OctButton.h"

#include <juce_gui_basics/juce_gui_basics.h>

class PatternModel;
class PluginModel;
class StepData;

/** The view of one step of a pattern, one of the sixteen of a step sequencer: the step number,
    the main button (step type or note value), "+" and "-" for the note value, the option button
    (the step options as bars; opens the step option panel), the octave button and the velocity
    and strum sliders. Every change goes straight into the step, whose messages make the views
    redraw. The step sequencer re-binds a view to other steps as it pages. Message thread only.
*/
class StepComponent : public juce::Component, public juce::ActionListener
{
public:
    /** Velocity slider range: percent. */
    static constexpr int maxVelocityPercent = 100;
    /** Strum slider range: -maxStrumShown..maxStrumShown. */
    static constexpr int maxStrumShown = 10;
    /** Colour of the slider tracks. */
    static constexpr juce::uint32 sliderTrackColour = 0xff5c87c5;
    /** The step option panel opens this far below the view's top. */
    static constexpr int panelOffsetY = 218;
    /** The panel keeps this far inside the full-window container's edges. */
    static constexpr int panelMargin = 5;
    /** Step-number font height as a share of the label's default. */
    static constexpr float labelFontScale = 0.8f;
    /** Label opacity of steps that start no beat and are not lit. */
    static constexpr float offBeatLabelAlpha = 0.7f;
    /** Label background of a lit step: white at this alpha. */
    static constexpr juce::uint8 litLabelAlpha = 0x17;

    /** `step` and `pattern` may be null (a view without a step shows nothing); the plug-in model
        is the pattern's. Registers as a listener of the step. */
    StepComponent(StepData* step, PatternModel* pattern);
    ~StepComponent() override;

    /** Shows the step: type or note value, octave, velocity, strum, options and the controls of
        a note step. Nothing without a step or in variant "2". */
    void setDisplayFromModel();
    /** Shows the step number, bold at a beat start or while the step is lit. */
    void displayStepLabel();
    /** Opens the step option panel for the step, placed under the view and inside the window;
        a panel open for another step is closed as by its "OK" first. */
    void clickExtraDataButton();

    /** "activityLight" refreshes the number, "extradataChange" the view, every other step message
        hides the step option panel and refreshes the view. */
    void actionListenerCallback(const juce::String& message) override;
    /** Hides the step option panel. */
    void mouseDown(const juce::MouseEvent& e) override;
    void paint(juce::Graphics&) override {}
    void resized() override;

    /** The step shown; null without one. Not owned; the view listens to it. */
    StepData* stepData;
    juce::Label stepLabel;
    MainButton mainButton;
    ExtraDataButton extraDataButton;
    juce::TextButton plusButton{"+"};
    juce::TextButton minusButton{"-"};
    OctButton octButton{"Oct"};
    juce::Slider velocitySlider;
    juce::Slider strumSlider;
    /** 3 for triplet note lengths, else 4: which step numbers start a beat. */
    int stepsPerBeat = 4;
    /** Whether the strum slider is shown beside the velocity slider (full-chord patterns). */
    bool showStrum = false;
    /** The step's pattern; may be null. Not owned. */
    PatternModel* patternModel;

private:
    PluginModel* pluginModel() const;
    void cycleStepType();
    /** Sets the main button's text, repainting only a change. */
    void setMainText(const juce::String& text);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(StepComponent)
};
