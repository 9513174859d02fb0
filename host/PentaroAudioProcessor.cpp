#include "host/PentaroAudioProcessor.h"

#include "core/BuildFlavour.h"
#include "core/Clock.h"
#include "core/MessageThread.h"
#include "engine/PreviewNoteSink.h"
#include "generator/GeneratorModel.h"
#include "generator/PreviewSynthSeam.h"
#include "host/DawSyncedMidiFilePlayer.h"
#include "host/SynthAudioSource.h"
#include "persistence/LoadSave.h"

#include <cmath>

namespace
{
    /** The label of the framework's file chooser, in the product's spelling. */
    constexpr const char* translationTable = "language: English\n"
                                             "\"file:\" = \"File:\"\n";

    juce::AudioPlayHead::CurrentPositionInfo toCurrentPositionInfo(const juce::AudioPlayHead::PositionInfo& info)
    {
        juce::AudioPlayHead::CurrentPositionInfo result;
        result.bpm = info.getBpm().orFallback(ClockTickManager::defaultBpm);
        if (const auto signature = info.getTimeSignature())
        {
            result.timeSigNumerator = signature->numerator;
            result.timeSigDenominator = signature->denominator;
        }
        result.timeInSamples = info.getTimeInSamples().orFallback(0);
        result.timeInSeconds = info.getTimeInSeconds().orFallback(0.0);
        result.editOriginTime = info.getEditOriginTime().orFallback(0.0);
        result.ppqPosition = info.getPpqPosition().orFallback(0.0);
        result.ppqPositionOfLastBarStart = info.getPpqPositionOfLastBarStart().orFallback(0.0);
        if (const auto frameRate = info.getFrameRate())
            result.frameRate = *frameRate;
        result.isPlaying = info.getIsPlaying();
        result.isRecording = info.getIsRecording();
        if (const auto loop = info.getLoopPoints())
        {
            result.ppqLoopStart = loop->ppqStart;
            result.ppqLoopEnd = loop->ppqEnd;
        }
        result.isLooping = info.getIsLooping();
        // Host values are outside input: the engine divides by the tempo.
        if (!std::isfinite(result.bpm) || result.bpm <= 0.0)
            result.bpm = ClockTickManager::defaultBpm;
        if (!std::isfinite(result.ppqPosition))
            result.ppqPosition = 0.0;
        return result;
    }

    juce::AudioPlayHead::CurrentPositionInfo defaultPosition()
    {
        juce::AudioPlayHead::CurrentPositionInfo result;
        result.bpm = ClockTickManager::defaultBpm;
        result.timeSigNumerator = ClockTickManager::defaultTimeSigNumerator;
        result.timeSigDenominator = ClockTickManager::defaultTimeSigDenominator;
        return result;
    }

    /** A lock of the message thread when the calling thread is another one; null on the message
        thread or without a message manager. */
    std::unique_ptr<juce::MessageManagerLock> holdMessageThreadFromElsewhere()
    {
        if (MessageThread::isCurrentOrAbsent())
            return nullptr;
        return std::make_unique<juce::MessageManagerLock>();
    }

    /** Flush-to-zero and denormals-are-zero for the scope; the previous mode comes back after. */
    using DenormalsOff = juce::ScopedNoDenormals;
}

PentaroAudioProcessor::PentaroAudioProcessor()
    : AudioProcessor(BusesProperties().withOutput(outputBusName, juce::AudioChannelSet::stereo(), true)),
      messageThreadHeld(holdMessageThreadFromElsewhere()),
      pluginModel([] { return std::make_unique<SynthAudioSource>(); }), positionFollower(wrapperType == wrapperType_LV2)
{
    usePageEngine = BuildFlavour::productVariant() != generatorVariant;

    if (usePageEngine)
    {
        auto parameter =
            std::make_unique<juce::AudioParameterInt>(juce::ParameterID{internalChangeParameterId, 1},
                                                      internalChangeParameterName, 0, internalChangeParameterMax, 0);
        internalChangeParameter = parameter.get();
        addParameter(parameter.release());
        internalChangeParameter->addListener(this);
    }

    // Every instance installs a fresh table; the framework owns it.
    juce::LocalisedStrings::setCurrentMappings(new juce::LocalisedStrings(translationTable, false));

    if (!usePageEngine)
    {
        clockTickManager =
            std::make_unique<ClockTickManager>(pluginModel.previewNoteSink, juce::PluginHostType().isReaper());
        // The generator model takes no clock ticks itself; its player does, and the model owns it.
        if (auto* generator = GeneratorModel::of(pluginModel))
        {
            auto player = std::make_unique<DawSyncedMidiFilePlayer>();
            midiFilePlayer = player.get();
            clockTickManager->addClockTickSubscriber(midiFilePlayer);
            generator->setDawSyncedMidiFilePlayer(std::move(player));
            // The generator chooses the preview sound of the patch it plays, once the preview
            // synthesizer offers that seam.
            if (auto* sound = dynamic_cast<PreviewSynthSeam*>(pluginModel.previewSynth.get()))
                generator->setPreviewSynth(sound);
        }
    }

    pluginModel.addActionListener(this);
    messageThreadHeld.reset();
}

