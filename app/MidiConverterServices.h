#pragma once

#include <juce_core/juce_core.h>

class PatternModel;

/** What the plug-in model needs of the MIDI-file-to-pattern converter model to hand it a pattern.

    `MidiConverterModel` implements it and is owned by the plug-in model as `midiConverterModel`;
    tests put a fake in its place.
*/
class MidiConverterServices
{
public:
    virtual ~MidiConverterServices() = default;

    /** The pattern the converter writes into and its pattern string at this moment. Message
        thread. */
    virtual void setTargetPattern(PatternModel* pattern, const juce::String& patternString) = 0;

    /** The converter's step grid in ticks (96 per quarter note). Message thread. */
    virtual void setTicksPerStep(int ticks) = 0;

    /** Converts the notes of the converter's current note group into a pattern string and, when
        it is not empty, sets it into the target pattern. Message thread. */
    virtual void setPatternModelToCurrentState() = 0;
};
