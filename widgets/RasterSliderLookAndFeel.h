#pragma once

#include "widgets/PluginLookAndFeel.h"

/** The plug-in's look with bar sliders drawn as a row of cells, one per integer value of the
    range, the value's cell filled. Views set it on small integer-range sliders (swing grid, octave).
    Message thread only.
*/
class RasterSliderLookAndFeel : public PluginLookAndFeel
{
public:
    /** Text box outline of raster sliders: transparent. */
    static constexpr juce::uint32 noTextBoxOutline = 0x004e4e4e;
    /** Opacity of the mark under the middle cell. */
    static constexpr juce::uint8 centreMarkAlpha = 0x66;

    RasterSliderLookAndFeel();
    ~RasterSliderLookAndFeel() override;

    void drawLinearSlider(juce::Graphics&, int x, int y, int width, int height, float sliderPos, float minSliderPos,
                          float maxSliderPos, juce::Slider::SliderStyle, juce::Slider&) override;
};