PentaroAudioProcessor::~PentaroAudioProcessor()
{
    // Released after the members, the model last among them.
    messageThreadHeld = holdMessageThreadFromElsewhere();
    if (internalChangeParameter != nullptr)
        internalChangeParameter->removeListener(this);
    clockTickManager.reset();
    pluginModel.removeActionListener(this);
}

const juce::String PentaroAudioProcessor::getName() const
{
    return BuildFlavour::productName();
}

void PentaroAudioProcessor::prepareToPlay(double sampleRate, int samplesPerBlock)
{
    positionFollower.reset();
    previousBlockLength = 0;

    if (clockTickManager != nullptr)
    {
        clockTickManager->setSampleRate(sampleRate);
        if (auto* synth = clockTickManager->getSynth())
            synth->prepareToPlay(samplesPerBlock, sampleRate);
        clockTickManager->resetClock();
        return;
    }

    pluginModel.sampleRate = std::isfinite(sampleRate) && sampleRate > 0.0 ? sampleRate : PageEngine::defaultSampleRate;
    if (pluginModel.previewNoteSink != nullptr)
        pluginModel.previewNoteSink->prepareToPlay(samplesPerBlock, sampleRate);
    pluginModel.resetTickClock();
}

void PentaroAudioProcessor::releaseResources()
{
    if (clockTickManager != nullptr)
    {
        if (auto* synth = clockTickManager->getSynth())
            synth->releaseResources();
        return;
    }
    if (pluginModel.previewNoteSink != nullptr)
        pluginModel.previewNoteSink->releaseResources();
}

void PentaroAudioProcessor::updateCurrentTimeInfoFromHost()
{
    juce::Optional<juce::AudioPlayHead::PositionInfo> reported;
    if (auto* head = getPlayHead())
        reported = head->getPosition();
    const double sampleRate = clockTickManager != nullptr ? clockTickManager->getSampleRate() : pluginModel.sampleRate;
    const auto position = positionFollower.next(reported, previousBlockLength, sampleRate);

    if (usePageEngine)
    {
        if (position.hasValue())
        {
            pluginModel.hostPosition = toCurrentPositionInfo(*position);
            pluginModel.calculateTickAdder(true);
        }
        else
        {
            pluginModel.hostPosition = defaultPosition();
            pluginModel.calculateTickAdder(false);
        }
    }

    if (clockTickManager != nullptr)
        clockTickManager->updateFromHost(position);
}

const juce::MidiBuffer& PentaroAudioProcessor::runFlavourStep(juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    const int numSamples = buffer.getNumSamples();
    previousBlockLength = numSamples;
    if (usePageEngine || clockTickManager == nullptr)
        return pluginModel.processBlock(numSamples, midi, &buffer);
    return clockTickManager->processBlock(numSamples, midi, buffer);
}

void PentaroAudioProcessor::processBlock(juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    updateCurrentTimeInfoFromHost();
    const DenormalsOff denormalsOff;

    for (int channel = getTotalNumInputChannels(); channel < getTotalNumOutputChannels(); ++channel)
        buffer.clear(channel, 0, buffer.getNumSamples());

    const auto& output = runFlavourStep(buffer, midi);
    midi.clear();
    midi.addEvents(output, 0, -1, 0);
    soundingNotes.follow(midi);
    bypassed = false;
}

