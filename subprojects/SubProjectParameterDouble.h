#pragma once

#include "subprojects/SubProjectNumberParameter.h"

/** A parameter with a double value per page, edited with a slider in steps of 0.01. Its checksum
    piece writes the value as a standard output stream does (at most six significant digits, no
    trailing zeros), always in the classic locale. Message thread only. */
class SubProjectParameterDouble : public SubProjectNumberParameter<double>
{
public:
    static constexpr double sliderStep = 0.01;

    SubProjectParameterDouble(SubProject* owner, const juce::String& key, const juce::String& shownName,
                              int controlWidth, int controlHeight, int controlX, int controlY, double minimum,
                              double maximum, double defaultValueToUse, const juce::String& suffix);

    juce::String getValueType() const override { return "double"; }
    juce::String getString(int page) const override;

    /** The value text of the checksum piece. */
    static juce::String formatValue(double value);
};
