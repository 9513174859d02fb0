/*
 * Splits one text at its first separator character into a trimmed key and a trimmed value.
 */
#include "core/KeyValueStringPair.h"

KeyValueStringPair KeyValueStringPair::fromString(const juce::String& text, juce::juce_wchar separator)
{
    const int position = text.indexOfChar(separator);
    if (position < 0)
        return {};
    return {text.substring(0, position).trim(), text.substring(position + 1).trim()};
}
