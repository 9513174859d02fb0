// The plug-in model of the generator flavour builds its preview synthesizer and starts it on the
// factory SoundFont, or on the sine voices when there is no SoundFont.

#include "app/PluginModel.h"
#include "host/SynthAudioSource.h"
#include "persistence/LoadSave.h"

#include <gtest/gtest.h>

TEST(PluginModelPreviewSynth, generatorFlavourChoosesItsSoundAtConstruction)
{
    const auto factoryPiano = LoadSave::dataDirectory().getChildFile("sounds/Grand Piano.sf2");

    {
        PluginModel firstStart; // installs the factory content while it is built
        ASSERT_NE(firstStart.previewSynth, nullptr);
        EXPECT_EQ(firstStart.previewNoteSink, firstStart.previewSynth.get());
        EXPECT_EQ(firstStart.loadSave->previewSound, firstStart.previewSynth.get());
        EXPECT_EQ(firstStart.previewSynth->getMode(), SynthAudioSource::modeSoundFont)
            << "the SoundFont installed by this very construction is used";
        EXPECT_FALSE(firstStart.previewSynth->isNotReady());
        EXPECT_EQ(firstStart.previewSynth->getSoundName(), "Grand Piano");
        EXPECT_EQ(firstStart.previewSynth->getSoundfontSource().getCurrentPath(), factoryPiano.getFullPathName());
    }

    ASSERT_TRUE(factoryPiano.deleteFile());
    PluginModel withoutSoundFonts;
    EXPECT_EQ(withoutSoundFonts.previewSynth->getMode(), SynthAudioSource::modeSine);
    EXPECT_FALSE(withoutSoundFonts.previewSynth->isNotReady());
}
