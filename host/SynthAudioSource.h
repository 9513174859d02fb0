#pragma once

#include "app/PreviewSynthServices.h"
#include "host/SineVoiceSynthesiser.h"
#include "host/SoundFontLibrary.h"
#include "host/SoundfontAudioSource.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_audio_devices/juce_audio_devices.h>
#include <juce_events/juce_events.h>

#include <atomic>

/** The preview synthesizer: sounds the plug-in's MIDI inside the plug-in, through a SoundFont
    (FluidSynth, `SoundfontAudioSource`) or simple sine voices, then through a high-pass filter
    and an output gain.

    Modes: 0 sound off (nothing rendered), 2 sine voices, 3 SoundFont. Every switch sends
    "synthChange" through the broadcaster.

    Threads:
    - Producers queue time-stamped MIDI with `addMessageToQueue` from any thread (the clock-tick
      manager and the page engine do it on the audio thread itself).
    - The audio thread calls `getNextAudioBlock`. It never waits: the voices and the SoundFont are
      guarded by locks it only tries; while a switch holds one, the block is silent.
    - The control side (sound switches, sound name, output gain, the SoundFont list) may be
      called from the message thread or a worker thread; a lock of its own serialises it.
    - `prepareToPlay` and `releaseResources` run while the host does not process.
*/
class SynthAudioSource : public juce::AudioSource, public juce::ActionBroadcaster, public PreviewSynthServices
{
public:
    /** Sent on every sound switch. */
    static constexpr const char* synthChangeMessage = "synthChange";
    /** The sound name of a new synthesizer. */
    static constexpr const char* defaultSoundName = SoundFontLibrary::fallbackSoundName;

    /** Sound modes. A stored mode 1 (an older name of the SoundFont mode) reads like 3. */
    static constexpr int modeOff = 0;
    static constexpr int modeSoundFontOld = 1;
    static constexpr int modeSine = 2;
    static constexpr int modeSoundFont = 3;

    static constexpr int numberOfSineVoices = 12;
    /** The output high-pass filter. */
    static constexpr double highPassFrequency = 71.0;
    static constexpr double highPassQ = 0.42;
    /** Its setting before the first `prepareToPlay`. */
    static constexpr double initialSampleRate = 44100.0;
    static constexpr double initialHighPassFrequency = 35.0;
    static constexpr double initialHighPassQ = 1.0;
    /** The output level, as the level control offers it. */
    static constexpr float minimumOutputGain = 0.0f;
    static constexpr float maximumOutputGain = 1.0f;
    /** A SoundFont split between two messages renders at least this many samples at a time
        (the first split of a block may be as short as one sample). */
    static constexpr int minimumSubBlock = 32;
    /** Bytes of queued MIDI held without allocating (about 1300 three-byte messages). */
    static constexpr int reservedQueueBytes = 16384;

    /** A synthesizer over the product's sounds folders. Message thread. */
    SynthAudioSource();
    /** A synthesizer over the given sounds folders (tests, tools). Message thread. */
    explicit SynthAudioSource(SoundFontLibrary library);
    ~SynthAudioSource() override;

    //==============================================================================================
    // Sound choice: control side (message thread or worker thread, never the audio thread)

    /** Switches to the SoundFont of the sound name (the user's "Grand Piano" when it has none,
        which then becomes the sound name; sine voices when there is no such file either). Reads
        the SoundFont's gain file and gives its level to every FluidSynth synth. Sends
        "synthChange" unless it fell back to the sine voices (which send it). */
    void setUsingSoundFontSound() override;

    /** Switches to the sine voices (every sounding voice ends at once) and sends "synthChange". */
    void setUsingSineWaveSound() override;

    /** Switches the sound off (mode 0, nothing rendered) and sends "synthChange". */
    void switchSoundOff();

    /** The sound name used by the next `setUsingSoundFontSound`. */
    void setSoundName(const juce::String& name) override;

    /** The SoundFont names found when the synthesizer was built; when there were none, a fresh
        search (not stored). */
    juce::StringArray getAvailableSoundFontNames() const override;

    /** 0 off, 2 sine, 3 SoundFont. Any thread. */
    int getMode() const noexcept override { return mode.load(); }
    /** True while nothing is rendered (before the first sound choice, and with the sound off).
        Any thread. */
    bool isNotReady() const noexcept { return notReady.load(); }
    /** The level read from the current SoundFont's gain file. */
    double getSoundFontGain() const;

