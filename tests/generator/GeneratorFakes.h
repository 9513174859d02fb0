#pragma once

#include "app/PluginModel.h"
#include "generator/GeneratorModel.h"
#include "generator/GeneratorPlayerSeam.h"
#include "generator/PreviewSynthSeam.h"

#include <memory>
#include <vector>

namespace testing_support
{
    /** Records what the generator hands the host-synced player. */
    class RecordingPlayer : public GeneratorPlayerSeam
    {
    public:
        struct Handed
        {
            juce::MidiFile file;
            int loopLength;
        };

        void setMidiFileForDawPlay(const juce::MidiFile& file, int loopLengthInTicks) override
        {
            handed.push_back({file, loopLengthInTicks});
        }

        /** "stop" for a file without tracks, else "play <events of track 0> loop <length>". */
        juce::StringArray summary() const
        {
            juce::StringArray result;
            for (const auto& h : handed)
                result.add(h.file.getNumTracks() == 0 ? juce::String("stop")
                                                      : "play " + juce::String(h.file.getTrack(0)->getNumEvents()) +
                                                            " loop " + juce::String(h.loopLength));
            return result;
        }

        std::vector<Handed> handed;
    };

    /** Records what the generator sets on the preview synthesizer. */
    class RecordingSynth : public PreviewSynthSeam
    {
    public:
        int getMode() const noexcept override { return mode; }
        void setSoundName(const juce::String& name) override { soundName = name; }
        void setUsingSoundFontSound() override
        {
            mode = modeSoundFont;
            loadedSounds.add(soundName);
        }
        float getOutputGain() const noexcept override { return gain; }
        void setOutputGain(float newGain) override { gain = newGain; }

        int mode = modeSoundFont;
        juce::String soundName = "Grand Piano";
        juce::StringArray loadedSounds;
        float gain = 1.0f;
    };

    /** A plug-in model of the generator flavour with a recording player and synthesizer, and an
        empty patch library. */
    struct GeneratorFixture
    {
        GeneratorFixture()
        {
            generator = GeneratorModel::of(pluginModel);
            auto recording = std::make_unique<RecordingPlayer>();
            player = recording.get();
            generator->setDawSyncedMidiFilePlayer(std::move(recording));
            generator->setPreviewSynth(&synth);
            // The tests build their own small libraries instead of the shipped one.
            generator->loadPatchesFromScript({});
        }

        ~GeneratorFixture() { generator->setPreviewSynth(nullptr); }

        /** Adds a patch to the end of the library. */
        PatchModel* addPatch(const juce::String& name)
        {
            auto* patch = generator->patchModels.add(new PatchModel(&pluginModel, generator));
            patch->name = name;
            return patch;
        }

        PluginModel pluginModel;
        RecordingSynth synth;
        GeneratorModel* generator = nullptr;
        RecordingPlayer* player = nullptr;
    };
}
