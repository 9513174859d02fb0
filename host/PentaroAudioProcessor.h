#pragma once

#include "app/PluginModel.h"
#include "host/ClockTickManager.h"
#include "host/HostPositionFollower.h"
#include "host/SoundingNotes.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

class DawSyncedMidiFilePlayer;

/** The object the host talks to: one per plug-in instance. It owns the instance's plug-in model
    and, in the generator flavour (variant "2"), the clock-tick manager, answers the host's
    identity and capability queries, keeps the state in the host's project and runs one block at a
    time.

    The block step depends on the flavour: the generator flavour walks the host's transport tick
    by tick and plays the active patch's MIDI (ClockTickManager with the host-synced player); the
    page-engine flavours hand the block to PluginModel::processBlock.

    Threads: construction, destruction, the editor and the action messages on the message thread;
    the state chunk on any thread (hosts save and restore on threads of their own); `processBlock`,
    `processBlockBypassed` and `updateCurrentTimeInfoFromHost` on the host's audio thread;
    `prepareToPlay` and `releaseResources` while the host does not process. The processor holds no
    lock of its own.
*/
class PentaroAudioProcessor : public juce::AudioProcessor,
                              public juce::AudioProcessorParameter::Listener,
                              public juce::ActionListener
{
public:
    /** The page-engine flavours' host parameter that mirrors the internal change number. */
    static constexpr const char* internalChangeParameterId = "mInternalChangeParameter";
    static constexpr const char* internalChangeParameterName = "InternalChange";
    static constexpr int internalChangeParameterMax = 1000;
    /** The output bus. */
    static constexpr const char* outputBusName = "Output";
    /** The variant that runs the generator. */
    static constexpr const char* generatorVariant = "2";
    /** The name of the one program. */
    static constexpr const char* programName = "Default";

    /** Builds the model, the clock of the generator flavour or the host parameter of the others.
        Message thread (the plug-in client). */
    PentaroAudioProcessor();
    ~PentaroAudioProcessor() override;

    const juce::String getName() const override;

    void prepareToPlay(double sampleRate, int samplesPerBlock) override;
    void releaseResources() override;

    using AudioProcessor::processBlock;
    using AudioProcessor::processBlockBypassed;
    /** One host block: host time, the flavour step, the MIDI output. Audio thread. */
    void processBlock(juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    /** A bypassed block: the clock and the file loop keep running, but the host gets no MIDI
        apart from the note-offs of the notes that sounded when the bypass began (in its first
        block), and silence. Audio thread. */
    void processBlockBypassed(juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;

    double getTailLengthSeconds() const override { return 0.0; }
    bool acceptsMidi() const override { return true; }
    bool producesMidi() const override { return true; }
    bool isMidiEffect() const override { return false; }

    /** Makes the product's plug-in window for a processor. The window lives in a layer above this
        one, so the plug-in's entry sets the factory; without one the host gets the framework's
        generic editor. Message thread. */
    using EditorFactory = juce::AudioProcessorEditor* (*) (PentaroAudioProcessor&);
    static EditorFactory editorFactory;

    /** The window of `editorFactory`. Message thread. */
    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override { return true; }

    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram(int) override {}
    /** The one program's name, which hosts list (the LV2 data makes a preset of it). */
    const juce::String getProgramName(int) override { return programName; }
    void changeProgramName(int, const juce::String&) override {}

    /** The generator's element (variant "2") or the page-engine state, as binary XML: on the
        message thread as the models hold it (built again only where they changed since the
        state was last published), on any other thread the state published last
        (PluginModel::getPublishedHostState), byte for byte what the message thread stores for the
        same models. Any thread; never waits for the message thread. */
    void getStateInformation(juce::MemoryBlock& destination) override;
    /** Restores a state written by `getStateInformation`; anything else (not binary XML, another
        root) leaves the current state as it is. Parses on the calling thread; from another
        thread than the message thread the state is handed over whole (see
        PluginModel::restoreHostState). When it returns, a save stores the restored state and
        "InternalChange" holds its change number, set without a notice to the host (a restore
        is not a change of the user's). Any thread; never waits for the message thread. */
    void setStateInformation(const void* data, int sizeInBytes) override;
    /** `setStateInformation` that tells whether the chunk held a state of this flavour, which it
        restored (true); for anything else it changes nothing and returns false. Any thread;
        never waits for the message thread. */
    bool restoreState(const void* data, int sizeInBytes);

    /** The most bytes of text a state chunk of this build's flavour holds: what
        `setStateInformation` reads at most, and so the largest state worth keeping. Any thread. */
    static size_t maxStateTextBytes();

    /** True only for a stereo main output; input buses are not examined. */
    bool isBusesLayoutSupported(const BusesLayout& layouts) const override;

    /** The host moved "InternalChange": the model takes its value. Any thread. */
    void parameterValueChanged(int parameterIndex, float newValue) override;
    void parameterGestureChanged(int, bool) override {}

    /** Any message of the plug-in model: mirrors the internal change number to the host once the
        quiet period after construction is over (page-engine flavours); not while a restored
        state waits for the message thread. Message thread. */
    void actionListenerCallback(const juce::String& message) override;

    /** Reads the host's play head for the block that starts now. Audio thread. */
    void updateCurrentTimeInfoFromHost();

    /** The generator flavour's host-synced player (owned by the generator model), or null. */
    DawSyncedMidiFilePlayer* getDawSyncedMidiFilePlayer() const noexcept { return midiFilePlayer; }

private:
    /** Holds the message thread between two messages while the model is built or torn down on
        another thread: hosts create and destroy instances on threads of their own (a scan
        creates one and destroys it at once) while the plug-in's message thread delivers what the
        model posts, and a message must never meet a model half built or half destroyed. Null on
        the message thread. Declared before the model, so that it is held until the model is
        gone. */
    std::unique_ptr<juce::MessageManagerLock> messageThreadHeld;

public:
    /** The instance's model, built right after the framework base. */
    PluginModel pluginModel;
    /** "InternalChange" in the page-engine flavours, owned by the framework; null in variant "2". */
    juce::AudioParameterInt* internalChangeParameter = nullptr;
    /** The generator flavour's clock; null in every other flavour. */
    std::unique_ptr<ClockTickManager> clockTickManager;
    /** false in the generator flavour, true in all others: decides the audio path. */
    bool usePageEngine = true;

private:
    /** The flavour step: the page engine or the clock. Returns the block's MIDI output. */
    const juce::MidiBuffer& runFlavourStep(juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi);

    /** Owned by the generator model, which outlives the clock that calls it. */
    DawSyncedMidiFilePlayer* midiFilePlayer = nullptr;
    HostPositionFollower positionFollower;
    /** Length of the previous block, for the position follower. */
    int previousBlockLength = 0;
    /** What the plug-in has sent and not ended, ended when a bypass begins. */
    SoundingNotes soundingNotes;
    /** The previous block was bypassed. */
    bool bypassed = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(PentaroAudioProcessor)
};