    /** The output level (0 to 1, clamped; a value that is not finite is ignored). Takes effect at
        the next block. Any thread. */
    void setOutputGain(float gain) override;
    /** The output level. Any thread. */
    float getOutputGain() const noexcept override { return outputGainValue.load(); }

    /** The SoundFont source (its inspection functions serve tests and benchmarks). */
    SoundfontAudioSource& getSoundfontSource() noexcept { return soundfontSource; }
    const SoundFontLibrary& getLibrary() const noexcept { return library; }

    //==============================================================================================
    // PreviewSoundState: the sound in the page-engine state

    /** The mode, 0, 2 or 3. */
    int getSoundNumber() const override { return getMode(); }
    /** The sound name. */
    juce::String getSoundName() const override;
    /** Restores a stored sound: the name first, then 1 or 3 the SoundFont sound when any SoundFont
        is available (else the sine voices), 2 the sine voices, 0 sound off; any other number keeps
        the mode (reloading the SoundFont for the new name in SoundFont mode). */
    void setSound(int soundNumber, const juce::String& soundName) override;

    //==============================================================================================
    // MIDI queue and audio

    /** Queues a message whose time stamp is in seconds on the high-resolution millisecond counter
        (`juce::Time::getMillisecondCounterHiRes() * 0.001`, plus the offset into the block). Any
        thread; allocates nothing while the queue holds fewer than `reservedQueueBytes`. */
    void addMessageToQueue(const juce::MidiMessage& message) override;

    /** Prepares queue, filter, gain, voices and SoundFonts for the sample rate. While the host
        does not process. */
    void prepareToPlay(int samplesPerBlockExpected, double sampleRate) override;

    /** Resets every FluidSynth synth; voices and queue stay. While the host does not process. */
    void releaseResources() override;

    /** Renders the queued messages into the region: clears it, takes the block's messages from
        the queue, renders them with the SoundFont (split at the messages) or the sine voices, then
        runs the filter and the gain. Silent while not ready (the messages are dropped). Audio
        thread; real-time safe. */
    void getNextAudioBlock(const juce::AudioSourceChannelInfo& info) override;

    /** The same for a buffer region (the page engine's call). Audio thread. */
    void getNextAudioBlock(juce::AudioBuffer<float>& buffer, int startSample, int numSamples) override;
    /** The same with the notes of this block at their own sample positions (the clock-tick
        manager's call; queued messages would land where the collector places them by arrival).
        Audio thread; real-time safe while the block's notes fit the reserved storage. */
    void renderNextBlock(juce::AudioBuffer<float>& buffer, const juce::MidiBuffer& blockNotes, int startSample,
                         int numSamples) override;

    /** Renders `messages` (sample positions counted from `startSample`) into the region the way
        `getNextAudioBlock` renders the queued ones: cleared, silent while not ready, then the
        sound, the filter and the gain. The queue is left alone. Audio thread; real-time safe. */
    void renderMessages(juce::AudioBuffer<float>& buffer, int startSample, int numSamples,
                        const juce::MidiBuffer& messages);

private:
    void selectSineVoices();
    void renderSoundFont(juce::AudioBuffer<float>& buffer, int startSample, int numSamples,
                         const juce::MidiBuffer& messages);
    void renderSineVoices(juce::AudioBuffer<float>& buffer, int startSample, int numSamples,
                          const juce::MidiBuffer& messages);
    void setFilterCoefficients(double sampleRate, double frequency, double q);

    const SoundFontLibrary library;

    /** Serialises the control side; never taken by the audio thread. */
    mutable juce::CriticalSection controlLock;
    /** Guards the voices and sounds; the audio thread only tries it. */
    juce::CriticalSection voiceLock;

    juce::MidiMessageCollector messageCollector;
    /** The block's messages, reserved in `prepareToPlay`. Audio thread. */
    juce::MidiBuffer blockMessages;
    /** The same, moved to the region's start sample when it is not 0. Audio thread. */
    juce::MidiBuffer shiftedMessages;

    juce::StringArray availableSoundFontNames;
    juce::String soundName{defaultSoundName};
    double soundFontGain = SoundFontLibrary::defaultGain;

    SineVoiceSynthesiser synthesiser;
    /** One filter per stereo channel, sharing one set of coefficients. */
    juce::IIRFilter highPass[2];
    /** False once a block was skipped while not ready: the filter is cleared before it runs
        again. Audio thread. */
    bool filterIsClear = true;

    SoundfontAudioSource soundfontSource;

    std::atomic<bool> notReady{true};
    std::atomic<int> mode{modeOff};
    std::atomic<float> outputGainValue{1.0f};

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(SynthAudioSource)
};
