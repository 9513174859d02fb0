#pragma once

#include <juce_core/juce_core.h>

/** Source of the tags of page presets. Each tag is a text of a category, a colon and a name
    ("Trigger:Single notes"); the preset tag database stores them per file.

    Implementations are not owned through this interface (the destructor is protected).
*/
class TagGenerator
{
public:
    /** The tags of the preset `file`, in a fixed order; an empty list when the file cannot be
        read as a page. `text` is passed through from the caller (the database hands over its
        selection message) and may be ignored. Called on the thread that scans the database.
    */
    virtual juce::StringArray generateTags(const juce::File& file, const juce::String& text) = 0;

    /** "Package:" followed by the name of the package folder that holds `file` (a preset file or
        a folder), or an empty text when it lies in no package. Any thread.
    */
    virtual juce::String getPackageTagStringForFileOrDirectory(const juce::File& file) = 0;

protected:
    ~TagGenerator() = default;
};
