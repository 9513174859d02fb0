// The plug-in model of the generator flavour builds its preview synthesizer and starts it on the
// factory SoundFont, or on the sine voices when there is no SoundFont.

#include "app/PluginModel.h"
#include "host/SynthAudioSource.h"
#include "persistence/LoadSave.h"
#include "support/RealPreviewSynth.h"

#include <gtest/gtest.h>

TEST(PluginModelPreviewSynth, generatorFlavourChoosesItsSoundAtConstruction)
{
    // The factory SoundFont whose presence decides which sound the preview synth uses; the test
    // deletes it later.
    const auto factoryPiano = LoadSave::dataDirectory().getChildFile("sounds/Grand Piano.sf2");

    {
        // The scope destroys this model before the file is deleted and a second model is built.
        PluginModel firstStart(testing_support::realPreviewSynth()); // installs the factory content
        ASSERT_NE(firstStart.previewSynth, nullptr);
        // The one preview synth must also serve as the note sink and as LoadSave's preview sound.
        EXPECT_EQ(firstStart.previewNoteSink, firstStart.previewSynth.get());
        EXPECT_EQ(firstStart.loadSave->previewSound, firstStart.previewSynth.get());
        ASSERT_NE(dynamic_cast<SynthAudioSource*>(firstStart.previewSynth.get()), nullptr);
        EXPECT_EQ(testing_support::previewSynthOf(firstStart).getMode(), SynthAudioSource::modeSoundFont)
            << "the SoundFont installed by this very construction is used";
        EXPECT_FALSE(testing_support::previewSynthOf(firstStart).isNotReady());
        EXPECT_EQ(testing_support::previewSynthOf(firstStart).getSoundName(), "Grand Piano");
        EXPECT_EQ(testing_support::previewSynthOf(firstStart).getSoundfontSource().getCurrentPath(),
                  factoryPiano.getFullPathName());
    }

    // With the SoundFont gone, a new model must fall back to sine voices and still be ready.
    ASSERT_TRUE(factoryPiano.deleteFile());
    PluginModel withoutSoundFonts(testing_support::realPreviewSynth());
    EXPECT_EQ(testing_support::previewSynthOf(withoutSoundFonts).getMode(), SynthAudioSource::modeSine);
    EXPECT_FALSE(testing_support::previewSynthOf(withoutSoundFonts).isNotReady());
}

TEST(PluginModelPreviewSynth, withoutAFactoryNothingIsSounded)
{
    // Built without a synth factory, the model has no preview synth and passes none to its note
    // sink or to LoadSave.
    PluginModel model;
    EXPECT_EQ(model.previewSynth, nullptr);
    EXPECT_EQ(model.previewNoteSink, nullptr);
    EXPECT_EQ(model.loadSave->previewSound, nullptr);
}
