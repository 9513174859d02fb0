/*
 * Builds the generator's side column: the bottom-row buttons and gain knob, then optional panels
 * chosen by plug-in variables, stacked above the playback bar. Button clicks and knob turns write
 * straight to the generator model. The model's action messages come back through
 * actionListenerCallback to setDisplayFromModel, which rereads the gain, repaints the bar and
 * forwards the message to each panel's content.
 */
#include "ui/ModificatorComponentsHolder.h"

#include "app/PluginModel.h"
#include "generator/GeneratorModel.h"
#include "ui/SwingAndOctavePanel.h"
#include "ui/TagSearchPanel.h"

namespace
{
    // The knob sweeps clockwise from 1.2 pi to 2.8 pi, 1.6 pi in all, which leaves its gap centred
    // at the bottom.
    constexpr float knobStartAngle = 1.2f * juce::MathConstants<float>::pi;
    constexpr float knobEndAngle = 2.8f * juce::MathConstants<float>::pi;
}

ModificatorComponentsHolder::ModificatorComponentsHolder(PluginModel* model)
    : pluginModel(model), generatorModel(GeneratorModel::of(*model)), playbackDisplay(generatorModel)
{
    editButton.setColour(juce::TextButton::buttonColourId, juce::Colour(editButtonColour));
    editButton.onClick = [this]
    {
        auto& chords = generatorModel->chordProgressionModel;
        // The snapshot is taken before the page switch, so it holds the progression as it was when
        // editing began.
        chords.dataStringBeforeEditing = chords.getChordProgressionDataString();
        generatorModel->setCurrentPageIndex(GeneratorModel::pageReview);
    };
    addAndMakeVisible(editButton);

    loadButton.setColour(juce::TextButton::buttonColourId, juce::Colour(loadButtonColour));
    loadButton.onClick = [this] { generatorModel->setCurrentPageIndex(GeneratorModel::pageChoose); };
    addAndMakeVisible(loadButton);

    exportButton.onClick = [this] { generatorModel->exportAllPatchesToDirectory({}); };
    addAndMakeVisible(exportButton);

    addAndMakeVisible(playbackDisplay);

    gainKnob.setRotaryParameters(knobStartAngle, knobEndAngle, true);
    gainKnob.setRange(0.0, 1.0, 0.01);
    // dontSendNotification keeps this first read from firing onValueChange and writing the same
    // gain back to the model.
    gainKnob.setValue(generatorModel->getOutputGainValue(), juce::dontSendNotification);
    gainKnob.setColour(juce::Slider::rotarySliderFillColourId, juce::Colour(knobFillColour));
    gainKnob.setColour(juce::Slider::rotarySliderOutlineColourId, juce::Colour(knobOutlineColour));
    gainKnob.setColour(juce::Slider::thumbColourId, juce::Colour(knobThumbColour));
    gainKnob.onValueChange = [this] { generatorModel->setOutputGainValue((float) gainKnob.getValue()); };
    addAndMakeVisible(gainKnob);

    gainCaption.setFont(juce::Font(gainCaptionFontHeight));
    gainCaption.setJustificationType(juce::Justification::centredBottom);
    gainCaption.setColour(juce::Label::textColourId, juce::Colours::white.withAlpha(gainCaptionAlpha));
    addAndMakeVisible(gainCaption);

    const int panelWidth = pluginModel->getIntVariable("modificatorPanelWidth");
    // A panel is built only when its variable is exactly 1; the search panel is added first, so it
    // stacks on top.
    if (pluginModel->getIntVariable("showTagSearchField") == 1)
        panels.add(new ModificatorPanel(pluginModel, searchPanelTitle, panelWidth, new TagSearchPanel(pluginModel)));
    if (pluginModel->getIntVariable("showSwingAndOctaveField") == 1)
        panels.add(
            new ModificatorPanel(pluginModel, swingPanelTitle, panelWidth, new SwingAndOctavePanel(pluginModel)));
    for (auto* panel : panels)
        addAndMakeVisible(panel);

    setWantsKeyboardFocus(true);
    // Registered only after every child exists, so the first callback finds the panels in place.
    generatorModel->addActionListener(this);
}

ModificatorComponentsHolder::~ModificatorComponentsHolder()
{
    panels.clear();
    generatorModel->removeActionListener(this);
}

void ModificatorComponentsHolder::resized()
{
    const int w = getWidth();
    const int h = getHeight();
    // The bottom row sits 40 pixels above the bottom edge, with 8-pixel gaps between buttons:
    // export spans 0 to 74, load 82 to 209 and edit 217 to 307.
    const int rowY = h - 40;
    exportButton.setBounds(0, rowY, 74, 30);
    loadButton.setBounds(82, rowY, 127, 30);
    editButton.setBounds(217, rowY, 90, 30);
    gainKnob.setBounds(w - 32, h - 46, 33, 33);
    gainCaption.setBounds(w - 32, h - 14, 33, 11);

    // The panels lay themselves out for the width they are shown at, so a tag row wraps instead of
    // running past the column's edge, and each frame's height follows its content.
    int y = 0;
    for (auto* panel : panels)
    {
        // The width must be set before getFrameHeight, which returns the height computed for the
        // last width given.
        panel->setWidthForCalculation(w);
        const int height = panel->getFrameHeight();
        panel->setBounds(0, y, w, height);
        // Example: frames 60 and 90 pixels high go at y 0 and 65, and the playback bar then goes
        // at 160.
        y += height + panelGap;
    }
    playbackDisplay.setBounds(0, y, w, playbackDisplayHeight);
}

void ModificatorComponentsHolder::actionListenerCallback(const juce::String& message)
{
    setDisplayFromModel(message);
}

void ModificatorComponentsHolder::setDisplayFromModel(const juce::String& message)
{
    JUCE_ASSERT_MESSAGE_THREAD
    gainKnob.setValue(generatorModel->getOutputGainValue(), juce::dontSendNotification);
    playbackDisplay.repaint();
    // A frame may have been built without content, so a null content is skipped.
    for (auto* panel : panels)
        if (panel->content != nullptr)
            panel->content->setDisplayFromModel(message);
}
