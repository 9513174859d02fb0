#pragma once

#include <juce_core/juce_core.h>

#include <functional>

/** What a page action script reads from outside its page: the patch name and page index that
    seed its random choices, the chord hash of the progression being rendered (0 = none), and the
    generator's pattern collections for the curve actions.
*/
struct PageScriptEnvironment
{
    /** The patch's unique library name. */
    juce::String patchName;
    /** The page's position among the patch's pages, from 0. */
    int pageIndex = 0;
    /** The generator's hash of the chord progression and scale; 0 while none is set. */
    int chordHash = 0;
    /** The texts of the pattern collection of that name; an empty list when there is none. May be
        left empty: then no collection exists. */
    std::function<juce::StringArray(const juce::String& name)> patternCollection;
};
