// The sine voice on its own (before the preview synthesizer's filter and gain).

#include "host/SineWaveVoice.h"
#include "host/SineWaveSound.h"
#include "support/AudioAnalysis.h"

#include <gtest/gtest.h>

namespace
{
    // Every expected frequency and sample count below assumes this rate.
    constexpr double sampleRate = 44100.0;

    struct SineSynth
    {
        SineSynth()
        {
            // The synthesiser takes ownership of the voice; the raw pointer is kept only to query
            // isVoiceActive.
            voice = new SineWaveVoice();
            synth.addVoice(voice);
            synth.addSound(new SineWaveSound());
            synth.setCurrentPlaybackSampleRate(sampleRate);
        }

        /** Renders `numSamples` with the messages at their positions. */
        juce::AudioBuffer<float> render(int numSamples, const juce::MidiBuffer& messages = {})
        {
            juce::AudioBuffer<float> buffer(2, numSamples);
            // renderNextBlock adds into the buffer, so it must start cleared.
            buffer.clear();
            synth.renderNextBlock(buffer, messages, 0, numSamples);
            return buffer;
        }

        juce::Synthesiser synth;
        SineWaveVoice* voice = nullptr;
    };

    juce::MidiBuffer single(const juce::MidiMessage& message, int position = 0)
    {
        juce::MidiBuffer buffer;
        buffer.addEvent(message, position);
        return buffer;
    }
}

TEST(SineWaveVoice, noteSixtyNineIsA440HzSineOfAmplitudeZeroPointOneFive)
{
    SineSynth s;
    // Full velocity gives the 0.15 peak; the level tolerance is 1% of it.
    const auto buffer = s.render(8192, single(juce::MidiMessage::noteOn(1, 69, 1.0f)));

    for (int channel = 0; channel < 2; ++channel)
    {
        EXPECT_NEAR(testing_support::strongestPartial(buffer, channel, 0, 8192, sampleRate, 400.0, 480.0).frequency,
                    440.0, 0.5);
        EXPECT_NEAR(buffer.getMagnitude(channel, 0, 8192), 0.15f, 0.0015f);
    }
    EXPECT_EQ(buffer.getSample(0, 0), 0.0f) << "starts at angle 0";
    for (int i = 0; i < 8192; ++i)
        ASSERT_EQ(buffer.getSample(0, i), buffer.getSample(1, i)) << "both channels alike, sample " << i;
}

TEST(SineWaveVoice, pitchAndLevelFollowNoteAndVelocity)
{
    struct Case
    {
        int note;
        float velocity;
        double frequency;
        float peak;
    };
    // The peak is 0.15 times velocity, and pitch doubles per octave from note 69: 81 sounds at 880
    // Hz, 57 at 220 Hz with half velocity giving 0.075, and 60 at 261.63 Hz with 0.8 giving 0.12.
    for (const auto& c : {Case{81, 1.0f, 880.0, 0.15f}, Case{57, 0.5f, 220.0, 0.075f}, Case{60, 0.8f, 261.63, 0.12f}})
    {
        SineSynth s;
        const auto buffer = s.render(8192, single(juce::MidiMessage::noteOn(1, c.note, c.velocity)));
        const auto partial =
            testing_support::strongestPartial(buffer, 0, 0, 8192, sampleRate, c.frequency * 0.9, c.frequency * 1.1);
        EXPECT_NEAR(partial.frequency, c.frequency, 0.5) << c.note;
        EXPECT_NEAR(buffer.getMagnitude(0, 0, 8192), c.peak, c.peak * 0.01f) << c.note;
    }
}

TEST(SineWaveVoice, tailOffEndsTheNote528SamplesAfterTheNoteOff)
{
    SineSynth s;
    s.render(100, single(juce::MidiMessage::noteOn(1, 69, 1.0f)));
    ASSERT_TRUE(s.voice->isVoiceActive());

    // The note off sits at position 0, so all 527 samples are tail: the first 50 still above 0.1,
    // and the last 50, samples 477 to 526, below 1% of the full peak.
    const auto tail = s.render(527, single(juce::MidiMessage::noteOff(1, 69)));
    EXPECT_TRUE(s.voice->isVoiceActive()) << "still fading after 527 samples";
    EXPECT_GT(testing_support::peakOf(tail, 0, 50), 0.1f);
    EXPECT_LT(testing_support::peakOf(tail, 477, 50), 0.15f * 0.01f);

    // One more sample, the 528th after the note off, frees the voice.
    s.render(1);
    EXPECT_FALSE(s.voice->isVoiceActive()) << "free after the 528th sample";
    EXPECT_TRUE(testing_support::isExactlySilent(s.render(64), 0, 64));
}

TEST(SineWaveVoice, noteOffWithoutTailOffEndsAtOnce)
{
    SineSynth s;
    s.render(100, single(juce::MidiMessage::noteOn(1, 69, 1.0f)));
    // With allowTailOff false the voice stops at once, with no fade.
    s.synth.allNotesOff(0, false);
    EXPECT_FALSE(s.voice->isVoiceActive());
    EXPECT_TRUE(testing_support::isExactlySilent(s.render(64), 0, 64));
}
