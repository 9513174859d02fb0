#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

/** One sine voice of the preview synthesizer: a sine at the note's equal-tempered pitch
    (note 69 = 440 Hz) whose amplitude is the velocity x 0.15. A note-off with tail-off lets the
    note fade by 0.99 per sample until it falls to 0.005, which frees the voice.

    Called by the framework's synthesiser under its lock: the audio thread renders, the control
    side starts and stops notes only while the audio thread is kept out. Real-time safe.
*/
class SineWaveVoice : public juce::SynthesiserVoice
{
public:
    /** Peak amplitude of a note of velocity 1.0. */
    static constexpr double levelPerVelocity = 0.15;
    /** The fade of a note released with tail-off, per sample ... */
    static constexpr double tailOffDecay = 0.99;
    /** ... until it falls to this level. */
    static constexpr double tailOffEnd = 0.005;

    bool canPlaySound(juce::SynthesiserSound* sound) override;
    void startNote(int midiNoteNumber, float velocity, juce::SynthesiserSound*, int currentPitchWheelPosition) override;
    void stopNote(float velocity, bool allowTailOff) override;
    void pitchWheelMoved(int) override {}
    void controllerMoved(int, int) override {}
    void renderNextBlock(juce::AudioBuffer<float>& outputBuffer, int startSample, int numSamples) override;
    using juce::SynthesiserVoice::renderNextBlock;

private:
    double currentAngle = 0.0;
    double angleDelta = 0.0;
    double level = 0.0;
    double tailOff = 0.0;
};
