/*
 * Draws bar sliders as a row of equal cells, with the value's cell filled in the track colour and
 * thin outline lines around and between the cells. Every other slider style goes to
 * PluginLookAndFeel. The cell count, cell width and value index come from
 * LookAndFeelGeometry::rasterCells.
 */
#include "widgets/RasterSliderLookAndFeel.h"

#include "widgets/LookAndFeelGeometry.h"

RasterSliderLookAndFeel::RasterSliderLookAndFeel()
{
    // Setting the outline colour in the constructor makes it the default for every slider using
    // this look.
    setColour(juce::Slider::textBoxOutlineColourId, juce::Colour(noTextBoxOutline));
}

RasterSliderLookAndFeel::~RasterSliderLookAndFeel() = default;

void RasterSliderLookAndFeel::drawLinearSlider(juce::Graphics& g, int x, int y, int width, int height, float sliderPos,
                                               float minSliderPos, float maxSliderPos, juce::Slider::SliderStyle style,
                                               juce::Slider& slider)
{
    if (!slider.isBar())
    {
        // Non-bar sliders keep the plug-in's usual drawing.
        PluginLookAndFeel::drawLinearSlider(g, x, y, width, height, sliderPos, minSliderPos, maxSliderPos, style,
                                            slider);
        return;
    }

    // The raster starts at x 1 whatever the slider's own x.
    const auto cells =
        LookAndFeelGeometry::rasterCells(slider.getMinimum(), slider.getMaximum(), slider.getValue(), width);
    const float c = cells.cellWidth;
    const auto outlineColour = slider.findColour(juce::ComboBox::outlineColourId);

    g.setColour(outlineColour.withAlpha(centreMarkAlpha));
    // The centre mark is one cell wide, fills the lower half, and is shifted by 1 px to match the
    // raster's offset.
    g.fillRect(juce::Rectangle<float>((float) width / 2.0f - c / 2.0f + 1.0f, (float) height / 2.0f, c,
                                      (float) height / 2.0f));

    const float valueX = cells.cellX(cells.valueIndex);
    g.setColour(slider.findColour(juce::Slider::trackColourId));
    // The value cell spans from y over the full height minus one row, leaving the bottom row for
    // the frame line.
    g.fillRect(juce::Rectangle<float>(valueX, (float) y, c, (float) height - 1.0f));

    g.setColour(outlineColour);
    // The top line covers only the value cell; the bottom, left and right lines frame the whole
    // raster.
    g.fillRect((int) valueX, y, (int) c + 1, 1);
    g.fillRect(1, height, width, 1);
    g.fillRect(1, 1, 1, height);
    g.fillRect(width + 1, 1, 1, height);
    // Dividers start at k 1, because the left frame line already bounds the first cell.
    for (int k = 1; k < cells.count; ++k)
        g.fillRect((int) cells.cellX(k), 1, 1, height);
}
