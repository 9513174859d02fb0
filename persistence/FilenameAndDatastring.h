#pragma once

#include <juce_core/juce_core.h>

/** One container found in imported text, with the file it would be saved as. */
struct FilenameAndDatastring
{
    /** Not yet checked, valid and invalid, as stored in `validity`. */
    static constexpr int validityUnknown = 0;
    static constexpr int validityValid = 1;
    static constexpr int validityInvalid = -1;

    /** Full path of the file the container would be saved as. */
    juce::String filename;
    /** The container without blanks or line breaks. */
    juce::String datastring;
    /** The container's type id; empty until determined. */
    juce::String typeId;
    /** validityUnknown, validityValid or validityInvalid. */
    int validity = validityUnknown;
};
