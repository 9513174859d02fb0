// Loads the built plug-ins through the framework's hosting classes, the way a host does: scan,
// pick the plug-in by its identity among everything the scan finds (a musician's machine holds
// other plug-ins; a decoy LV2 bundle of the same name stands for them), instantiate, check buses,
// programs and parameters, render over a fake transport with MIDI in and out, round-trip the
// state, and unload and load again in the same process.

#include <juce_audio_processors/juce_audio_processors.h>

#include "BuiltPlugins.h"
#include "tests/support/MessagePump.h"
#include "tests/support/PlayingTransport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace
{
    using namespace built_plugins;

    using FakePlayHead = testing_support::PlayingTransport;

    constexpr double sampleRate = 44100.0;
    constexpr int blockSize = 512;

    struct Loaded
    {
        std::unique_ptr<juce::AudioPluginFormat> format;
        std::unique_ptr<juce::AudioPluginInstance> instance;
    };

    Loaded load(const BuiltPlugin& plugin)
    {
        Loaded loaded;
        loaded.format = makeFormat(plugin.format);
        const auto found = scan(*loaded.format, plugin);
        EXPECT_NE(found.own, nullptr) << found.listing;
        if (plugin.format == "LV2")
            EXPECT_TRUE(found.identifiers.contains(decoyUri(plugin)))
                << "the decoy of the same name is among what the search found: "
                << found.identifiers.joinIntoString(", ");
        if (found.own == nullptr)
            return loaded;
        juce::String error;
        loaded.instance = loaded.format->createInstanceFromDescription(*found.own, sampleRate, blockSize, error);
        EXPECT_NE(loaded.instance, nullptr) << error;
        return loaded;
    }

    struct RenderResult
    {
        int noteOns = 0;
        int noteOffs = 0;
        int controllers = 0;
        bool finite = true;
    };

    /** Plays `blocks` blocks on from where the transport stands, with a controller in every
        block and, when `noteOnFirst`, a held note 60 from the first sample; counts what comes
        out. */
    RenderResult play(juce::AudioPluginInstance& instance, FakePlayHead& transport, int blocks, bool noteOnFirst)
    {
        RenderResult result;
        juce::AudioBuffer<float> audio(juce::jmax(2, instance.getTotalNumOutputChannels()), blockSize);
        juce::MidiBuffer midi;
        for (int block = 0; block < blocks; ++block)
        {
            audio.clear();
            midi.clear();
            if (block == 0 && noteOnFirst)
                midi.addEvent(juce::MidiMessage::noteOn(1, 60, (juce::uint8) 100), 0);
            midi.addEvent(juce::MidiMessage::controllerEvent(1, 1, block % 128), 10);
            instance.processBlock(audio, midi);
            for (const auto metadata : midi)
            {
                const auto message = metadata.getMessage();
                result.noteOns += message.isNoteOn() ? 1 : 0;
                result.noteOffs += message.isNoteOff() ? 1 : 0;
                result.controllers += message.isController() ? 1 : 0;
            }
            for (int channel = 0; channel < audio.getNumChannels(); ++channel)
                for (int i = 0; i < blockSize; ++i)
                    result.finite = result.finite && std::isfinite(audio.getSample(channel, i));
            transport.advance(blockSize);
        }
        return result;
    }

    /** Prepares and plays `blocks` blocks from quarter 0 with a held note 60 from the first
        sample, then releases. */
    RenderResult render(juce::AudioPluginInstance& instance, int blocks)
    {
        FakePlayHead transport;
        instance.setPlayHead(&transport);
        instance.prepareToPlay(sampleRate, blockSize);
        const auto result = play(instance, transport, blocks, true);
        instance.releaseResources();
        instance.setPlayHead(nullptr);
        return result;
    }

    juce::StringArray parameterNames(juce::AudioPluginInstance& instance)
    {
        juce::StringArray names;
        for (auto* parameter : instance.getParameters())
            names.add(parameter->getName(64));
        return names;
    }
}

