#pragma once

#include <juce_core/juce_core.h>

/** A position and a text: what a patch requires of its input and its velocities, at a position
    of its rendered loop. */
struct PositionStringPair
{
    int position = 0;
    juce::String text;
};
