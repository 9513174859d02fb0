#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <cmath>
#include <vector>

namespace testing_support
{
    /** A sinusoidal component of a signal: its frequency and its amplitude. */
    struct Partial
    {
        double frequency = 0.0;
        double amplitude = 0.0;
    };

    /** The strongest sinusoid between `lowHz` and `highHz` in `numSamples` samples from `start`
        of one channel (Hann window, searched in steps of `stepHz`). Its frequency is the
        fundamental when the range holds only the fundamental: a piano's partials lie above it
        and sharp, which would mislead a period measurement. */
    inline Partial strongestPartial(const juce::AudioBuffer<float>& buffer, int channel, int start, int numSamples,
                                    double sampleRate, double lowHz, double highHz, double stepHz = 0.02)
    {
        std::vector<double> windowed((size_t) numSamples);
        double windowSum = 0.0;
        const float* x = buffer.getReadPointer(channel, start);
        for (int n = 0; n < numSamples; ++n)
        {
            const double w = 0.5 - 0.5 * std::cos(juce::MathConstants<double>::twoPi * n / (numSamples - 1));
            windowed[(size_t) n] = w * x[n];
            windowSum += w;
        }

        Partial best;
        for (double f = lowHz; f <= highHz; f += stepHz)
        {
            // Goertzel: one recursion per sample.
            const double coefficient = 2.0 * std::cos(juce::MathConstants<double>::twoPi * f / sampleRate);
            double s1 = 0.0, s2 = 0.0;
            for (double v : windowed)
            {
                const double s0 = v + coefficient * s1 - s2;
                s2 = s1;
                s1 = s0;
            }
            const double power = s1 * s1 + s2 * s2 - coefficient * s1 * s2;
            const double amplitude = 2.0 * std::sqrt(juce::jmax(0.0, power)) / windowSum;
            if (amplitude > best.amplitude)
                best = {f, amplitude};
        }
        return best;
    }

    /** The largest absolute sample of a region over every channel. */
    inline float peakOf(const juce::AudioBuffer<float>& buffer, int start, int numSamples)
    {
        float peak = 0.0f;
        for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
            peak = juce::jmax(peak, buffer.getMagnitude(channel, start, numSamples));
        return peak;
    }

    /** True when every sample of the region on every channel is exactly 0. */
    inline bool isExactlySilent(const juce::AudioBuffer<float>& buffer, int start, int numSamples)
    {
        for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
            for (int i = start; i < start + numSamples; ++i)
                if (buffer.getSample(channel, i) != 0.0f)
                    return false;
        return true;
    }
}
