#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

/** A combo box between two arrow buttons that step to the previous or next item, without wrapping
    round. The owner fills and reads `comboBox` directly. Message thread only.
*/
class ComboBoxWithArrows : public juce::Component
{
public:
    /** Width of each arrow button and the gap between an arrow and the box. */
    static constexpr int arrowWidth = 13;
    static constexpr int boxInset = 15;

    ComboBoxWithArrows();
    ~ComboBoxWithArrows() override;

    void paint(juce::Graphics&) override {}
    void resized() override;

    /** Selects the item `delta` places away from the selected one (or, with nothing selected,
        from the last item whose text equals the box's text), with an asynchronous change
        notification as for a user's choice. Nothing happens past either end. */
    void goUpOrDown(int delta);

    /** Parses SVG text into a drawable; null for null text or text that is not XML. */
    static std::unique_ptr<juce::Drawable> createDrawableFromSVG(const char* svgText);

    /** The chevrons of the two buttons, light grey on a 256 x 512 view box. */
    static const char* const leftArrowSvg;
    static const char* const rightArrowSvg;

    juce::DrawableButton arrowLeft{"arrowLeft", juce::DrawableButton::ImageFitted};
    juce::DrawableButton arrowRight{"arrowRight", juce::DrawableButton::ImageFitted};
    std::unique_ptr<juce::ComboBox> comboBox;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(ComboBoxWithArrows)
};
