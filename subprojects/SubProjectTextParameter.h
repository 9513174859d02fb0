#pragma once

#include "subprojects/SubProjectParameter.h"

#include <array>

/** What the two text kinds share (SubProjectParameterString, SubProjectStateComponent): a text
    value per page with a default, its checksum piece and its reset. The concrete kind builds the
    control. Message thread only. */
class SubProjectTextParameter : public SubProjectParameter
{
public:
    /** The value of `page` (-1: shown page); "" outside 0 to 11. */
    juce::String getValue(int page = -1) const;
    /** Stores the text for `page` (-1: shown page) unless it is already stored; pages outside 0
        to 11 are ignored. With `notify` and the shown page it sends "valueChange". */
    void setValue(const juce::String& newValue, int page, bool notify);

    void init(int page) override;
    juce::String getString(int page) const override;
    bool isDefaultValue(int page) const override;

    const juce::String defaultValue;
    std::array<juce::String, numberOfPages> values;

protected:
    /** Every page starts at `defaultValueToUse`. */
    SubProjectTextParameter(SubProject* owner, const juce::String& key, const juce::String& shownName, int controlWidth,
                            int controlHeight, int controlX, int controlY, const juce::String& defaultValueToUse);
};
