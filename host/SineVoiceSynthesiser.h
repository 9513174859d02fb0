#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

/** The framework's synthesiser for the preview synthesizer's sine voices, with a choice of the
    voice to steal that allocates nothing (the framework's own builds a list on every steal), so
    that a busy note stream stays real-time safe.
*/
class SineVoiceSynthesiser : public juce::Synthesiser
{
protected:
    /** When every voice is busy: the oldest voice whose key was released, else the oldest voice
        that can play the sound. Audio thread (under the synthesiser's lock). */
    juce::SynthesiserVoice* findVoiceToSteal(juce::SynthesiserSound* soundToPlay, int midiChannel,
                                             int midiNoteNumber) const override;
};
