/*
 * Paints a caption box with centred text and, optionally, a triangle in the same colour to the
 * right of the box.
 */
#include "widgets/LabelComponent.h"

#include <algorithm>

LabelComponent::LabelComponent(const juce::String& text, bool withTriangle)
    : labelText(text), showTriangle(withTriangle)
{
}

LabelComponent::~LabelComponent() = default;

juce::Rectangle<int> LabelComponent::boxBounds(int width, int height, bool withTriangle)
{
    // The triangle takes triangleSize px from the right. min keeps the width at 0 rather than
    // negative for a narrower component: width 3 gives 0.
    return {0, 0, withTriangle ? width - std::min(width, triangleSize) : width, height};
}

void LabelComponent::paint(juce::Graphics& g)
{
    const auto box = boxBounds(getWidth(), getHeight(), showTriangle);
    g.setColour(juce::Colour(boxColour));
    g.fillRoundedRectangle(box.toFloat(), corner);

    g.setColour(juce::Colour(textColour));
    g.setFont(fontHeight);
    g.drawText(labelText, box, juce::Justification::centred, true);

    if (!showTriangle)
        return;
    const auto w = (float) getWidth();
    const float size = (float) triangleSize;
    // The triangle is vertically centred and points right, with its tip on the component's right
    // edge.
    const float top = ((float) getHeight() - size) / 2.0f;
    juce::Path triangle;
    triangle.addTriangle(w - size, top, w, top + size / 2.0f, w - size, top + size);
    g.setColour(juce::Colour(boxColour));
    g.fillPath(triangle);
}
