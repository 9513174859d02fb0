// The "general" element of a restored host state: what it leaves out reads as 0 (the first page,
// change number 0, the preview sound off), through the host's own path into the processor.

#include "host/PentaroAudioProcessor.h"
#include "host/SynthAudioSource.h"
#include "support/MessagePump.h"
#include "support/RealPreviewSynth.h"

#include <gtest/gtest.h>

TEST(StateGeneralVariantZero, MissingAttributesReadAsZeroAndSwitchTheSoundOff)
{
    struct Case
    {
        const char* name;
        const char* general;
        int page;
        int changeNumber;
        int mode;
        // How many synthChange messages the restore is expected to send: 1 when the sound is set,
        // 0 when an unknown number leaves it as it was.
        int synthChanges;
    };
    // Each case starts from page 4, change number 23 and the sine sound, so a 0 or off in the
    // results can only come from the restore.
    const Case cases[] = {
        {"nothing given", "<general/>", 0, 0, SynthAudioSource::modeOff, 1},
        {"only the page", "<general currentPageNumber=\"3\"/>", 3, 0, SynthAudioSource::modeOff, 1},
        {"only the change number", "<general internalChangeNumber=\"9\"/>", 0, 9, SynthAudioSource::modeOff, 1},
        {"only the sine sound", "<general soundNumber=\"2\" soundName=\"Choir\"/>", 0, 0, SynthAudioSource::modeSine,
         1},
        {"an unknown sound keeps the sound", "<general soundNumber=\"7\"/>", 0, 0, SynthAudioSource::modeSine, 0},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        PentaroAudioProcessor processor;
        auto& model = processor.pluginModel;
        auto& synth = testing_support::previewSynthOf(model);
        model.setCurrentPageNumber(4, false);
        model.setInternalChangeNumber(23);
        synth.setUsingSineWaveSound();
        // Pumped before the recorder exists, so the setup's own messages are not counted as the
        // restore's.
        testing_support::pumpPendingMessages();

        testing_support::MessageRecorder synthMessages(synth);
        // The general element is wrapped in a Morvantic root and turned into a chunk the way a
        // host would hand it over.
        const auto xml = juce::parseXML(juce::String("<Morvantic>") + c.general + "</Morvantic>");
        ASSERT_NE(xml, nullptr);
        juce::MemoryBlock chunk;
        juce::AudioProcessor::copyXmlToBinary(*xml, chunk);
        processor.setStateInformation(chunk.getData(), (int) chunk.getSize());
        // Lets queued messages from the restore reach the recorder before they are counted.
        testing_support::pumpPendingMessages();

        EXPECT_EQ(model.currentPageNumber.load(), c.page);
        EXPECT_EQ(model.internalChangeNumber.load(), c.changeNumber);
        EXPECT_EQ(synth.getMode(), c.mode);
        EXPECT_EQ(synthMessages.count("synthChange"), c.synthChanges);
    }
}
