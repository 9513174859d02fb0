/*
 * Builds an int parameter whose slider moves in whole steps and shows its value in a text box on
 * its right.
 */
#include "subprojects/SubProjectParameterInt.h"

SubProjectParameterInt::SubProjectParameterInt(SubProject* owner, const juce::String& key,
                                               const juce::String& shownName, int controlWidth, int controlHeight,
                                               int controlX, int controlY, int minimum, int maximum,
                                               int defaultValueToUse, const juce::String& suffix)
    : SubProjectNumberParameter<int>(owner, key, shownName, controlWidth, controlHeight, controlX, controlY, minimum,
                                     maximum, defaultValueToUse, 1.0, suffix)
{
    // Typing is allowed only when the span exceeds typingRangeAbove: 0 to 20 spans 20 and stays
    // read-only, while 0 to 21 becomes editable.
    const bool readOnly = !(maxValue - minValue > typingRangeAbove);
    slider->setTextBoxStyle(juce::Slider::TextBoxRight, readOnly, textBoxWidth, controlHeight);
    finishConstruction();
}

juce::String SubProjectParameterInt::getString(int page) const
{
    // For example, key "steps" at -3 gives "steps: -3; ".
    return name + ": " + juce::String(getValue(page)) + "; ";
}
