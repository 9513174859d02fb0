/*
 * Converts tags between "category:name" text and trimmed category and name fields, as the preset
 * tag database stores them.
 */
#include "persistence/TagInfo.h"

TagInfo TagInfo::fromString(const juce::String& text)
{
    juce::StringArray pieces;
    pieces.addTokens(text, ":", "\"");

    TagInfo tag;
    // Both "Trigger" (one piece) and "a:b:c" (three pieces) fall through here and return the empty
    // default tag.
    if (pieces.size() == 2)
    {
        tag.category = pieces[0].trim();
        tag.name = pieces[1].trim();
    }
    return tag;
}

juce::String TagInfo::toString() const
{
    return category.trim() + ":" + name.trim();
}
