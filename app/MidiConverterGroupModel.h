#pragma once

#include <juce_events/juce_events.h>

/** The settings of one of the converter's six note groups. They are stored and shown; the
    conversion does not use them. Sends a message to its listener (the converter model) when a
    setter changes something. Message thread.
*/
class MidiConverterGroupModel : public juce::ActionBroadcaster
{
public:
    explicit MidiConverterGroupModel(int groupId) : id(groupId) {}

    /** Each stores its value and sends its message, or does nothing when unchanged. Message
        thread. */
    void setGroupOctave(int newOctave);
    void setGroupInputMode(int newInputMode);
    void setGroupRunMode(int newRunMode);

    /** Octave 0, input mode 1, run mode 0; always sends "mcgmReset". Message thread. */
    void resetGroup();

    /** -2..2. */
    int octave = 0;
    /** 1..8. */
    int inputMode = 1;
    /** 0 normal, -1 stop, -2 forever. */
    int runMode = 0;
    /** 0..5. */
    const int id;
};
