/*
 * Draws a vertical shadow: a full-width band that fades from shadowAlpha at y to transparent at y
 * + height, drawn upward when height is negative.
 */
#include "core/GraphicTools.h"

#include <algorithm>
#include <cmath>

void GraphicTools::drawLinearShadowVertical(juce::Graphics& g, float y, float width, float height, juce::Colour colour)
{
    if (height == 0.0f)
        return;

    const float farEdge = y + height;
    g.setGradientFill(
        juce::ColourGradient::vertical(colour.withAlpha(shadowAlpha), y, colour.withAlpha((juce::uint8) 0), farEdge));
    g.fillRect(juce::Rectangle<float>(0.0f, std::min(y, farEdge), width, std::abs(height)));
}
