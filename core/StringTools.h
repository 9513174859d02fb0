#pragma once

#include <juce_core/juce_core.h>

/** Stateless text-splitting helpers shared by the script readers and the preset views. */
class StringTools
{
public:
    /** Splits `text` at every one of `breakCharacters` (no quote characters). Tokens are kept
        untrimmed and empty tokens stay, except that a last token that is empty after trimming
        is dropped. An empty text gives no tokens. Any thread.
    */
    static juce::StringArray getStringArrayFromString(const juce::String& text, const juce::String& breakCharacters);
};
