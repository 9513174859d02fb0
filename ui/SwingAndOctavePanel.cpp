/*
 * Builds a one-row panel whose octave slider writes the generator model at each value change,
 * whose swing slider writes it only when a drag ends, and whose two radio buttons pick the swing
 * grid. setDisplayFromModel pushes the model's values back without notifications, so showing them
 * never writes the model.
 */
#include "ui/SwingAndOctavePanel.h"

#include "app/PluginModel.h"
#include "generator/GeneratorModel.h"

// The plug-in model is dereferenced here, so it must not be null.
SwingAndOctavePanel::SwingAndOctavePanel(PluginModel* pluginModel) : generatorModel(GeneratorModel::of(*pluginModel))
{
    addAndMakeVisible(octaveCaption);
    addAndMakeVisible(swingCaption);

    for (auto* button : {&eightButton, &sixteenButton})
    {
        button->setRadioGroupId(swingGridRadioGroup);
        button->setClickingTogglesState(true);
        button->setColour(juce::TextButton::buttonOnColourId, juce::Colour(accentColour));
        addAndMakeVisible(*button);
    }
    eightButton.setConnectedEdges(juce::Button::ConnectedOnRight);
    sixteenButton.setConnectedEdges(juce::Button::ConnectedOnLeft);
    // The 16 button stands for the default swing type, which matches the check in
    // setDisplayFromModel.
    eightButton.onClick = [this] { generatorModel->setSwingType(GeneratorModel::eighthSwingType); };
    sixteenButton.onClick = [this] { generatorModel->setSwingType(GeneratorModel::defaultSwingType); };

    swingSlider.setRange(minSwing, maxSwing, swingStep);
    swingSlider.setColour(juce::Slider::trackColourId, juce::Colour(accentColour));
    // While dragging, the caption shows the value (e.g. "0.62") instead of "Swing". The model is
    // not written until onDragEnd.
    swingSlider.onDragStart = [this] { showSwingCaption(juce::String(swingSlider.getValue())); };
    swingSlider.onValueChange = [this] { showSwingCaption(juce::String(swingSlider.getValue())); };
    swingSlider.onDragEnd = [this]
    {
        generatorModel->setSwing(swingSlider.getValue());
        showSwingCaption(swingCaptionText);
    };
    addAndMakeVisible(swingSlider);

    addAndMakeVisible(octaveSlider);
    octaveSlider.setRange(minOctave, maxOctave, 1.0);
    octaveSlider.onValueChange = [this] { generatorModel->setOctaveShift((int) octaveSlider.getValue()); };
    octaveSlider.setLookAndFeel(&rasterLookAndFeel);
    octaveSlider.setColour(juce::Slider::trackColourId, juce::Colour(accentColour));
}

SwingAndOctavePanel::~SwingAndOctavePanel()
{
    octaveSlider.setLookAndFeel(nullptr);
}

void SwingAndOctavePanel::showSwingCaption(const juce::String& text)
{
    swingCaption.labelText = text;
    swingCaption.repaint();
}

void SwingAndOctavePanel::resized()
{
    constexpr int controlHeight = 13;
    // (20 - 13) / 2 + 1 gives y = 4. The 8 and 16 buttons sit edge to edge at x 242 and 258.
    constexpr int y = (heightCalculated - controlHeight) / 2 + 1;
    octaveCaption.setBounds(0, y, 49, 12);
    octaveSlider.setBounds(54, y, 57, controlHeight);
    swingCaption.setBounds(126, y, 42, 12);
    swingSlider.setBounds(173, y, 66, controlHeight);
    eightButton.setBounds(242, y, 16, controlHeight);
    sixteenButton.setBounds(258, y, 16, controlHeight);
}

void SwingAndOctavePanel::setDisplayFromModel(const juce::String&)
{
    swingSlider.setValue(generatorModel->swing, juce::dontSendNotification);
    octaveSlider.setValue(generatorModel->octaveShift, juce::dontSendNotification);
    // Turning one radio-group button on turns the other off, so only the chosen one needs setting.
    if (generatorModel->swingType == GeneratorModel::defaultSwingType)
        sixteenButton.setToggleState(true, juce::dontSendNotification);
    else
        eightButton.setToggleState(true, juce::dontSendNotification);
}
