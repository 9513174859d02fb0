/*
 * Gives views that take the plug-in model directly an audio processor to be built over, with no
 * audio: each override does nothing or returns a fixed answer, no editor is offered, and no state
 * is kept.
 */
#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace testing_support
{
    /** An audio processor that does nothing: the base an editor needs, for tests of views that
        take the plug-in model directly. */
    class StubAudioProcessor : public juce::AudioProcessor
    {
    public:
        const juce::String getName() const override { return "Stub"; }
        void prepareToPlay(double, int) override {}
        void releaseResources() override {}
        using AudioProcessor::processBlock;
        void processBlock(juce::AudioBuffer<float>&, juce::MidiBuffer&) override {}
        double getTailLengthSeconds() const override { return 0.0; }
        bool acceptsMidi() const override { return true; }
        bool producesMidi() const override { return true; }
        /* Null, matching hasEditor's false. */
        juce::AudioProcessorEditor* createEditor() override { return nullptr; }
        bool hasEditor() const override { return false; }
        int getNumPrograms() override { return 1; }
        int getCurrentProgram() override { return 0; }
        void setCurrentProgram(int) override {}
        const juce::String getProgramName(int) override { return {}; }
        void changeProgramName(int, const juce::String&) override {}
        /* Writes nothing into the block, and the restore below ignores what it is given. */
        void getStateInformation(juce::MemoryBlock&) override {}
        void setStateInformation(const void*, int) override {}
    };
}
