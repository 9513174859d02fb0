/*
 * Plays incoming MIDI through either the framework synthesiser's sine voices or a SoundFont
 * source, as chosen by `mode`. The control side (`setSound` and the `setUsing…` and
 * `switchSoundOff` calls) runs under `controlLock`. It resolves the sound name through the
 * library, reads the sound's gain file, loads the SoundFont and then broadcasts
 * `synthChangeMessage`. The audio side drains the queued messages into `blockMessages`, clears the
 * region, renders in the current mode, and applies the high-pass filters and output gain. The
 * audio side only tries `voiceLock` and the SoundFont render lock, so while a control call holds
 * either one, the block stays silent.
 */
#include "host/SynthAudioSource.h"

#include "core/BuildFlavour.h"
#include "host/SineWaveSound.h"
#include "host/SineWaveVoice.h"

#include <cmath>

SynthAudioSource::SynthAudioSource() : SynthAudioSource(SoundFontLibrary::forProduct(BuildFlavour::productName())) {}

SynthAudioSource::SynthAudioSource(SoundFontLibrary soundFontLibrary) : library(std::move(soundFontLibrary))
{
    // The names are scanned once here; `getAvailableSoundFontNames` scans the disk again only when
    // this first scan found none.
    availableSoundFontNames = library.findSoundFontNames();

    for (int i = 0; i < numberOfSineVoices; ++i)
        synthesiser.addVoice(new SineWaveVoice());
    synthesiser.setCurrentPlaybackSampleRate(initialSampleRate);
    synthesiser.setMinimumRenderingSubdivisionSize(minimumSubBlock);

    messageCollector.reset(initialSampleRate);
    messageCollector.ensureStorageAllocated((size_t) reservedQueueBytes);
    blockMessages.ensureSize((size_t) reservedQueueBytes);
    shiftedMessages.ensureSize((size_t) reservedQueueBytes);
    setFilterCoefficients(initialSampleRate, initialHighPassFrequency, initialHighPassQ);

    sendActionMessage(synthChangeMessage);
}

SynthAudioSource::~SynthAudioSource() = default;

//==================================================================================================
// Sound choice

void SynthAudioSource::setUsingSoundFontSound()
{
    const juce::ScopedLock control(controlLock);

    juce::String resolvedName;
    // `resolvedName` may be the fallback sound's name, and it then replaces `soundName` so that
    // `getSoundName` reports what actually plays.
    const auto file = library.findSoundFontFile(soundName, resolvedName);
    // Neither the named sound nor the fallback has a file, so sine voices take over.
    if (!file.existsAsFile())
    {
        selectSineVoices();
        return;
    }
    soundName = resolvedName;

    soundFontGain = SoundFontLibrary::readGain(file);
    // `loadSoundfont` returns at once when the path equals the last one asked for, without
    // touching any level. The following `setGain` therefore carries a reread gain to the current
    // synth and to every cached synth even then.
    soundfontSource.loadSoundfont(file, soundFontGain);
    soundfontSource.setGain(soundFontGain);

    mode = modeSoundFont;
    // Clearing this flag lets `renderMessages` produce sound again after `switchSoundOff`.
    notReady = false;
    sendActionMessage(synthChangeMessage);
}

void SynthAudioSource::setUsingSineWaveSound()
{
    const juce::ScopedLock control(controlLock);
    selectSineVoices();
}

void SynthAudioSource::selectSineVoices()
{
    mode = modeSine;
    {
        // While this lock is held, `renderSineVoices` fails its try-lock and leaves the block
        // silent, so sounds are never swapped during a render.
        const juce::ScopedLock voices(voiceLock);
        synthesiser.clearSounds();
        synthesiser.allNotesOff(0, false);
        synthesiser.addSound(new SineWaveSound());
    }
    // Notes left in the SoundFont would sound again when it is chosen next.
    soundfontSource.silenceCurrentSynth();
    notReady = false;
    sendActionMessage(synthChangeMessage);
}

void SynthAudioSource::switchSoundOff()
{
    const juce::ScopedLock control(controlLock);
    mode = modeOff;
    // While this flag is set, `renderMessages` outputs only the cleared region and marks the
    // filters for a reset.
    notReady = true;
    soundfontSource.silenceCurrentSynth();
    sendActionMessage(synthChangeMessage);
}

