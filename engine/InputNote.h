#pragma once

#include <juce_core/juce_core.h>

class Sequencer;

/** One input note held down by the player: the value of the plug-in model's held-note map.
    A plain value, copied freely.
*/
struct InputNote
{
    /** The sequencer that took the note; null while none has. Not owned. */
    Sequencer* sequencer = nullptr;
    /** MIDI note number. */
    int note = 0;
    /** Note-on velocity, 1..127. */
    juce::uint8 velocity = 0;
};
