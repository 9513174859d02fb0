#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** One tag on a patch tile: the tag text in white with a thin bar in the tag's colour at its
    left. It lets clicks through to the tile. Message thread only.
*/
class PatchTagLabel : public juce::TextButton
{
public:
    static constexpr float fontHeight = 14.0f;
    static constexpr int textInset = 7;
    static constexpr int barWidth = 3;

    PatchTagLabel(const juce::String& tag, juce::Colour tagColour);
    ~PatchTagLabel() override;

    void paint(juce::Graphics&) override;
    void resized() override {}

    juce::Colour tagColour;
    juce::Colour textColour{juce::Colours::white};
    juce::String tagText;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(PatchTagLabel)
};
