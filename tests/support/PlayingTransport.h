#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

namespace testing_support
{
    /** A host transport in 4/4 that plays from quarter 0 (120 bpm at 44.1 kHz unless the test says
        otherwise) or stands still; the test moves `samples` on after each block. */
    struct PlayingTransport : juce::AudioPlayHead
    {
        juce::Optional<PositionInfo> getPosition() const override
        {
            PositionInfo info;
            info.setBpm(bpm);
            info.setTimeSignature(TimeSignature{4, 4});
            info.setIsPlaying(playing);
            info.setPpqPosition((double) samples * bpm / (60.0 * sampleRate));
            info.setTimeInSamples(samples);
            info.setTimeInSeconds((double) samples / sampleRate);
            return info;
        }
        void advance(int numSamples) { samples += numSamples; }

        double bpm = 120.0;
        double sampleRate = 44100.0;
        bool playing = true;
        juce::int64 samples = 0;
    };
}
