/*
 * Shows one pattern step and keeps it matched to its StepData: each control writes straight into
 * the step, and the step's messages call back into `setDisplayFromModel` or `displayStepLabel`.
 * The plug-in model is found through the pattern, so the step option panel and the engine's
 * held-note state are reached only when the pattern's model is a PluginModel. Clicking the option
 * button re-points the model's single option panel at this step and places it under the view,
 * inside the window.
 */
#include "editing/StepComponent.h"

#include "app/PluginModel.h"
#include "core/BuildFlavour.h"
#include "core/PatternModel.h"
#include "core/StepData.h"
#include "editing/PatternExtraDataComponent.h"

namespace
{
    PluginModel* pluginModelOf(PatternModel* pattern)
    {
        // Null for a null pattern, or when the pattern's model is not a PluginModel.
        return pattern != nullptr ? dynamic_cast<PluginModel*>(pattern->getModel()) : nullptr;
    }

    // Whole-number vertical bar with no text box, coloured like the other step sliders.
    void setUpBarSlider(juce::Slider& slider, double low, double high)
    {
        slider.setRange(low, high, 1.0);
        slider.setTextBoxStyle(juce::Slider::NoTextBox, false, 0, 0);
        slider.setSliderStyle(juce::Slider::LinearBarVertical);
        slider.setColour(juce::Slider::trackColourId, juce::Colour(StepComponent::sliderTrackColour));
    }
}

StepComponent::StepComponent(StepData* step, PatternModel* pattern)
    : stepData(step), mainButton("-", pluginModelOf(pattern)), extraDataButton(pluginModelOf(pattern)),
      patternModel(pattern)
{
    // The octave button is bound to the step here; the main and option buttons get their step in
    // `setDisplayFromModel`.
    octButton.stepData = step;

    plusButton.onClick = [this]
    {
        if (stepData != nullptr)
            stepData->setNoteValue(stepData->noteValue + 1);
    };
    minusButton.onClick = [this]
    {
        if (stepData != nullptr)
            stepData->setNoteValue(stepData->noteValue - 1);
    };
    mainButton.onClick = [this] { cycleStepType(); };
    extraDataButton.onClick = [this] { clickExtraDataButton(); };
    addAndMakeVisible(plusButton);
    addAndMakeVisible(minusButton);
    addAndMakeVisible(mainButton);
    addAndMakeVisible(extraDataButton);
    addAndMakeVisible(octButton);

    stepLabel.setJustificationType(juce::Justification::centred);
    stepLabel.setFont(stepLabel.getFont().withHeight(stepLabel.getFont().getHeight() * labelFontScale));
    addAndMakeVisible(stepLabel);

    setUpBarSlider(velocitySlider, 0.0, maxVelocityPercent);
    velocitySlider.onValueChange = [this]
    {
        if (stepData == nullptr)
            return;
        // Percent becomes a fraction: 75 on the slider gives 0.75, written only when it differs
        // from the stored velocity.
        const double velocity = (int) velocitySlider.getValue() / (double) maxVelocityPercent;
        if (velocity != stepData->velocity)
            stepData->setVelocityD(velocity);
    };
    addAndMakeVisible(velocitySlider);

    setUpBarSlider(strumSlider, -maxStrumShown, maxStrumShown);
    strumSlider.onValueChange = [this]
    {
        if (stepData != nullptr)
            stepData->setStrum((int) strumSlider.getValue());
    };
    // Alt-double-click returns strum to 0.
    strumSlider.setDoubleClickReturnValue(true, 0.0, juce::ModifierKeys::altModifier);
    addAndMakeVisible(strumSlider);

    // The view listens to its step and shows it at once.
    if (stepData != nullptr)
        stepData->addActionListener(this);
    setDisplayFromModel();
}

StepComponent::~StepComponent()
{
    if (stepData != nullptr)
        stepData->removeActionListener(this);
}

PluginModel* StepComponent::pluginModel() const
{
    return pluginModelOf(patternModel);
}

void StepComponent::cycleStepType()
{
    if (stepData == nullptr)
        return;
    // Cycles empty → note → stop → empty; a step that is none of the three is left as it is.
    if (stepData->isEmpty)
        stepData->setNote();
    else if (stepData->isNote)
        stepData->setStop();
    else if (stepData->isStop)
        stepData->setEmpty();
}

void StepComponent::setMainText(const juce::String& text)
{
    if (mainButton.getButtonText() != text)
        mainButton.setButtonText(text);
}

