#pragma once

#include <juce_core/juce_core.h>

/** Writes the system's text files: UTF-8 without byte-order mark, "\r\n" line ends, written to a
    temporary file beside the target that then replaces it, so a failed write leaves an earlier
    file whole.
*/
class AtomicTextFile
{
public:
    /** Writes `text` to `target`, creating missing parent folders. Returns false, with the target
        as it was, when a folder, the temporary file or the replacement could not be made. Any
        thread; not real-time safe. */
    static bool write(const juce::File& target, const juce::String& text);
};
