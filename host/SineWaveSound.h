#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

/** The preview synthesizer's sine sound: plays every note on every channel. */
class SineWaveSound : public juce::SynthesiserSound
{
public:
    bool appliesToNote(int) override { return true; }
    bool appliesToChannel(int) override { return true; }
};
