#pragma once

#include <juce_core/juce_core.h>

namespace testing_support
{
    /** The automatic tags of the plain page: trigger type 0, one active "Input" pattern of
        sixteenths with notes of value 0 and default attributes. */
    inline const juce::StringArray plainPageTags{"Trigger:Single notes",         "Patterns:One pattern group",
                                                 "Patterns:Only melodic",        "Rhythm:Without triplets",
                                                 "Rhythm:Without stop symbols",  "Rhythm:Without volume changes",
                                                 "Rhythm:Without strum",         "Melody:Without octave jumps",
                                                 "Melody:Without melodic notes", "Melody:Needs no scale"};
}