void StepComponent::setDisplayFromModel()
{
    if (BuildFlavour::productVariant() == "2" || stepData == nullptr)
        return;

    if (stepData->isEmpty)
        setMainText("-");
    else if (stepData->isStop)
        setMainText("#");
    else if (stepData->isNote)
    {
        // Value, octave text and sliders are refreshed only for note steps; the controls of other
        // step types are hidden below.
        setMainText(juce::String(stepData->noteValue));
        const auto octaveText =
            stepData->octaveShift != 0 ? "O" + juce::String(stepData->octaveShift) : juce::String("Oct");
        if (octButton.getButtonText() != octaveText)
            octButton.setButtonText(octaveText);
        velocitySlider.setValue((int) (stepData->velocity * maxVelocityPercent), juce::dontSendNotification);
        strumSlider.setValue(stepData->strum, juce::dontSendNotification);
    }

    extraDataButton.stepData = stepData;
    const auto extraData = stepData->getExtraDataString();
    // Text and step are compared first, so only a real change repaints the option and main
    // buttons.
    if (extraData != extraDataButton.shownExtraData)
    {
        extraDataButton.shownExtraData = extraData;
        extraDataButton.repaint();
    }
    if (mainButton.stepData != stepData)
    {
        mainButton.stepData = stepData;
        mainButton.repaint();
    }

    const bool note = stepData->isNote;
    plusButton.setVisible(note);
    minusButton.setVisible(note);
    octButton.setVisible(note);
    velocitySlider.setVisible(note);
    strumSlider.setVisible(note && showStrum);

    displayStepLabel();
}

void StepComponent::displayStepLabel()
{
    if (stepData == nullptr)
        return;
    const int index = stepData->index;
    stepLabel.setText(juce::String(index + 1), juce::dontSendNotification);
    // The background is cleared on every refresh, so a step that is no longer lit loses its
    // highlight.
    stepLabel.setColour(juce::Label::backgroundColourId, juce::Colours::white.withAlpha((juce::uint8) 0));

    // With 4 steps per beat, index 4 (label "5") is bold; with 3, index 3 (label "4") is.
    bool accented = stepsPerBeat > 0 && index % stepsPerBeat == 0;
    auto* model = pluginModel();
    // The engine's own held notes belong to the audio thread: what it published of them counts.
    if (stepData->activityLight.load() > 0 && model != nullptr && model->pageEngine.holdsInputNotes())
    {
        stepLabel.setColour(juce::Label::backgroundColourId, juce::Colours::white.withAlpha(litLabelAlpha));
        accented = true;
    }
    stepLabel.setAlpha(accented ? 1.0f : offBeatLabelAlpha);
    stepLabel.setFont(stepLabel.getFont().withStyle(accented ? juce::Font::bold : juce::Font::plain));
}

void StepComponent::clickExtraDataButton()
{
    if (stepData == nullptr)
        return;
    auto* model = pluginModel();
    auto* panel = PatternExtraDataComponent::instance(model);
    if (panel == nullptr)
        return;
    // A panel open for another step is hidden and cleared first, so `extraDataOnOpen` is taken
    // from this step only.
    if (panel->isVisible())
    {
        panel->setVisible(false);
        panel->editedStep = nullptr;
        panel->extraDataOnOpen.clear();
    }
    panel->editedStep = stepData;
    panel->extraDataOnOpen = stepData->getExtraDataString();
    panel->setDisplayFromModel();

    const int panelWidth = panel->getWidth();
    // The panel's parent is the full-window container.
    const int windowWidth = panel->getParentWidth();
    const int x = getX();
    int panelX = x;
    // With an 800-wide window and a 484-wide panel, a view at x 400 would overrun (884 > 795), so
    // the panel moves to 311; a view at x 2 puts it at 5.
    if (x + panelWidth > windowWidth - panelMargin)
        panelX = windowWidth - panelMargin - panelWidth;
    else if (x < panelMargin)
        panelX = panelMargin;
    panel->setTopLeftPosition(panelX, getY() + panelOffsetY);
    panel->setVisible(true);
}

void StepComponent::actionListenerCallback(const juce::String& message)
{
    if (message == "activityLight")
    {
        displayStepLabel();
        return;
    }
    // A change to the options only redraws; any other step change hides the panel, whose values
    // may no longer match the step.
    if (message != "extradataChange")
        PatternExtraDataComponent::hideInstance(pluginModel());
    setDisplayFromModel();
}

void StepComponent::mouseDown(const juce::MouseEvent&)
{
    PatternExtraDataComponent::hideInstance(pluginModel());
}

void StepComponent::resized()
{
    const int w = getWidth();
    const int h = getHeight();
    // Left edge that centres the 22-wide "+" and "-" buttons.
    const int c = (w - 22) / 2;
    constexpr int slidersTop = 121;
    stepLabel.setBounds(0, 3, w, 10);
    plusButton.setBounds(c, 20, 22, 18);
    mainButton.setBounds(0, 35, w, 24);
    minusButton.setBounds(c, 55, 22, 18);
    extraDataButton.setBounds(1, 78, w - 2, 17);
    octButton.setBounds(0, 99, w, 19);
    if (showStrum)
    {
        // With strum at width 40, both sliders are 13 wide, velocity at x 6 and strum at x 21;
        // without strum, one 18-wide slider sits at x 11.
        const int f = (int) (0.7 * w);
        const int d = (int) (0.33 * w);
        const int e = (w - f) / 2;
        velocitySlider.setBounds(e, slidersTop, d, h - slidersTop);
        strumSlider.setBounds(e + f - d, slidersTop, d, h - slidersTop);
    }
    else
    {
        const int d = (int) (0.45 * w);
        velocitySlider.setBounds((w - d) / 2, slidersTop, d, h - slidersTop);
    }
}
