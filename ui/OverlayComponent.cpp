/*
 * A transparent button whose paint fills its whole area with black at its opacity.
 */
#include "ui/OverlayComponent.h"

OverlayComponent::OverlayComponent(float opacity) : juce::Button({}), overlayAlpha(opacity)
{
    setMouseCursor(juce::MouseCursor::PointingHandCursor);
}

OverlayComponent::~OverlayComponent() = default;

juce::uint8 OverlayComponent::fillAlpha(float opacity)
{
    if (opacity <= 0.0f)
        return 0;
    if (opacity >= 1.0f)
        return 255;
    // Scaling by 255.996 and truncating gives 0.5 → 127 and 0.999 → 255.
    return (juce::uint8)(int) (opacity * 255.996f);
}

void OverlayComponent::paint(juce::Graphics& g)
{
    g.setColour(juce::Colours::black.withAlpha(fillAlpha(overlayAlpha)));
    g.fillRect(getLocalBounds());
}
