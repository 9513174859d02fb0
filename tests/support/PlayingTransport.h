#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

namespace testing_support
{
    /** A host transport playing from quarter 0 at 120 bpm, 4/4, at 44.1 kHz; the test moves
        `samples` on after each block. */
    struct PlayingTransport : juce::AudioPlayHead
    {
        juce::Optional<PositionInfo> getPosition() const override
        {
            PositionInfo info;
            info.setBpm(120.0);
            info.setTimeSignature(TimeSignature{4, 4});
            info.setIsPlaying(true);
            info.setPpqPosition((double) samples * 120.0 / (60.0 * 44100.0));
            info.setTimeInSamples(samples);
            return info;
        }
        juce::int64 samples = 0;
    };
}
