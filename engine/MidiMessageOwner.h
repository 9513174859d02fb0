#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

class Sequencer;

/** One MIDI event produced by a sequencer for one of its patterns. The message's time stamp is
    a tick offset counted backwards from the tick being processed: 0 is that tick, 1 the tick
    before it, -1 the tick after it; only the recording of the output reads it.
    A plain value, copied freely; the message is three bytes and copies without allocating.
*/
struct MidiMessageOwner
{
    /** The producing sequencer; null in a default record. Not owned. */
    Sequencer* owner = nullptr;
    /** Id of the pattern whose step produced the event. */
    int patternId = 0;
    /** The event; by default an empty system-exclusive message. */
    juce::MidiMessage message;
    /** The MIDI channel of the pattern (1 to 16 as patterns store it), which keys the event's
        sounding note. */
    int channel = 1;
};
