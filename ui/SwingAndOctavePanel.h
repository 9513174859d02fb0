#pragma once

#include "ui/LabelComponent.h"
#include "ui/ModificatorPanelContent.h"
#include "ui/RasterSliderLookAndFeel.h"

class GeneratorModel;
class PluginModel;

/** The side panel's "Swing settings and shift" panel: one row with the octave shift, the swing
    amount and the swing grid (eighths or sixteenths) that every patch is rendered with. The
    octave is set at every step of a drag; the swing only when its drag ends, while the caption
    shows the value being dragged. Message thread only.
*/
class SwingAndOctavePanel : public ModificatorPanelContent
{
public:
    static constexpr int heightCalculated = 20;
    static constexpr int minOctave = -2;
    static constexpr int maxOctave = 2;
    static constexpr double minSwing = 0.5;
    static constexpr double maxSwing = 0.8;
    static constexpr double swingStep = 0.01;
    static constexpr int swingGridRadioGroup = 345345;
    static constexpr juce::uint32 accentColour = 0xff45b46a;
    static constexpr const char* swingCaptionText = "Swing";

    explicit SwingAndOctavePanel(PluginModel* pluginModel);
    ~SwingAndOctavePanel() override;

    void paint(juce::Graphics&) override {}
    void resized() override;
    void setWidthForCalculation(int) override {}
    /** Shows the model's swing, octave shift and swing grid without calling back into it. */
    void setDisplayFromModel(const juce::String& message) override;
    int getHeightCalculated() override { return heightCalculated; }

    GeneratorModel* generatorModel;
    RasterSliderLookAndFeel rasterLookAndFeel;
    juce::Slider octaveSlider{juce::Slider::LinearBar, juce::Slider::NoTextBox};
    juce::Slider swingSlider{juce::Slider::LinearBar, juce::Slider::NoTextBox};
    juce::TextButton sixteenButton{"16"};
    juce::TextButton eightButton{"8"};
    LabelComponent octaveCaption{"Octave", true};
    LabelComponent swingCaption{swingCaptionText, true};

private:
    void showSwingCaption(const juce::String& text);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(SwingAndOctavePanel)
};
