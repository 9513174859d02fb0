#pragma once

#include <juce_core/juce_core.h>

/** One preset tag: a category and a name, both trimmed. Two tags are equal when both texts are
    equal, compared case-sensitively. A default tag has both texts empty; it stands for a text
    that was not of the form category, colon, name.
*/
struct TagInfo
{
    juce::String category;
    juce::String name;

    /** Splits "category:name" at the colon (a colon inside double quotation marks does not
        split). Exactly two pieces give the trimmed category and name; any other number of
        pieces gives an empty tag. Any thread.
    */
    static TagInfo fromString(const juce::String& text);

    /** The text form written to the database: category, ":" and name, each trimmed. Any thread. */
    juce::String toString() const;

    bool operator==(const TagInfo& other) const { return category == other.category && name == other.name; }
    bool operator!=(const TagInfo& other) const { return !operator==(other); }
};
