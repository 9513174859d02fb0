#include "host/SoundfontAudioSource.h"

#include "persistence/RegularFile.h"

#include <fluidsynth.h>

#include <mutex>
#include <new>

namespace
{
    /** FluidSynth writes its messages (a SoundFont without drum presets warns on every synth) to
        the process's console, which in a plug-in is the host's. They are dropped: some come from
        the audio thread (a voice stolen when the polyphony runs out), where nothing may allocate
        or write; a SoundFont that does not load is known from the result of loading it. */
    void logQuietly(int, const char*, void*) {}

    void routeFluidSynthLog()
    {
        static std::once_flag routed;
        std::call_once(routed,
                       []
                       {
                           for (int level = FLUID_PANIC; level <= FLUID_DBG; ++level)
                               fluid_set_log_function(level, logQuietly, nullptr);
                       });
    }

    /** Changes a live synth's sample rate. FluidSynth recommends a new synth instead, but the
        cached synths keep their loaded SoundFont, and a rate change only happens while the host
        does not process. */
    void changeSampleRate(fluid_synth_t* synth, double sampleRate)
    {
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
        fluid_synth_set_sample_rate(synth, (float) sampleRate);
#pragma GCC diagnostic pop
    }
}

namespace
{
    /** FluidSynth reads the SoundFont through these callbacks from the file this source opened
        and checked (RegularFile::Reader), never by a name of its own: a name can be swapped for a
        named pipe between a check and an open, and a pipe would block the loading thread for good.
        The name FluidSynth is given stands for the opened file; it lies below /dev/null, so no
        loader that opens by name (FluidSynth's own, the DLS one) can open anything by it. It
        names the file's identity, so that FluidSynth's sample cache shares the samples of one
        unchanged file between synths, as it does for a file opened by name. */
    struct SoundFontBeingLoaded
    {
        const RegularFile::Reader* file = nullptr;
        juce::String name;
    };
    thread_local SoundFontBeingLoaded soundFontBeingLoaded;

    /** One open of the file by FluidSynth: its own read position. */
    struct SoundFontHandle
    {
        const RegularFile::Reader& file;
        juce::int64 position = 0;
    };

    void* openSoundFont(const char* name)
    {
        const auto& loading = soundFontBeingLoaded;
        if (loading.file == nullptr || name == nullptr || loading.name != juce::CharPointer_UTF8(name))
            return nullptr;
        return new (std::nothrow) SoundFontHandle{*loading.file};
    }

    int readSoundFont(void* buffer, fluid_long_long_t count, void* handle)
    {
        auto& open = *static_cast<SoundFontHandle*>(handle);
        if (count < 0 || count > open.file.getSize() - open.position)
            return FLUID_FAILED;
        auto* bytes = static_cast<char*>(buffer);
        for (juce::int64 done = 0; done < count;)
        {
            const auto got = open.file.readAt(open.position + done, bytes + done, (size_t) (count - done));
            if (got <= 0)
                return FLUID_FAILED;
            done += got;
        }
        open.position += count;
        return FLUID_OK;
    }

    int seekSoundFont(void* handle, fluid_long_long_t offset, int origin)
    {
        auto& open = *static_cast<SoundFontHandle*>(handle);
        const juce::int64 base = origin == SEEK_SET ? 0 : origin == SEEK_CUR ? open.position : open.file.getSize();
        if (origin != SEEK_SET && origin != SEEK_CUR && origin != SEEK_END)
            return FLUID_FAILED;
        if (offset < -base || offset > open.file.getSize() - base)
            return FLUID_FAILED;
        open.position = base + offset;
        return FLUID_OK;
    }

    fluid_long_long_t tellSoundFont(void* handle)
    {
        return static_cast<SoundFontHandle*>(handle)->position;
    }

    int closeSoundFont(void* handle)
    {
        delete static_cast<SoundFontHandle*>(handle);
        return FLUID_OK;
    }

    /** Loads the opened SoundFont into `synth` (its presets reset) through a loader that reads
        only from it: the id FluidSynth gives it, or FLUID_FAILED. */
    int loadOpenedSoundFont(fluid_synth_t* synth, fluid_settings_t* settings, const RegularFile::Reader& file)
    {
        auto* loader = new_fluid_defsfloader(settings);
        if (loader == nullptr)
            return FLUID_FAILED;
        fluid_sfloader_set_callbacks(loader, openSoundFont, readSoundFont, seekSoundFont, tellSoundFont,
                                     closeSoundFont);
        // Added loaders are tried first; the synth deletes it with itself.
        fluid_synth_add_sfloader(synth, loader);
        const auto name = "/dev/null/soundfont/" + file.getIdentity();
        soundFontBeingLoaded = {&file, name};
        const int id = fluid_synth_sfload(synth, name.toRawUTF8(), 1);
        soundFontBeingLoaded = {};
        return id;
    }

