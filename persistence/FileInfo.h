#pragma once

#include "persistence/TagInfo.h"

/** What the preset tag database knows of one preset file. Copied member by member. */
struct FileInfo
{
    /** The file's modification time as text (TagBrowserDataModel::formatModificationTime) when
        the file was last tagged. */
    juce::String hashData;

    /** The file's tags, in the order the tag generator returned them. */
    juce::Array<TagInfo> tags;
};
