/*
 * Paints vertical shadow bands as gradient fills and parses SVG text into drawables; each call
 * stands alone.
 */
#include "app/GraphicTools.h"

#include <algorithm>
#include <cmath>

void GraphicTools::drawLinearShadowVertical(juce::Graphics& g, float y, float width, float height, juce::Colour colour)
{
    if (height == 0.0f)
        return;

    const float farEdge = y + height;
    g.setGradientFill(
        juce::ColourGradient::vertical(colour.withAlpha(shadowAlpha), y, colour.withAlpha((juce::uint8) 0), farEdge));
    // std::min and std::abs handle a negative height: y 10 with height -4 fills rows 6 to 10,
    // while the gradient is still opaque at 10.
    g.fillRect(juce::Rectangle<float>(0.0f, std::min(y, farEdge), width, std::abs(height)));
}

std::unique_ptr<juce::Drawable> GraphicTools::createDrawableFromSVG(const char* svgText)
{
    const juce::String text = svgText != nullptr ? juce::String::fromUTF8(svgText) : juce::String();
    if (auto xml = juce::XmlDocument::parse(text))
        return juce::Drawable::createFromSVG(*xml);
    return nullptr;
}
