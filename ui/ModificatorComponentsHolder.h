#pragma once

#include "ui/ModificatorPanel.h"
#include "ui/PlaybackDisplayComponent.h"

#include <juce_gui_basics/juce_gui_basics.h>

class GeneratorModel;
class PluginModel;

/** The side panel at the left of the patch list: the panels that narrow down and shape the
    patches (search and tags, swing and octave) stacked from the top, the playback position bar
    under them, and the bottom row: "Export", "Load other chords", "Edit chords" and the preview
    gain knob. The page switches go through the generator model. It re-reads the models on every
    generator message. Message thread only.
*/
class ModificatorComponentsHolder : public juce::Component, public juce::ActionListener
{
public:
    static constexpr juce::uint32 editButtonColour = 0xff586c8c;
    static constexpr juce::uint32 loadButtonColour = 0xff775451;
    static constexpr juce::uint32 knobFillColour = 0xff3b3b3b;
    static constexpr juce::uint32 knobOutlineColour = 0xff141414;
    static constexpr juce::uint32 knobThumbColour = 0xff45b46a;
    static constexpr juce::uint8 gainCaptionAlpha = 0x7f;
    static constexpr float gainCaptionFontHeight = 11.2f;
    /** Gap between stacked panels; height of the position bar. */
    static constexpr int panelGap = 5;
    static constexpr int playbackDisplayHeight = 3;
    static constexpr const char* searchPanelTitle = "Search";
    static constexpr const char* swingPanelTitle = "Swing settings and shift";

    /** Builds the column for `pluginModel`, whose generator model must exist. */
    explicit ModificatorComponentsHolder(PluginModel* pluginModel);
    ~ModificatorComponentsHolder() override;

    void paint(juce::Graphics&) override {}
    void resized() override;
    /** Every generator message refreshes the column. */
    void actionListenerCallback(const juce::String& message) override;

    /** Sets the knob from the model (without changing the level), repaints the position bar and
        refreshes every panel with `message`. */
    void setDisplayFromModel(const juce::String& message);

    PluginModel* pluginModel;
    GeneratorModel* generatorModel;
    juce::TextButton exportButton{"Export"};
    juce::Slider gainKnob{juce::Slider::RotaryHorizontalVerticalDrag, juce::Slider::NoTextBox};
    juce::Label gainCaption{{}, "Gain"};
    juce::TextButton editButton{"Edit chords"};
    juce::TextButton loadButton{"Load other chords"};
    PlaybackDisplayComponent playbackDisplay;
    /** In stacking order: the search panel, then the swing panel (each only when configured). */
    juce::OwnedArray<ModificatorPanel> panels;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(ModificatorComponentsHolder)
};
