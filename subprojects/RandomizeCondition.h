#pragma once

#include <juce_core/juce_core.h>

class SubProjectParameterString;

/** A condition under which a sub-project's "Generate new variation" button is enabled: the text
    parameter's value on its shown page "contains" `value` or "isNot" `value`. */
struct RandomizeCondition
{
    SubProjectParameterString* parameter = nullptr;
    /** Always "string": the only kind of condition there is. */
    juce::String type;
    /** "contains" or "isNot"; any other operation never holds. */
    juce::String operation;
    juce::String value;
};