class PluginLoading : public ::testing::TestWithParam<BuiltPlugin>
{
protected:
    void SetUp() override
    {
        for (const auto& plugin : builtPlugins())
            if (plugin.format == "LV2")
                installDecoy(plugin);
    }
};

TEST_P(PluginLoading, LoadsRendersKeepsItsStateAndLoadsAgain)
{
    const auto& plugin = GetParam();
    const bool generator = plugin.variant == "2";

    for (int round = 0; round < 2; ++round) // the second round loads the unloaded plug-in again
    {
        SCOPED_TRACE(round == 0 ? "first load" : "after unloading");
        auto loaded = load(plugin);
        ASSERT_NE(loaded.instance, nullptr);
        auto& instance = *loaded.instance;

        EXPECT_EQ(instance.getName(), plugin.name);
        // Every product lists the one maker, in every format.
        EXPECT_EQ(instance.getPluginDescription().manufacturerName, "Ondrevox");
        EXPECT_EQ(plugin.maker, "Ondrevox");
        EXPECT_TRUE(instance.acceptsMidi());
        EXPECT_TRUE(instance.producesMidi());
        EXPECT_EQ(instance.getTotalNumInputChannels(), 0);
        EXPECT_EQ(instance.getTotalNumOutputChannels(), 2);
        EXPECT_LE(instance.getNumPrograms(), 1);

        auto names = parameterNames(instance);
        names.removeString("Bypass"); // the VST3 wrapper's own
        if (generator)
            EXPECT_TRUE(names.isEmpty()) << names.joinIntoString(", ").toStdString();
        else
            EXPECT_EQ(names, juce::StringArray("InternalChange"));

        const auto result = render(instance, 200);
        EXPECT_TRUE(result.finite);
        // VST3 carries controllers only as host parameters, which the product does not expose.
        if (plugin.format != "VST3")
            EXPECT_EQ(result.controllers, 200) << "controllers pass through to the MIDI output";
        if (generator)
        {
            // No patch is active, so nothing plays; a note played into it is not passed on.
            EXPECT_EQ(result.noteOns, 0);
        }
        else if (plugin.product == "Vrenn")
        {
            // The rhythm sub-project fills its first page with a random rhythm of at most 12
            // sixteenths (3 quarters) that starts on a hit, each note ended by a stop a few steps
            // later: of the 4.6 quarters played, at least two cycles start, whichever rhythm it
            // drew (a single hit each plays 2 notes; many hits play up to about 18).
            EXPECT_GE(result.noteOns, 2);
            EXPECT_GE(result.noteOffs, 1);
        }
        else
        {
            // The first page's pattern plays the held note as a sequence of notes.
            EXPECT_GT(result.noteOns, 3);
            EXPECT_GT(result.noteOffs, 2);
        }

        juce::MemoryBlock state;
        instance.getStateInformation(state);
        EXPECT_GT(state.getSize(), 16u);
        auto second = load(plugin);
        ASSERT_NE(second.instance, nullptr);
        second.instance->setStateInformation(state.getData(), (int) state.getSize());
        juce::MemoryBlock restored;
        second.instance->getStateInformation(restored);
        EXPECT_EQ(restored, state) << "the state comes back as it was saved";
    }
}

