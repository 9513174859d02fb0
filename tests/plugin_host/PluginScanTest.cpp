// Every built flavour survives what a host's plug-in scanner does: it reads the plug-in's
// description, creates instances and destroys them at once, and goes on running its message loop
// while the plug-in's own messages arrive; then the plug-in loads and plays as usual.

#include <juce_audio_processors/juce_audio_processors.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace
{
    struct ScannedPlugin
    {
        juce::String product;
        juce::String variant;
        juce::String format;
        juce::String file;
        juce::String name; // the name hosts list it under
    };

    /** One entry per built plug-in file, from the build's entries (product, variant, maker,
        code, LV2 URI, the VST3, LV2 and VST 2 files, name; empty fields for formats not built). */
    std::vector<ScannedPlugin> pluginFiles()
    {
        static const juce::StringArray formatNames{"VST3", "LV2", "VST"};
        std::vector<ScannedPlugin> files;
        for (const auto& entry : juce::StringArray::fromTokens(LARKMOOR_PLUGINS, ",", ""))
        {
            const auto fields = juce::StringArray::fromTokens(entry, "|", "");
            for (int index = 0; index < formatNames.size(); ++index)
                if (const auto& file = fields[index + 5]; file.isNotEmpty())
                    files.push_back({fields[0], fields[1], formatNames[index], file, fields[8]});
        }
        return files;
    }

    std::unique_ptr<juce::AudioPluginFormat> formatNamed(const juce::String& name)
    {
        if (name == "LV2")
            return std::make_unique<juce::LV2PluginFormat>();
        if (name == "VST")
            return std::make_unique<juce::VSTPluginFormat>();
        return std::make_unique<juce::VST3PluginFormat>();
    }

    /** The host's message loop runs on while the plug-in's messages arrive (on its own message
        thread, or on this one, depending on the format). */
    void runMessageLoop(int milliseconds)
    {
        juce::MessageManager::getInstance()->runDispatchLoopUntil(milliseconds);
    }

    constexpr double sampleRate = 48000.0;
    constexpr int blockSize = 256;
}

class PluginScan : public ::testing::TestWithParam<ScannedPlugin>
{
protected:
    /** The plug-in's descriptions as a scanner reads them (LV2 plug-ins are found by their
        bundle's folder and named by URI). */
    juce::OwnedArray<juce::PluginDescription> scan()
    {
        const auto& plugin = GetParam();
        juce::StringArray identifiers(plugin.file);
        if (plugin.format == "LV2")
            identifiers = format->searchPathsForPlugins(
                juce::FileSearchPath(juce::File(plugin.file).getParentDirectory().getFullPathName()), false, false);
        juce::OwnedArray<juce::PluginDescription> found;
        for (const auto& identifier : identifiers)
            format->findAllTypesForFile(found, identifier);
        return found;
    }

    std::unique_ptr<juce::AudioPluginInstance> create(const juce::PluginDescription& description)
    {
        juce::String error;
        auto instance = format->createInstanceFromDescription(description, sampleRate, blockSize, error);
        EXPECT_NE(instance, nullptr) << error;
        return instance;
    }

    std::unique_ptr<juce::AudioPluginFormat> format = formatNamed(GetParam().format);
};

TEST_P(PluginScan, InstancesDestroyedAtOnceLeaveNothingBehindAndTheNextOnePlays)
{
    const auto& plugin = GetParam();
    auto found = scan();
    ASSERT_EQ(found.size(), 1) << plugin.file;
    runMessageLoop(200);

    // As scanners do: one instance after the other, each destroyed as soon as it exists, with
    // the message loop running between them and afterwards.
    for (int probe = 0; probe < 3; ++probe)
    {
        create(*found[0]).reset();
        runMessageLoop(probe == 0 ? 0 : 50);
    }
    runMessageLoop(1000);

    // The process is intact: the next instance loads and plays.
    auto instance = create(*found[0]);
    ASSERT_NE(instance, nullptr);
    EXPECT_EQ(instance->getName(), plugin.name);
    instance->prepareToPlay(sampleRate, blockSize);
    juce::AudioBuffer<float> audio(juce::jmax(2, instance->getTotalNumOutputChannels()), blockSize);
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
            for (int sample = 0; sample < blockSize; ++sample)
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

INSTANTIATE_TEST_SUITE_P(
    Built, PluginScan, ::testing::ValuesIn(pluginFiles()),
    [](const ::testing::TestParamInfo<ScannedPlugin>& info)
    { return (info.param.product + "_" + info.param.variant + "_" + info.param.format).toStdString(); });
