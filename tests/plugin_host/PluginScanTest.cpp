// Every built flavour survives what a host's plug-in scanner does: it reads the plug-in's
// description, creates instances and destroys them at once, and goes on running its message loop
// while the plug-in's own messages arrive; then the plug-in loads and plays as usual.

#include <juce_audio_processors/juce_audio_processors.h>

#include "BuiltPlugins.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace
{
    using namespace built_plugins;

    /** The host's message loop runs on while the plug-in's messages arrive (on its own message
        thread, or on this one, depending on the format). */
    void runMessageLoop(int milliseconds)
    {
        juce::MessageManager::getInstance()->runDispatchLoopUntil(milliseconds);
    }

    constexpr double scanSampleRate = 48000.0;
    constexpr int scanBlockSize = 256;
}

class PluginScan : public ::testing::TestWithParam<BuiltPlugin>
{
protected:
    /** Other installed plug-ins, one of them named like this one, stand beside it. */
    void SetUp() override
    {
        for (const auto& plugin : builtPlugins())
            installDecoy(plugin);
    }

    std::unique_ptr<juce::AudioPluginInstance> create(const juce::PluginDescription& description)
    {
        juce::String error;
        auto instance = format->createInstanceFromDescription(description, scanSampleRate, scanBlockSize, error);
        EXPECT_NE(instance, nullptr) << error;
        return instance;
    }

    std::unique_ptr<juce::AudioPluginFormat> format = makeFormat(GetParam().format);
};

TEST_P(PluginScan, InstancesDestroyedAtOnceLeaveNothingBehindAndTheNextOnePlays)
{
    const auto& plugin = GetParam();
    // The scan finds whatever else is installed too; the plug-in is picked by its identity.
    const auto found = scan(*format, plugin);
    ASSERT_NE(found.own, nullptr) << found.listing;
    runMessageLoop(200);

    // As scanners do: one instance after the other, each destroyed as soon as it exists, with
    // the message loop running between them and afterwards.
    for (int probe = 0; probe < 3; ++probe)
    {
        create(*found.own).reset();
        runMessageLoop(probe == 0 ? 0 : 50);
    }
    runMessageLoop(1000);

    // The process is intact: the next instance loads and plays.
    auto instance = create(*found.own);
    ASSERT_NE(instance, nullptr);
    EXPECT_EQ(instance->getName(), plugin.name);
    instance->prepareToPlay(scanSampleRate, scanBlockSize);
    juce::AudioBuffer<float> audio(juce::jmax(2, instance->getTotalNumOutputChannels()), scanBlockSize);
    juce::MidiBuffer midi;
    bool finite = true;
    for (int block = 0; block < 50; ++block)
    {
        audio.clear();
        midi.clear();
        if (block == 0)
            midi.addEvent(juce::MidiMessage::noteOn(1, 60, (juce::uint8) 100), 0);
        instance->processBlock(audio, midi);
        for (int channel = 0; channel < audio.getNumChannels(); ++channel)
            for (int sample = 0; sample < scanBlockSize; ++sample)
                finite = finite && std::isfinite(audio.getSample(channel, sample));
    }
    EXPECT_TRUE(finite);
    instance->releaseResources();
    juce::MemoryBlock state;
    instance->getStateInformation(state);
    EXPECT_GT(state.getSize(), 16u) << "it keeps a state";
    instance.reset();
    runMessageLoop(300);
}

INSTANTIATE_TEST_SUITE_P(Built, PluginScan, ::testing::ValuesIn(builtPlugins()),
                         [](const ::testing::TestParamInfo<BuiltPlugin>& info) { return testName(info.param); });