// Hosts restore the state they saved a moment before: JUCE's LV2 host whenever it prepares to
// play (it re-creates the plug-in), others on undo or when they reload a project. The plug-in
// takes a restore made on the host's thread on its own message thread (the LV2 wrapper runs one
// beside the host's threads) at a later block; a state the plug-in holds already must not end
// what the held notes play.
TEST_P(PluginLoading, HeldNotePlaysOnWhenTheHostRestoresTheStateItSavedWhilePlaying)
{
    const auto& plugin = GetParam();
    if (plugin.variant == "2")
        GTEST_SKIP() << "the generator flavour plays no held notes";

    auto loaded = load(plugin);
    ASSERT_NE(loaded.instance, nullptr);
    auto& instance = *loaded.instance;
    FakePlayHead transport;
    instance.setPlayHead(&transport);
    instance.prepareToPlay(sampleRate, blockSize);

    const auto before = play(instance, transport, 40, true);
    juce::MemoryBlock state;
    instance.getStateInformation(state);
    instance.setStateInformation(state.getData(), (int) state.getSize());
    // Time for a message thread of the plug-in's own to take the restore.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    const auto after = play(instance, transport, 200, false);
    instance.releaseResources();
    instance.setPlayHead(nullptr);

    EXPECT_GT(before.noteOns, 0) << "the held note plays";
    // The 4.6 quarters after the restore: the rhythm sub-project's random rhythm (see above)
    // starts a cycle at least every 3 quarters; the first page of the others plays more than 3.
    const bool randomRhythm = plugin.product == "Vrenn";
    EXPECT_GE(after.noteOns, randomRhythm ? 1 : 4) << "the held note plays on after the restore";
    EXPECT_GE(after.noteOffs, randomRhythm ? 1 : 3);
}

// A validator's state test, as it runs it again and again: save the state, set every parameter
// to a random value, restore the state and read the parameters at once. The plug-in may take the
// state on its own message thread a moment later (here, as in such a host, it runs beside the
// host's); what the host reads when the restore returns must be what it saved.
TEST_P(PluginLoading, ParametersReadTheMomentARestoreReturnsAreTheSavedOnes)
{
    const auto& plugin = GetParam();
    if (plugin.format != "VST3" || plugin.variant == "2")
        GTEST_SKIP() << "the validator runs on the VST3; the generator flavour has no parameters";

    auto loaded = load(plugin);
    ASSERT_NE(loaded.instance, nullptr);
    auto& instance = *loaded.instance;
    juce::Array<juce::AudioProcessorParameter*> parameters;
    for (auto* parameter : instance.getParameters())
        if (parameter != instance.getBypassParameter() && parameter->isAutomatable())
            parameters.add(parameter);
    ASSERT_EQ(parameters.size(), 1) << "InternalChange";

    // The host moved the parameter before (an undo, automation): a state that holds a number
    // other than the first, once the plug-in has published it.
    juce::MemoryBlock first;
    instance.getStateInformation(first);
    constexpr float hostsNumber = 12.0f / 1000.0f; // 12 of the parameter's 0 to 1000
    parameters[0]->setValue(hostsNumber);
    juce::MemoryBlock state;
    ASSERT_TRUE(testing_support::pumpMessagesUntil(
        [&]
        {
            instance.getStateInformation(state);
            return state != first;
        }));

    std::mt19937 random(47);
    std::uniform_real_distribution<float> anyValue(0.0f, 1.0f);
    for (int round = 0; round < 50; ++round)
    {
        SCOPED_TRACE("round " + std::to_string(round));
        instance.getStateInformation(state);
        std::vector<float> saved;
        for (auto* parameter : parameters)
            saved.push_back(parameter->getValue());
        for (auto* parameter : parameters)
            parameter->setValue(anyValue(random));
        instance.setStateInformation(state.getData(), (int) state.getSize());
        for (int i = 0; i < parameters.size(); ++i)
            EXPECT_NEAR(parameters[i]->getValue(), saved[(size_t) i], 0.5f / 1000.0f)
                << parameters[i]->getName(64) << " read at once after the restore";
    }
    EXPECT_NEAR(parameters[0]->getValue(), hostsNumber, 0.5f / 1000.0f) << "the number the host set before";
}

INSTANTIATE_TEST_SUITE_P(Built, PluginLoading, ::testing::ValuesIn(builtPlugins()),
                         [](const ::testing::TestParamInfo<BuiltPlugin>& info) { return testName(info.param); });
