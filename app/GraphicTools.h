#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

/** Stateless drawing helpers shared by the views. */
class GraphicTools
{
public:
    /** Paints a shadow band from x 0 to `width`. With a positive `height` the band runs from
        `y` down to `y + height`, with a negative one from `y + height` up to `y`. A vertical
        gradient of the colour's red, green and blue runs from opacity `shadowAlpha` at `y` to
        fully transparent at the far edge; the colour's own opacity is ignored. A height of 0
        paints nothing. The context's fill is left set to the gradient. Message thread (or any
        thread that owns the context).
    */
    static void drawLinearShadowVertical(juce::Graphics& g, float y, float width, float height, juce::Colour colour);

    /** Parses zero-terminated SVG text (may be null) into a drawable; null when the text is
        empty or not XML. Message thread.
    */
    static std::unique_ptr<juce::Drawable> createDrawableFromSVG(const char* svgText);

    /** Opacity of the shadow at its strong edge, out of 255. */
    static constexpr juce::uint8 shadowAlpha = 63;
};
