// In the page-engine flavour the preview synthesizer starts switched off, sounds the page engine's
// live notes once a sound is chosen, and its sound travels with the page-engine state.

#include "app/PluginModel.h"
#include "host/SynthAudioSource.h"
#include "persistence/LoadSave.h"
#include "support/AudioAnalysis.h"
#include "support/RealPreviewSynth.h"

#include <gtest/gtest.h>

namespace
{
    /** Plays `blocks` live blocks of 512 samples with note 60 held from the first; returns the
        peak of the audio. */
    float playHeldNote(PluginModel& model, int blocks)
    {
        model.sampleRate = 44100.0;
        testing_support::previewSynthOf(model).prepareToPlay(512, 44100.0);
        model.hostPosition.bpm = 120.0;
        model.hostPosition.timeSigNumerator = 4;
        model.hostPosition.timeSigDenominator = 4;
        model.hostPosition.isPlaying = true;

        float peak = 0.0f;
        juce::AudioBuffer<float> audio(2, 512);
        for (int block = 0; block < blocks; ++block)
        {
            // At 120 bpm and 44100 Hz a quarter note is 22050 samples, so block n starts at
            // n*512/22050 quarters; block 1 starts at about 0.0232.
            model.hostPosition.ppqPosition = block * 512 / 22050.0;
            model.calculateTickAdder(true);
            juce::MidiBuffer input;
            // The note on comes only in block 0 at sample 0 and no note off follows, so note 60
            // stays held for every later block.
            if (block == 0)
                input.addEvent(juce::MidiMessage::noteOn(1, 60, (juce::uint8) 100), 0);
            model.processBlock(512, input, &audio);
            // Keeps the largest peak seen in any block, so one sounding block is enough to pass.
            peak = juce::jmax(peak, testing_support::peakOf(audio, 0, 512));
        }
        return peak;
    }
}

TEST(PluginModelPreviewSynthVariantZero, startsOffAndSoundsTheLiveNotesOnceChosen)
{
    {
        PluginModel model(testing_support::realPreviewSynth());
        EXPECT_EQ(testing_support::previewSynthOf(model).getMode(), SynthAudioSource::modeOff);
        EXPECT_TRUE(testing_support::previewSynthOf(model).isNotReady());
        // 40 blocks are 20480 samples, about 0.46 s; with the mode off the held note gives exact
        // silence.
        EXPECT_EQ(playHeldNote(model, 40), 0.0f);
    }
    {
        PluginModel model(testing_support::realPreviewSynth());
        // Choosing a sound is the only difference from the block above, and it is enough for the
        // held note to reach a peak above 0.05.
        testing_support::previewSynthOf(model).setUsingSineWaveSound();
        EXPECT_GT(playHeldNote(model, 40), 0.05f);
    }
}

TEST(PluginModelPreviewSynthVariantZero, soundTravelsWithThePageEngineState)
{
    PluginModel saved(testing_support::realPreviewSynth());
    testing_support::previewSynthOf(saved).setSound(SynthAudioSource::modeSine, "Choir");
    const auto state = saved.loadSave->getXml();
    const auto* general = state.getChildByName("general");
    ASSERT_NE(general, nullptr);
    // The sine sound named Choir is stored as soundNumber 2, with its name beside it in the
    // general element.
    EXPECT_EQ(general->getIntAttribute("soundNumber", -1), 2);
    EXPECT_EQ(general->getStringAttribute("soundName"), "Choir");

    PluginModel restored(testing_support::realPreviewSynth());
    // A fresh model restored from that state gets back both the mode and the name.
    ASSERT_TRUE(restored.loadSave->setStateFromXml(state));
    EXPECT_EQ(testing_support::previewSynthOf(restored).getMode(), SynthAudioSource::modeSine);
    EXPECT_EQ(testing_support::previewSynthOf(restored).getSoundName(), "Choir");
}