void SynthAudioSource::setSoundName(const juce::String& name)
{
    const juce::ScopedLock control(controlLock);
    soundName = name;
}

juce::String SynthAudioSource::getSoundName() const
{
    const juce::ScopedLock control(controlLock);
    return soundName;
}

double SynthAudioSource::getSoundFontGain() const
{
    const juce::ScopedLock control(controlLock);
    return soundFontGain;
}

juce::StringArray SynthAudioSource::getAvailableSoundFontNames() const
{
    if (!availableSoundFontNames.isEmpty())
        return availableSoundFontNames;
    return library.findSoundFontNames();
}

void SynthAudioSource::setSound(int soundNumber, const juce::String& name)
{
    const juce::ScopedLock control(controlLock);
    soundName = name;
    switch (soundNumber)
    {
        // The old mode number is treated exactly like the current SoundFont mode.
        case modeSoundFontOld:
        case modeSoundFont:
            // Without any SoundFont on disk, sine voices are used. The calls below take
            // `controlLock` again, which `juce::CriticalSection` allows because it is re-entrant.
            if (getAvailableSoundFontNames().isEmpty())
                setUsingSineWaveSound();
            else
                setUsingSoundFontSound();
            break;
        case modeSine: setUsingSineWaveSound(); break;
        case modeOff: switchSoundOff(); break;
        // An unknown number keeps the mode, but in SoundFont mode the new `soundName` is looked up
        // and loaded.
        default:
            if (mode.load() == modeSoundFont)
                setUsingSoundFontSound();
            break;
    }
}

void SynthAudioSource::setOutputGain(float gain)
{
    // A NaN or infinite gain is ignored and the previous level stays.
    if (!std::isfinite(gain))
        return;
    outputGainValue = juce::jlimit(minimumOutputGain, maximumOutputGain, gain);
}

//==================================================================================================
// MIDI queue and audio

void SynthAudioSource::addMessageToQueue(const juce::MidiMessage& message)
{
    messageCollector.addMessageToQueue(message);
}

void SynthAudioSource::setFilterCoefficients(double sampleRate, double frequency, double q)
{
    const auto coefficients = juce::IIRCoefficients::makeHighPass(sampleRate, frequency, q);
    for (auto& filter : highPass)
    {
        filter.setCoefficients(coefficients);
        // New coefficients would misbehave with history computed under the old ones, so each
        // filter's state is cleared.
        filter.reset();
    }
}

void SynthAudioSource::prepareToPlay(int samplesPerBlockExpected, double sampleRate)
{
    // A rate that is not positive changes nothing, including the queue and the SoundFont synths.
    if (sampleRate <= 0.0)
        return;
    messageCollector.reset(sampleRate);
    messageCollector.ensureStorageAllocated((size_t) reservedQueueBytes);
    blockMessages.ensureSize((size_t) reservedQueueBytes);
    shiftedMessages.ensureSize((size_t) reservedQueueBytes);

    setFilterCoefficients(sampleRate, highPassFrequency, highPassQ);
    {
        const juce::ScopedLock voices(voiceLock);
        synthesiser.setCurrentPlaybackSampleRate(sampleRate);
    }
    soundfontSource.prepareToPlay(samplesPerBlockExpected, sampleRate);
}

void SynthAudioSource::releaseResources()
{
    soundfontSource.releaseResources();
}

void SynthAudioSource::getNextAudioBlock(const juce::AudioSourceChannelInfo& info)
{
    if (info.buffer != nullptr)
        getNextAudioBlock(*info.buffer, info.startSample, info.numSamples);
}

void SynthAudioSource::getNextAudioBlock(juce::AudioBuffer<float>& buffer, int startSample, int numSamples)
{
    if (numSamples <= 0)
        return;
    blockMessages.clear();
    messageCollector.removeNextBlockOfMessages(blockMessages, numSamples);
    renderMessages(buffer, startSample, numSamples, blockMessages);
}

void SynthAudioSource::renderNextBlock(juce::AudioBuffer<float>& buffer, const juce::MidiBuffer& blockNotes,
                                       int startSample, int numSamples)
{
    if (numSamples <= 0)
        return;
    blockMessages.clear();
    messageCollector.removeNextBlockOfMessages(blockMessages, numSamples);
    // Host notes are added after the queued messages and keep their positions within
    // 0..numSamples.
    blockMessages.addEvents(blockNotes, 0, numSamples, 0);
    renderMessages(buffer, startSample, numSamples, blockMessages);
}

