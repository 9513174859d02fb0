#pragma once

#include <juce_core/juce_core.h>

/** Checks of paths that come from outside text (headers of imported containers), so that no such
    text can place a file outside the folder it is meant for.
*/
class PathGuard
{
public:
    /** True when `path` is a relative path made of plain names: not empty, not absolute (no
        leading "/", "\" or "~", no drive letter), and without a "." or ".." component ("/" and "\"
        both separate components). Any thread. */
    static bool isPlainRelativePath(const juce::String& path);

    /** True when `target` lies strictly inside `folder`, compared component by component after
        symbolic links of the existing part of both paths are resolved; a link inside the folder
        that leads elsewhere therefore does not count as inside. Any thread (reads the disk). */
    static bool liesInside(const juce::File& target, const juce::File& folder);
};