    /** A system reset only releases the notes (they fade with their release time, and a sounds
        off given before it is undone); sounds off after it ends them at once, so that a SoundFont
        chosen again later does not resume them. */
    void endEverySound(fluid_synth_t* synth)
    {
        fluid_synth_system_reset(synth);
        fluid_synth_all_sounds_off(synth, -1);
    }
}

SoundfontAudioSource::Synth::Synth(double rate)
{
    routeFluidSynthLog();
    settings = new_fluid_settings();
    if (settings == nullptr)
        return;
    // A synth built at the host's rate needs no change of rate afterwards.
    if (rate > 0.0)
        fluid_settings_setnum(settings, "synth.sample-rate", rate);
    // FluidSynth built with OpenMP (as Debian's is) runs its reverb and chorus in a parallel
    // region, and the OpenMP runtime allocates a team for it on every rendered block: on the
    // audio thread. Without the effects nothing is allocated while rendering.
    fluid_settings_setint(settings, "synth.reverb.active", 0);
    fluid_settings_setint(settings, "synth.chorus.active", 0);
    synth = new_fluid_synth(settings);
    sampleRate = rate;
}

SoundfontAudioSource::Synth::~Synth()
{
    if (synth != nullptr)
        delete_fluid_synth(synth);
    if (settings != nullptr)
        delete_fluid_settings(settings);
}

SoundfontAudioSource::SoundfontAudioSource() = default;

SoundfontAudioSource::~SoundfontAudioSource()
{
    const juce::ScopedLock control(controlLock);
    {
        const juce::ScopedLock render(lock);
        currentSynth = nullptr;
        currentSynthAtomic = nullptr;
    }
    uncachedSynth.reset();
    synthCache.clear();
}

template <typename Function> void SoundfontAudioSource::forEachSynth(Function&& function)
{
    for (auto& entry : synthCache)
        function(*entry.second);
    if (uncachedSynth != nullptr)
        function(*uncachedSynth);
}

//==================================================================================================
// Control side

bool SoundfontAudioSource::loadSoundfont(const juce::File& file, double gain)
{
    const juce::ScopedLock control(controlLock);

    const auto path = file.getFullPathName();
    if (path.equalsIgnoreCase(currentPath))
        return false;
    currentPath = path;
    if (path.isEmpty())
        return false;

    std::unique_ptr<Synth> loaded;
    Synth* target = nullptr;
    if (auto cached = synthCache.find(path); cached != synthCache.end())
    {
        target = cached->second.get();
    }
    else
    {
        // Opened once, without blocking, and read only from what was opened: a named pipe, a
        // device or a folder under the name (now or swapped in while it is read) is passed over
        // like a missing file.
        const RegularFile::Reader opened(file);
        if (opened.getOutcome() != RegularFile::Outcome::read)
            return false;
        // Built and loaded without the render lock: this may take long (SF3 samples are decoded).
        loaded = std::make_unique<Synth>(sampleRate.load());
        if (loaded->synth == nullptr)
            return false;
        fluid_synth_set_polyphony(loaded->synth, polyphony);
        loaded->soundFontId = loadOpenedSoundFont(loaded->synth, loaded->settings, opened);
        ++numberOfLoads;
        target = loaded.get();
    }
    // Not rendered yet, so its level is set without the render lock.
    setSynthGain(*target, gain);

    Synth* previous = currentSynth;
    makeCurrent(target);

    // The previous synth is no longer rendered: it is reset (and, when it was not cached,
    // deleted) without the render lock.
    std::unique_ptr<Synth> previousUncached = std::move(uncachedSynth);
    if (loaded != nullptr)
    {
        if (loaded->soundFontId != FLUID_FAILED)
            synthCache[path] = std::move(loaded);
        else
            uncachedSynth = std::move(loaded);
    }
    if (previous != nullptr && previous != previousUncached.get())
        endEverySound(previous->synth);
    return true;
}

void SoundfontAudioSource::makeCurrent(Synth* synth)
{
    const juce::ScopedLock render(lock);
    currentSynth = synth;
    currentSynthAtomic = synth;
}