void SynthAudioSource::renderMessages(juce::AudioBuffer<float>& buffer, int startSample, int numSamples,
                                      const juce::MidiBuffer& messages)
{
    if (numSamples <= 0)
        return;
    // Clearing first means every early return below leaves silence rather than stale samples.
    for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
        buffer.clear(channel, startSample, numSamples);
    if (notReady.load())
    {
        // Whatever the filter still holds would otherwise sound when the sound comes back.
        filterIsClear = false;
        return;
    }
    if (!filterIsClear)
    {
        for (auto& filter : highPass)
            filter.reset();
        filterIsClear = true;
    }

    if (mode.load() == modeSoundFont)
        renderSoundFont(buffer, startSample, numSamples, messages);
    else
        renderSineVoices(buffer, startSample, numSamples, messages);

    // Only as many channels as there are filters are filtered; further channels get only the gain.
    for (int channel = 0; channel < juce::jmin(buffer.getNumChannels(), (int) std::size(highPass)); ++channel)
        highPass[channel].processSamples(buffer.getWritePointer(channel, startSample), numSamples);
    buffer.applyGain(startSample, numSamples, outputGainValue.load());
}

void SynthAudioSource::renderSoundFont(juce::AudioBuffer<float>& buffer, int startSample, int numSamples,
                                       const juce::MidiBuffer& messages)
{
    // While `loadSoundfont` swaps synths under this lock, the block stays silent instead of
    // waiting.
    const juce::ScopedTryLock render(soundfontSource.getRenderLock());
    if (!render.isLocked())
        return;

    // The block is split at its messages so that each takes effect at its own sample; splits
    // after the first are at least `minimumSubBlock` long, closer messages share a split.
    int start = 0;
    int remaining = numSamples;
    int minimumSplit = 1;
    auto apply = [this](const juce::MidiMessageMetadata& event)
    { soundfontSource.processMidi(event.data, event.numBytes); };

    for (auto it = messages.cbegin(); it != messages.cend(); ++it)
    {
        const auto event = *it;
        if (event.samplePosition < 0)
            continue;
        const int distance = event.samplePosition - start;
        // An event at or beyond the block's end first renders the remaining samples and is then
        // applied. For example, with 64 samples and an event at 70, samples 0..63 are rendered and
        // then the event is applied. Any later events are only applied.
        if (remaining == 0 || distance >= remaining)
        {
            if (remaining > 0)
                soundfontSource.render(buffer, startSample + start, remaining);
            remaining = 0;
            apply(event);
            continue;
        }
        // An event too close to the last split is applied early, at that split. With a
        // `minimumSubBlock` of 32, after a split at 10, an event at 12 (distance 2) takes effect
        // at sample 10. The first split only needs distance 1, so an event at 0 is applied before
        // any rendering.
        if (distance < minimumSplit)
        {
            apply(event);
            continue;
        }
        soundfontSource.render(buffer, startSample + start, distance);
        apply(event);
        start += distance;
        remaining -= distance;
        minimumSplit = minimumSubBlock;
    }
    // The samples after the last split are rendered here; if no event split the block, this
    // renders all of it.
    if (remaining > 0)
        soundfontSource.render(buffer, startSample + start, remaining);
}

void SynthAudioSource::renderSineVoices(juce::AudioBuffer<float>& buffer, int startSample, int numSamples,
                                        const juce::MidiBuffer& messages)
{
    const juce::ScopedTryLock voices(voiceLock);
    if (!voices.isLocked())
        return;

    // The framework's synthesiser counts positions from the buffer's start.
    const juce::MidiBuffer* positioned = &messages;
    // `addEvents` keeps the events in 0..numSamples and adds `startSample` to each position, so an
    // event at 5 with `startSample` 100 lands at 105.
    if (startSample != 0)
    {
        shiftedMessages.clear();
        shiftedMessages.addEvents(messages, 0, numSamples, startSample);
        positioned = &shiftedMessages;
    }
    synthesiser.renderNextBlock(buffer, *positioned, startSample, numSamples);
}
