#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <atomic>
#include <map>
#include <memory>

typedef struct _fluid_synth_t fluid_synth_t;
typedef struct _fluid_hashtable_t fluid_settings_t;

/** FluidSynth behind the preview synthesizer: one FluidSynth synth per SoundFont file that was
    chosen (kept for the life of the source, so going back to a SoundFont costs no loading), MIDI
    messages turned into FluidSynth calls on one FluidSynth channel, and the rendering of the
    current synth.

    The synths use FluidSynth's default settings except for the reverb and chorus, which are off
    (see the synth's construction: with them the render allocates).

    Threads: the control side (`loadSoundfont`, `setGain`, `silenceCurrentSynth`, `prepareToPlay`,
    `releaseResources`) may be called from any thread but the audio thread; its calls are
    serialised by a lock of their own. A new SoundFont is loaded outside the render lock; under the
    render lock only the current synth is swapped. The audio thread takes the render lock with
    `ScopedTryLock` (see `getRenderLock`) and renders silence when it is busy, so it never waits.
*/
class SoundfontAudioSource : public juce::AudioSource
{
public:
    /** Voices of every synth created. */
    static constexpr int polyphony = 256;
    /** Every note sounds on this FluidSynth channel (numbered from 0), whatever its own channel. */
    static constexpr int fluidChannel = 1;
    /** Channel messages on this MIDI channel (1 to 16) are ignored. */
    static constexpr int ignoredMidiChannel = 16;

    SoundfontAudioSource();
    /** Deletes every synth with its settings. Not while the audio thread renders. */
    ~SoundfontAudioSource() override;

    //==============================================================================================
    // Control side: any thread but the audio thread

    /** Makes the SoundFont `file` the one that sounds, with `gain` as its level. Nothing happens
        when the file's path equals the last path asked for (letter case ignored). A path that is
        empty, missing or a folder is remembered but keeps the current synth. A SoundFont asked for
        before comes from the cache; otherwise a new synth loads it (outside the render lock) and
        is cached when the file loaded; one that failed becomes current (silent) but is not cached,
        so asking again later tries again. The synth that was current is reset after the swap.
        Returns true when the current synth changed. */
    bool loadSoundfont(const juce::File& file, double gain = 1.0);

    /** Sets the level of every synth (cached ones and the current one). */
    void setGain(double gain);

    /** Ends every note of the current synth and returns its controllers to their defaults. */
    void silenceCurrentSynth();

    /** Stores the sample rate (given to synths created later) and gives it to every synth. While
        the host does not process. */
    void prepareToPlay(int samplesPerBlockExpected, double sampleRate) override;

    /** Resets every synth (notes end, controllers to their defaults); the synths stay cached. */
    void releaseResources() override;

    //==============================================================================================
    // Audio side

    /** The lock the audio thread holds (tried, never waited for) while it renders the current
        synth and passes it MIDI. */
    juce::CriticalSection& getRenderLock() noexcept { return lock; }

    /** Passes one MIDI message to the current synth: note-on (velocity 0 counts as note-off),
        note-off, controller, pitch bend and channel pressure; everything else and every message on
        MIDI channel 16 is ignored. Audio thread, with the render lock held; real-time safe. */
    void processMidi(const juce::uint8* data, int size) noexcept;

    /** Renders `numSamples` of the current synth into channels 0 and 1 (channel 0 twice for a
        mono buffer) from `startSample`, replacing what is there. Nothing without a current synth
        or without channels. Audio thread, with the render lock held; real-time safe. */
    void render(juce::AudioBuffer<float>& buffer, int startSample, int numSamples) noexcept;

    /** Clears the region and renders the current synth into it. Audio thread; renders silence
        while a switch holds the render lock. */
    void getNextAudioBlock(const juce::AudioSourceChannelInfo& info) override;

    //==============================================================================================
    // Inspection (tests, benchmarks)

    /** How many SoundFonts were read from disk so far. Any thread. */
    int getNumberOfLoads() const noexcept { return numberOfLoads.load(); }
    /** How many synths the cache holds. Control side. */
    int getNumberOfCachedSynths() const;
    /** The path of the last SoundFont asked for. Control side. */
    juce::String getCurrentPath() const;
    /** The level of the current synth as FluidSynth reports it; 0 without one. Control side. */
    float getCurrentSynthGain() const;
    /** The levels of every cached synth. Control side. */
    juce::Array<float> getCachedSynthGains() const;
    /** True when a synth is current. Any thread. */
    bool hasCurrentSynth() const noexcept { return currentSynthAtomic.load() != nullptr; }

private:
    /** A FluidSynth synth with the settings object it was built on. */
    struct Synth
    {
        /** A synth at `rate` samples per second (FluidSynth's default rate when not positive). */
        explicit Synth(double rate);
        ~Synth();
        fluid_settings_t* settings = nullptr;
        fluid_synth_t* synth = nullptr;
        int soundFontId = -1;
        /** The level last given to FluidSynth; negative until the first one. */
        double gain = -1.0;
        /** The rate it renders at; not positive for FluidSynth's default. */
        double sampleRate = -1.0;
    };

    void setSynthGain(Synth& synth, double gain);
    void makeCurrent(Synth* synth);
    template <typename Function> void forEachSynth(Function&& function);

    /** Serialises the control side; never taken by the audio thread. */
    mutable juce::CriticalSection controlLock;
    /** Held by the audio thread while it renders, by the control side only to swap synths. */
    juce::CriticalSection lock;

    /** Synths whose SoundFont loaded, by exact file path. */
    std::map<juce::String, std::unique_ptr<Synth>> synthCache;
    /** The current synth when its SoundFont failed to load (not cached). */
    std::unique_ptr<Synth> uncachedSynth;
    /** The synth that renders and receives MIDI; changed under `lock`. */
    Synth* currentSynth = nullptr;
    std::atomic<Synth*> currentSynthAtomic{nullptr};
    /** The path of the last SoundFont asked for. */
    juce::String currentPath;
    /** Negative until `prepareToPlay`. */
    std::atomic<double> sampleRate{-1.0};
    std::atomic<int> numberOfLoads{0};

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(SoundfontAudioSource)
};
