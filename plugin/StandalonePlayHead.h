#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <atomic>
#include <functional>

/** The transport of the Standalone application, which has no host to play: play and stop, a
    tempo, and an optional loop. The Standalone's audio callback advances it after every block;
    the plug-in reads it through the processor's play head like a host's.

    The plug-in formats never use it.

    Threads: `play`, `stop`, `rewind`, `setLooping` and the getters from the message thread;
    `getPosition` and `advance` on the audio thread. Shared values are atomics.
*/
class StandalonePlayHead : public juce::AudioPlayHead
{
public:
    static constexpr double defaultBpm = 120.0;
    static constexpr double minBpm = 20.0;
    static constexpr double maxBpm = 999.0;
    /** The loop, in quarters: four bars of 4/4 from the start. */
    static constexpr double loopLengthQuarters = 16.0;

    /** `tempoSource` gives the tempo in beats per minute (e.g. the generator's); 0, a value that
        is no number or no source at all means 120. Called on the audio thread: it must not
        wait. */
    explicit StandalonePlayHead(std::function<double()> tempoSource = {});

    void play() noexcept { playing = true; }
    void stop() noexcept { playing = false; }
    /** Back to the start; keeps playing or stopped. */
    void rewind() noexcept { rewindRequested = true; }
    void setLooping(bool shouldLoop) noexcept { looping = shouldLoop; }

    bool isPlaying() const noexcept { return playing; }
    bool isLooping() const noexcept { return looping; }
    /** The position in quarters. Any thread. */
    double getPpqPosition() const noexcept { return position.load(); }

    /** The sample rate the transport counts in. Called while no block runs. */
    void setSampleRate(double newSampleRate) noexcept;

    /** The transport for the block that starts now. Audio thread. */
    juce::Optional<PositionInfo> getPosition() const override;

    /** Moves on by one block of `numSamples` samples (while playing), wrapping at the loop end.
        Audio thread, after the block. */
    void advance(int numSamples) noexcept;

private:
    double currentBpm() const;

    std::function<double()> tempo;
    std::atomic<bool> playing{false};
    std::atomic<bool> looping{true};
    std::atomic<bool> rewindRequested{false};
    std::atomic<double> position{0.0};
    std::atomic<juce::int64> samples{0};
    std::atomic<double> sampleRate{44100.0};
};