void SoundfontAudioSource::setSynthGain(Synth& synth, double gain)
{
    if (synth.gain == gain)
        return;
    synth.gain = gain;
    if (&synth == currentSynth)
    {
        // The current synth may be rendering: change it between two blocks.
        const juce::ScopedLock render(lock);
        fluid_synth_set_gain(synth.synth, (float) gain);
    }
    else
    {
        fluid_synth_set_gain(synth.synth, (float) gain);
    }
}

void SoundfontAudioSource::setGain(double gain)
{
    const juce::ScopedLock control(controlLock);
    forEachSynth([&](Synth& synth) { setSynthGain(synth, gain); });
}

void SoundfontAudioSource::silenceCurrentSynth()
{
    const juce::ScopedLock control(controlLock);
    const juce::ScopedLock render(lock);
    if (currentSynth != nullptr)
        endEverySound(currentSynth->synth);
}

void SoundfontAudioSource::prepareToPlay(int, double newSampleRate)
{
    const juce::ScopedLock control(controlLock);
    sampleRate = newSampleRate;
    if (newSampleRate <= 0.0)
        return;
    const juce::ScopedLock render(lock);
    forEachSynth(
        [&](Synth& synth)
        {
            if (synth.sampleRate != newSampleRate)
            {
                changeSampleRate(synth.synth, newSampleRate);
                synth.sampleRate = newSampleRate;
            }
        });
}

void SoundfontAudioSource::releaseResources()
{
    const juce::ScopedLock control(controlLock);
    const juce::ScopedLock render(lock);
    forEachSynth([](Synth& synth) { endEverySound(synth.synth); });
}

int SoundfontAudioSource::getNumberOfCachedSynths() const
{
    const juce::ScopedLock control(controlLock);
    return (int) synthCache.size();
}

juce::String SoundfontAudioSource::getCurrentPath() const
{
    const juce::ScopedLock control(controlLock);
    return currentPath;
}

float SoundfontAudioSource::getCurrentSynthGain() const
{
    const juce::ScopedLock control(controlLock);
    return currentSynth != nullptr ? fluid_synth_get_gain(currentSynth->synth) : 0.0f;
}

juce::Array<float> SoundfontAudioSource::getCachedSynthGains() const
{
    const juce::ScopedLock control(controlLock);
    juce::Array<float> gains;
    for (auto& entry : synthCache)
        gains.add(fluid_synth_get_gain(entry.second->synth));
    return gains;
}

//==================================================================================================
// Audio side

void SoundfontAudioSource::processMidi(const juce::uint8* data, int size) noexcept
{
    if (currentSynth == nullptr || data == nullptr || size < 1)
        return;
    const int status = data[0];
    if (status < 0x80 || status >= 0xf0)
        return;
    if ((status & 0x0f) == ignoredMidiChannel - 1)
        return;

    auto* synth = currentSynth->synth;
    const int first = size > 1 ? data[1] : 0;
    const int second = size > 2 ? data[2] : 0;
    switch (status & 0xf0)
    {
        case 0x90:
            if (second > 0)
                fluid_synth_noteon(synth, fluidChannel, first, second);
            else
                fluid_synth_noteoff(synth, fluidChannel, first);
            break;
        case 0x80: fluid_synth_noteoff(synth, fluidChannel, first); break;
        case 0xb0: fluid_synth_cc(synth, fluidChannel, first, second); break;
        case 0xe0: fluid_synth_pitch_bend(synth, fluidChannel, second * 128 + first); break;
        case 0xd0: fluid_synth_channel_pressure(synth, fluidChannel, first); break;
        default: break;
    }
}

void SoundfontAudioSource::render(juce::AudioBuffer<float>& buffer, int startSample, int numSamples) noexcept
{
    if (currentSynth == nullptr || buffer.getNumChannels() < 1 || numSamples <= 0)
        return;
    float* left = buffer.getWritePointer(0);
    float* right = buffer.getNumChannels() > 1 ? buffer.getWritePointer(1) : left;
    fluid_synth_write_float(currentSynth->synth, numSamples, left, startSample, 1, right, startSample, 1);
}

void SoundfontAudioSource::getNextAudioBlock(const juce::AudioSourceChannelInfo& info)
{
    info.clearActiveBufferRegion();
    const juce::ScopedTryLock render(lock);
    if (render.isLocked())
        this->render(*info.buffer, info.startSample, info.numSamples);
}
