#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <cmath>

namespace testing_support
{
    /** The fundamental frequency of `numSamples` samples from `start` of one channel, from the
        strongest autocorrelation peak between `minHz` and `maxHz` (refined between its
        neighbours). Returns 0 for silence. */
    inline double estimateFrequency(const juce::AudioBuffer<float>& buffer, int channel, int start, int numSamples,
                                    double sampleRate, double minHz = 100.0, double maxHz = 2000.0)
    {
        const float* x = buffer.getReadPointer(channel, start);
        const int minLag = (int) std::floor(sampleRate / maxHz);
        const int maxLag = (int) std::ceil(sampleRate / minHz);
        if (numSamples <= 2 * maxLag)
            return 0.0;

        auto correlation = [&](int lag)
        {
            double sum = 0.0;
            for (int i = 0; i + lag < numSamples; ++i)
                sum += (double) x[i] * x[i + lag];
            return sum / (numSamples - lag);
        };

        // The first peak above most of the strongest one: the fundamental rather than a multiple
        // of its period.
        juce::Array<double> values;
        double strongest = 0.0;
        for (int lag = 0; lag <= maxLag + 1; ++lag)
        {
            values.add(correlation(lag));
            if (lag >= minLag)
                strongest = juce::jmax(strongest, values.getLast());
        }
        if (strongest <= 0.0)
            return 0.0;
        for (int lag = juce::jmax(minLag, 1); lag <= maxLag; ++lag)
        {
            const double a = values[lag - 1], b = values[lag], c = values[lag + 1];
            if (b >= a && b >= c && b > 0.9 * strongest)
            {
                const double denominator = a - 2.0 * b + c;
                const double offset = denominator != 0.0 ? 0.5 * (a - c) / denominator : 0.0;
                return sampleRate / (lag + offset);
            }
        }
        return 0.0;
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
