#pragma once

class PatchModel;

/** The order of the patch library: by name, character by character by code point, case-sensitive
    (every ASCII upper-case letter before every lower-case one). For `juce::OwnedArray::sort`.
    Any thread, while the names do not change. */
class PatchArraySorter
{
public:
    /** -1 when the name of `a` comes first, 1 when the name of `b` does, 0 when they are equal. */
    static int compareElements(const PatchModel* a, const PatchModel* b);
};
