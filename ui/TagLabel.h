#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class GeneratorModel;
class PluginModel;

/** One clickable tag of the tag search panel. Drawn in the tag's colours when selected, on the
    panel's tag colour with a bar in the tag colour while some available patch carries it, and
    greyed out otherwise. A click selects or deselects the tag in the generator model, unless
    the label is greyed out. Message thread only.
*/
class TagLabel : public juce::TextButton
{
public:
    static constexpr float fontHeight = 14.0f;
    /** Opacities of a greyed-out label's background and text. */
    static constexpr juce::uint8 greyedBackgroundAlpha = 0x4c;
    static constexpr juce::uint8 greyedTextAlpha = 0x26;
    /** Width of the colour bar of an available label. */
    static constexpr int availableBarWidth = 2;

    TagLabel(PluginModel* pluginModel, const juce::String& tag);
    ~TagLabel() override;

    void paint(juce::Graphics&) override;
    void resized() override {}

    /** Selects the tag, or deselects a selected one; nothing for a greyed-out label. */
    void clicked() override;

    /** Sets both flags and the mouse cursor; returns whether a flag changed. */
    bool setFlags(bool isSelected, bool isAvailable);

    PluginModel* pluginModel;
    GeneratorModel* generatorModel;
    juce::Colour tagColour;
    juce::Colour tagTextColour;
    juce::String tag;
    bool selected = false;
    bool available = false;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(TagLabel)
};
