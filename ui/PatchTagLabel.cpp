/*
 * Paints one tag as text after a small left inset, with a bar in the tag's colour along its left
 * edge; the label itself never takes clicks.
 */
#include "ui/PatchTagLabel.h"

#include <algorithm>

PatchTagLabel::PatchTagLabel(const juce::String& tag, juce::Colour colour)
    : juce::TextButton(tag), tagColour(colour), tagText(tag)
{
    setInterceptsMouseClicks(false, true);
}

PatchTagLabel::~PatchTagLabel() = default;

void PatchTagLabel::paint(juce::Graphics& g)
{
    g.setFont(fontHeight);
    g.setColour(textColour);
    g.drawText(tagText, textInset, 0, std::max(getWidth() - textInset, 0), getHeight(),
               juce::Justification::centredLeft, true);
    g.setColour(tagColour);
    g.fillRect(0, 0, barWidth, getHeight());
}
