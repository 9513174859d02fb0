#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** A small caption: grey text on a dark rounded box, optionally with a small triangle at its right
    edge pointing at what it names. Message thread only.
*/
class LabelComponent : public juce::Component
{
public:
    static constexpr juce::uint32 boxColour = 0xff1d1d1d;
    static constexpr juce::uint32 textColour = 0xffa5a5a5;
    static constexpr float fontHeight = 11.0f;
    static constexpr float corner = 3.5f;
    /** Width and height of the triangle. */
    static constexpr int triangleSize = 5;

    LabelComponent(const juce::String& text, bool withTriangle);
    ~LabelComponent() override;

    void paint(juce::Graphics&) override;
    void resized() override {}

    /** The rounded box for a caption of that size. Any thread. */
    static juce::Rectangle<int> boxBounds(int width, int height, bool withTriangle);

    juce::String labelText;
    bool showTriangle;
};