void PentaroAudioProcessor::processBlockBypassed(juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    updateCurrentTimeInfoFromHost();
    runFlavourStep(buffer, midi);

    // The clock ran, but the host hears nothing: only the first bypassed block ends what sounded.
    midi.clear();
    if (!bypassed)
        soundingNotes.endAll(midi, 0);
    bypassed = true;
    buffer.clear();
}

PentaroAudioProcessor::EditorFactory PentaroAudioProcessor::editorFactory = nullptr;

juce::AudioProcessorEditor* PentaroAudioProcessor::createEditor()
{
    if (editorFactory != nullptr)
        return editorFactory(*this);
    return new juce::GenericAudioProcessorEditor(*this);
}

void PentaroAudioProcessor::getStateInformation(juce::MemoryBlock& destination)
{
    // On the message thread the state is published from the models first (only what changed
    // since is built); any other thread stores what was published last and never waits for the
    // message thread.
    const auto state = MessageThread::isCurrentOrAbsent() ? pluginModel.publishHostStateForHost()
                                                          : pluginModel.getPublishedHostState();
    if (state != nullptr)
        state->writeChunk(destination);
}

void PentaroAudioProcessor::setStateInformation(const void* data, int sizeInBytes)
{
    restoreState(data, sizeInBytes);
}

bool PentaroAudioProcessor::restoreState(const void* data, int sizeInBytes)
{
    if (data == nullptr || sizeInBytes <= 0)
        return false;
    // Parsed on the calling thread; the model takes it whole (see PluginModel::restoreHostState).
    // A chunk larger than any state of this flavour is refused unread, one with more elements or
    // attributes than a page-engine state holds before it is parsed.
    auto chunk = usePageEngine ? LoadSave::parseStateChunk(data, (size_t) sizeInBytes)
                               : LoadSave::parseStateChunk(data, (size_t) sizeInBytes, maxStateTextBytes(), {});
    int restoredNumber = 0;
    const bool setsNumber = internalChangeParameter != nullptr && chunk != nullptr &&
                            LoadSave::readRestoredChangeNumber(*chunk, restoredNumber);
    if (!pluginModel.restoreHostState(std::move(chunk)))
        return false;
    if (!setsNumber)
        return true;
    // Hosts read the parameters the moment the restore returns, also while the models take the
    // state later (a restore on another thread than the message thread); and a host wants no
    // notice of its own restore. So the parameter takes the restored number here, as the host
    // would set it (setValue tells no listener), after the hand-over (see actionListenerCallback).
    auto& parameter = static_cast<juce::AudioProcessorParameter&>(*internalChangeParameter);
    parameter.setValue(internalChangeParameter->getNormalisableRange().convertTo0to1((float) restoredNumber));
    return true;
}

size_t PentaroAudioProcessor::maxStateTextBytes()
{
    return BuildFlavour::productVariant() == generatorVariant ? GeneratorModel::maxStateBytes
                                                              : LoadSave::maxStateChunkBytes;
}

bool PentaroAudioProcessor::isBusesLayoutSupported(const BusesLayout& layouts) const
{
    return layouts.getMainOutputChannelSet() == juce::AudioChannelSet::stereo();
}

void PentaroAudioProcessor::parameterValueChanged(int, float)
{
    if (internalChangeParameter != nullptr)
        pluginModel.setInternalChangeNumber(internalChangeParameter->get());
}

void PentaroAudioProcessor::actionListenerCallback(const juce::String&)
{
    if (auto* page = pluginModel.getCurrentPage(); page != nullptr && page->quiet.load())
        return;

    if (!pluginModel.hostNoticesEnabled.load())
    {
        if (Clock::nowMs() - pluginModel.constructionTime > PluginModel::hostNoticeQuietPeriodMs)
            pluginModel.hostNoticesEnabled = true;
        else
            return;
    }

    if (!usePageEngine || internalChangeParameter == nullptr)
        return;

    const int number = pluginModel.internalChangeNumber.load();
    if (number == internalChangeParameter->get())
        return;
    // A state restored on a host's thread set the parameter already, and the models still hold
    // the number it replaces until the timer takes it. Asked after the parameter was read: a
    // restore hands its state over before it sets the parameter.
    if (pluginModel.hasPendingHostState())
        return;
    internalChangeParameter->setValueNotifyingHost(
        internalChangeParameter->getNormalisableRange().convertTo0to1((float) number));
}
