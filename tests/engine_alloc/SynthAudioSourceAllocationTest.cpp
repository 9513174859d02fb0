// Proves that the preview synthesizer allocates nothing on the audio thread once prepared: notes
// queued and rendered block after block, through the SoundFont (FluidSynth included, outside
// sanitizer builds) and through the sine voices.

#include "AllocationCounting.h"
#include "host/SynthAudioSource.h"
#include "support/AudioAnalysis.h"
#include "support/SoundFontFixture.h"

namespace
{
    class SynthAudioSourceAllocation : public SoundFontFixture
    {
    protected:
        static constexpr int blockSize = 256;

        /** Plays `blocks` blocks with a few notes starting and ending in each, as the clock-tick
            manager queues them. Returns the peak of the output. */
        float play(SynthAudioSource& synth, juce::AudioBuffer<float>& buffer, int blocks)
        {
            float peak = 0.0f;
            for (int block = 0; block < blocks; ++block)
            {
                const double now = juce::Time::getMillisecondCounterHiRes() * 0.001;
                for (int i = 0; i < 4; ++i)
                {
                    const int note = 48 + (block * 5 + i * 7) % 36;
                    auto on = juce::MidiMessage::noteOn(1 + i % 2, note, (juce::uint8) 90);
                    on.setTimeStamp(now + i * 40 / 48000.0);
                    synth.addMessageToQueue(on);
                    auto off = juce::MidiMessage::noteOff(1 + i % 2, 48 + ((block - 3) * 5 + i * 7) % 36);
                    off.setTimeStamp(now + (i * 40 + 20) / 48000.0);
                    synth.addMessageToQueue(off);
                }
                auto bend = juce::MidiMessage::pitchWheel(1, 8192 + block % 100);
                bend.setTimeStamp(now);
                synth.addMessageToQueue(bend);
                synth.getNextAudioBlock(juce::AudioSourceChannelInfo(buffer));
                peak = juce::jmax(peak, testing_support::peakOf(buffer, 0, blockSize));
            }
            return peak;
        }
    };
}

TEST_F(SynthAudioSourceAllocation, steadyStateRenderingAllocatesNothing)
{
    addPiano(userFolder, "Grand Piano.sf2");
    SynthAudioSource synth(library());
    synth.prepareToPlay(blockSize, 48000.0);
    juce::AudioBuffer<float> buffer(2, blockSize);

    for (auto* sound : {"SoundFont", "sine"})
    {
        SCOPED_TRACE(sound);
        if (juce::String(sound) == "sine")
            synth.setUsingSineWaveSound();
        else
            synth.setUsingSoundFontSound();

        play(synth, buffer, 50); // every voice and buffer touched once

        allocation_counting::start();
        const float peak = play(synth, buffer, 400);
        const long allocations = allocation_counting::stop();

        EXPECT_EQ(allocations, 0);
        EXPECT_GT(peak, 0.001f) << "the notes were heard";
    }
}
