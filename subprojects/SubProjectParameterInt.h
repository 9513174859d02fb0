#pragma once

#include "subprojects/SubProjectNumberParameter.h"

/** A parameter with an int value per page, edited with a slider in whole steps that shows its
    value; the value can be typed in when the range spans more than `typingRangeAbove` steps.
    Message thread only. */
class SubProjectParameterInt : public SubProjectNumberParameter<int>
{
public:
    static constexpr int typingRangeAbove = 20;
    static constexpr int textBoxWidth = 40;

    SubProjectParameterInt(SubProject* owner, const juce::String& key, const juce::String& shownName, int controlWidth,
                           int controlHeight, int controlX, int controlY, int minimum, int maximum,
                           int defaultValueToUse, const juce::String& suffix);

    juce::String getValueType() const override { return "int"; }
    juce::String getString(int page) const override;
};
