/*
 * Renders one sine per voice, adding each sample to every channel, and frees the voice when a
 * tail-off has faded out or on a hard stop.
 */
#include "host/SineWaveVoice.h"

#include "host/SineWaveSound.h"

#include <cmath>

bool SineWaveVoice::canPlaySound(juce::SynthesiserSound* sound)
{
    return dynamic_cast<SineWaveSound*>(sound) != nullptr;
}

void SineWaveVoice::startNote(int midiNoteNumber, float velocity, juce::SynthesiserSound*, int)
{
    currentAngle = 0.0;
    tailOff = 0.0;
    level = velocity * levelPerVelocity;
    // Note 81 gives 440 x 2^(12/12) = 880 Hz.
    const double frequency = 440.0 * std::pow(2.0, (midiNoteNumber - 69) / 12.0);
    angleDelta = frequency / getSampleRate() * juce::MathConstants<double>::twoPi;
}

void SineWaveVoice::stopNote(float, bool allowTailOff)
{
    if (allowTailOff)
    {
        // A second tail-off request keeps the fade already under way instead of restarting it at
        // 1.
        if (tailOff == 0.0)
            tailOff = 1.0;
        return;
    }
    clearCurrentNote();
    angleDelta = 0.0;
}

void SineWaveVoice::renderNextBlock(juce::AudioBuffer<float>& outputBuffer, int startSample, int numSamples)
{
    // A zero angle step marks a free voice, so it adds nothing.
    if (angleDelta == 0.0)
        return;

    const int channels = outputBuffer.getNumChannels();
    for (int i = startSample; i < startSample + numSamples; ++i)
    {
        double value = std::sin(currentAngle) * level;
        if (tailOff > 0.0)
            value *= tailOff;
        for (int channel = 0; channel < channels; ++channel)
            outputBuffer.addSample(channel, i, (float) value);
        currentAngle += angleDelta;

        if (tailOff > 0.0)
        {
            tailOff *= tailOffDecay;
            // Starting at 1.0 and falling by 0.99 per sample, the fade takes 528 samples to reach
            // this end.
            if (tailOff <= tailOffEnd)
            {
                clearCurrentNote();
                angleDelta = 0.0;
                break;
            }
        }
    }
}
