#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <atomic>
#include <functional>

/** The transport of the Standalone application, which has no host to play: play and stop, a
    tempo, a time signature and an optional loop (in the generator product the loop its player
    plays, the chord progression's; four bars otherwise). The Standalone's audio callback advances
    it after every block; the plug-in reads it through the processor's play head like a host's.

    The generator's player starts a file at the top when the transport starts, and a file handed
    over while it plays at the ticks played since the start, modulo the file's loop. So that the
    transport's bars stay the player's, playing starts at the top, and a new loop length or a
    rewind while playing start the transport over at the top (one block stopped, then from the
    first bar): a chord progression of a new length plays from its first bar, all its bars in the
    first loop, while one of the same length takes over at the bar that is playing.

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
    /** The loop without a chord progression: four bars of 4/4 from the start. */
    static constexpr int defaultLoopBars = 4;
    static constexpr int defaultNumerator = 4;
    static constexpr int defaultDenominator = 4;
    /** Longest loop in bars. */
    static constexpr int maxLoopBars = 4096;

    /** The time signature and the loop length in bars. */
    struct Meter
    {
        int numerator = defaultNumerator;
        int denominator = defaultDenominator;
        int bars = defaultLoopBars;

        /** One bar in quarters. */
        double barQuarters() const { return numerator * 4.0 / denominator; }
        double loopQuarters() const { return bars * barQuarters(); }
        bool operator==(const Meter& other) const
        {
            return numerator == other.numerator && denominator == other.denominator && bars == other.bars;
        }
    };

    /** The meter of a chord progression that ends `endInQuarters` after its start, in its time
        signature: the whole bars that cover it (at least one). An unusable time signature or end
        gives four bars of 4/4. Any thread. */
    static Meter meterOfProgression(double endInQuarters, int numerator, int denominator);

    /** `tempoSource` gives the tempo in beats per minute (e.g. the generator's); 0, a value that
        is no number or no source at all means 120. `loopSource` gives the loop that is heard, in
        quarters (the generator's player's); 0, a value that is no number or no source at all
        means the meter's bars. Both are called on the audio thread: they must not wait. */
    explicit StandalonePlayHead(std::function<double()> tempoSource = {}, std::function<double()> loopSource = {});

    /** Starts playing, from the top when it was stopped. */
    void play() noexcept;
    void stop() noexcept { playing = false; }
    /** Back to the start; keeps playing or stopped (playing, it starts over: one block stands
        still at the top). */
    void rewind() noexcept { rewindRequested = true; }
    void setLooping(bool shouldLoop) noexcept { looping = shouldLoop; }
    /** The time signature the transport reports and the loop it plays; the next block uses it.
        Message thread. */
    void setMeter(Meter meter) noexcept;
    Meter getMeter() const noexcept;
    /** The loop the transport plays, in quarters (the loop source's, or the meter's bars). Any
        thread. */
    double getLoopQuarters() const noexcept { return loopQuarters.load(); }

    bool isPlaying() const noexcept { return playing; }
    bool isLooping() const noexcept { return looping; }
    /** The position in quarters. Any thread. */
    double getPpqPosition() const noexcept { return position.load(); }

    /** The sample rate the transport counts in. Called while no block runs. */
    void setSampleRate(double newSampleRate) noexcept;

    /** The transport for the block that starts now, which plays the loop the loop source gives
        now: a loop of another length, or a rewind, while playing starts the transport over (this
        block stands still at the top). Audio thread, once or more before each block. */
    juce::Optional<PositionInfo> getPosition() const override;

    /** Moves on by one block of `numSamples` samples (while playing), wrapping at the loop end.
        Audio thread, after the block. */
    void advance(int numSamples) noexcept;

private:
    double currentBpm() const;
    /** The loop length the next block should play, in quarters. Audio thread. */
    double wantedLoopQuarters() const;

    std::function<double()> tempo;
    std::function<double()> loopLength;
    std::atomic<bool> playing{false};
    std::atomic<bool> looping{true};
    mutable std::atomic<bool> rewindRequested{false};
    /** The block that starts the transport over stands still at the top, so that the plug-in
        starts from there with the next block. Set when a block starts (`getPosition`). */
    mutable std::atomic<bool> startingOver{false};
    /** The loop of the current block, in quarters; taken when a block starts. */
    mutable std::atomic<double> loopQuarters{defaultLoopBars * 4.0};
    mutable std::atomic<double> position{0.0};
    mutable std::atomic<juce::int64> samples{0};
    std::atomic<double> sampleRate{44100.0};
    /** Numerator, denominator and bars in one word, so a block never sees half of a change. */
    std::atomic<juce::uint64> packedMeter{pack(Meter{})};

    static constexpr juce::uint64 pack(Meter meter)
    {
        return ((juce::uint64)(juce::uint16) meter.numerator << 48) |
               ((juce::uint64)(juce::uint16) meter.denominator << 32) | (juce::uint32) meter.bars;
    }
};
