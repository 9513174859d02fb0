#pragma once

#include <juce_core/juce_core.h>

/** One "key<separator>value" text split into its two trimmed halves. An empty pair (both
    texts empty) stands for a text without the separator.
*/
class KeyValueStringPair
{
public:
    KeyValueStringPair() = default;
    KeyValueStringPair(const juce::String& keyText, const juce::String& valueText) : key(keyText), value(valueText) {}

    /** Splits `text` at the first `separator`: the trimmed text before it is the key, the
        trimmed rest (further separators included) is the value. Returns an empty pair when the
        separator does not occur. Any thread.
    */
    static KeyValueStringPair fromString(const juce::String& text, juce::juce_wchar separator);

    juce::String key;
    juce::String value;
};
