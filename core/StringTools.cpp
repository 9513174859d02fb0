#include "core/StringTools.h"

juce::StringArray StringTools::getStringArrayFromString(const juce::String& text, const juce::String& breakCharacters)
{
    juce::StringArray tokens;
    tokens.addTokens(text, breakCharacters, juce::StringRef());
    // A text that ends with a break character (or with one and trailing blanks) carries no
    // last token; the tokens before it keep their exact form.
    if (!tokens.isEmpty() && tokens[tokens.size() - 1].trim().isEmpty())
        tokens.remove(tokens.size() - 1);
    return tokens;
}
