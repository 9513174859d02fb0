// Loads the built LV2 plug-ins with a small LV2 host of its own (lilv), drives them with the
// `time:Position` atoms common LV2 hosts send, and checks that they play the notes the VST3 build
// plays for the same saved state over the same transport.

#include "Lv2Runner.h"
#include "support/HostTransportScript.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <vector>

namespace
{
    using namespace HostTransportScript;

    struct BuiltPlugin
    {
        juce::String product;
        juce::String variant;
        juce::String vst3;
        juce::String lv2Bundle;
        juce::String lv2Uri;
    };

    std::vector<BuiltPlugin> builtPlugins()
    {
        std::vector<BuiltPlugin> result;
        for (const auto& entry : juce::StringArray::fromTokens(LARKMOOR_LV2_PLUGINS, ",", ""))
        {
            const auto fields = juce::StringArray::fromTokens(entry, "|", "");
            if (fields.size() == 5)
                result.push_back({fields[0], fields[1], fields[2], fields[3], fields[4]});
        }
        return result;
    }

    /** A chord progression of four bars, one chord of three notes a bar, on the generator's
        review page, where its player plays the progression itself. */
    juce::MemoryBlock generatorState()
    {
        juce::String data;
        const int roots[] = {48, 53, 55, 48};
        for (int bar = 0; bar < 4; ++bar)
            for (int interval : {0, 4, 7})
            {
                const int note = roots[bar] + interval;
                data << "N" << note << ",100:" << bar * 384 << "|n" << note << ":" << bar * 384 + 380 << "|";
            }
        juce::XmlElement generator("Generator");
        auto* general = generator.createNewChildElement("general");
        general->setAttribute("currentPageIndex", 1);
        auto* progression = generator.createNewChildElement("chordProgression");
        progression->setAttribute("midiFile", "bpm:120;mt:4;mb:4;tpq:96;sRoot:0;sScale:2;data:" + data + ";");
        progression->setAttribute("originalMidiFile", "data:" + data + ";");
        juce::MemoryBlock chunk;
        juce::AudioProcessor::copyXmlToBinary(generator, chunk);
        return chunk;
    }

    /** Note 60 held from the first block: the page engine plays its first page's pattern. */
    const std::vector<uint8_t> heldNote{0x90, 60, 100};

    std::vector<Played> notesOf(const std::vector<Lv2MidiEvent>& events, int block)
    {
        std::vector<Played> notes;
        for (const auto& event : events)
        {
            const auto message = juce::MidiMessage(event.bytes.data(), (int) event.bytes.size());
            if (message.isNoteOnOrOff())
                notes.push_back(
                    {(juce::int64) block * blockSize + event.frame, message.getNoteNumber(), message.isNoteOn()});
        }
        return notes;
    }

    Lv2TimePosition positionAtoms(const Transport& transport)
    {
        Lv2TimePosition atoms;
        const double barLength = transport.quartersPerBar();
        const double bar = std::floor(transport.ppq / barLength + 1.0e-9);
        atoms.bar = (int64_t) bar;
        atoms.barBeat = (float) ((transport.ppq - bar * barLength) * transport.beatUnit / 4.0);
        atoms.beatsPerBar = (float) transport.beatsPerBar;
        atoms.beatUnit = transport.beatUnit;
        atoms.beatsPerMinute = (float) transport.bpm;
        atoms.frame = transport.frame;
        atoms.speed = transport.playing ? 1.0f : 0.0f;
        return atoms;
    }

    /** The framework's VST3 hosting keeps a plug-in's state chunk as the component's state inside
        an element of its own. */
    void setVst3State(juce::AudioPluginInstance& instance, const juce::MemoryBlock& chunk)
    {
        juce::XmlElement state("VST3PluginState");
        state.createNewChildElement("IComponent")->addTextElement(chunk.toBase64Encoding());
        juce::MemoryBlock wrapped;
        juce::AudioProcessor::copyXmlToBinary(state, wrapped);
        instance.setStateInformation(wrapped.getData(), (int) wrapped.getSize());
    }

    /** A state restored on a host's thread reaches the plug-in's models on its message thread (at
        its timer's next tick), and the generator then renders its patch: the host's message loop
        runs a moment before the transport starts, as a host's does after loading a project. */
    void letThePlugInTakeItsState()
    {
        juce::MessageManager::getInstance()->runDispatchLoopUntil(500);
    }

    class LoadedVst3
    {
    public:
        explicit LoadedVst3(const juce::String& path)
        {
            juce::OwnedArray<juce::PluginDescription> found;
            format.findAllTypesForFile(found, path);
            if (found.size() != 1)
                return;
            juce::String error;
            instance = format.createInstanceFromDescription(*found[0], sampleRate, blockSize, error);
        }
        juce::VST3PluginFormat format;
        std::unique_ptr<juce::AudioPluginInstance> instance;
    };
}

class Lv2Host : public ::testing::TestWithParam<BuiltPlugin>
{
};

// Both ways LV2 hosts send the transport: a position in every block, or only when it changes.
TEST_P(Lv2Host, PlaysTheNotesOfTheVst3BuildFromTheTimePositionHostsSend)
{
    const auto& plugin = GetParam();
    const bool generator = plugin.variant == "2";
    const auto input = [generator](int block, juce::MidiBuffer& midi)
    {
        if (!generator && block == 0)
            midi.addEvent(juce::MidiMessage(heldNote.data(), (int) heldNote.size()), 0);
    };

    for (const auto& scenario : scenarios())
    {
        SCOPED_TRACE(scenario.name);
        LoadedVst3 vst3(plugin.vst3);
        ASSERT_NE(vst3.instance, nullptr) << plugin.vst3;
        // The generator plays the state's progression; the page engine a fresh instance's first page.
        const juce::MemoryBlock state = generator ? generatorState() : juce::MemoryBlock();
        if (generator)
        {
            setVst3State(*vst3.instance, state);
            letThePlugInTakeItsState();
        }
        const auto expected = play(*vst3.instance, scenario.script, scenarioBlocks, Sends::everything, input);
        ASSERT_GT(expected.size(), 8u) << "the VST3 build plays";

        for (const bool everyBlock : {true, false})
        {
            SCOPED_TRACE(everyBlock ? "a position in every block" : "a position when the transport changes");
            Lv2Runner lv2(plugin.lv2Bundle.toStdString(), plugin.lv2Uri.toStdString(), sampleRate, blockSize);
            ASSERT_EQ(lv2.error(), "");
            if (generator)
            {
                ASSERT_TRUE(lv2.restoreStringState((plugin.lv2Uri + ":StateString").toStdString(),
                                                   state.toBase64Encoding().toStdString()));
                letThePlugInTakeItsState();
            }
            Transport transport;
            std::vector<Played> played;
            for (int block = 0; block < scenarioBlocks; ++block)
            {
                for (const auto& change : scenario.script)
                    if (change.block == block)
                        transport.apply(change);
                std::optional<Lv2TimePosition> position;
                if (everyBlock || transport.changed)
                    position = positionAtoms(transport);
                std::vector<std::vector<uint8_t>> midiIn;
                if (!generator && block == 0)
                    midiIn.push_back(heldNote);
                const auto notes = notesOf(lv2.run(position, midiIn), block);
                played.insert(played.end(), notes.begin(), notes.end());
                transport.advance(blockSize);
            }
            EXPECT_TRUE(sameNotes(played, expected)) << ::testing::PrintToString(played) << "\nexpected\n"
                                                     << ::testing::PrintToString(expected);
        }
    }
}

// What hosts list: a name of each plug-in's own under a URI of the maker's own, the maker as its
// maintainer (with neither a homepage nor a mailbox: the maker has none to give, and an empty one
// would name the data file itself), and a name for every preset.
TEST(Lv2Data, NamesThePluginItsMakerAndEveryPreset)
{
    std::set<std::string> names, uris;
    for (const auto& plugin : builtPlugins())
    {
        SCOPED_TRACE(plugin.lv2Uri);
        const auto data = readLv2PluginData(plugin.lv2Bundle.toStdString(), plugin.lv2Uri.toStdString());
        ASSERT_TRUE(data.found);
        EXPECT_TRUE(names.insert(data.name).second) << "two plug-ins are listed as " << data.name;
        EXPECT_TRUE(uris.insert(plugin.lv2Uri.toStdString()).second);
        EXPECT_EQ(plugin.lv2Uri.toStdString().rfind("urn:ondrevox:", 0), 0u);
        EXPECT_EQ(data.authorName, "Ondrevox");
        EXPECT_EQ(data.authorHomepage, "");
        EXPECT_EQ(data.authorEmail, "");
        ASSERT_FALSE(data.presetLabels.empty());
        for (const auto& label : data.presetLabels)
            EXPECT_FALSE(label.empty()) << "a preset without a name";
    }
    EXPECT_EQ(names.size(), builtPlugins().size());
}

INSTANTIATE_TEST_SUITE_P(Built, Lv2Host, ::testing::ValuesIn(builtPlugins()),
                         [](const ::testing::TestParamInfo<BuiltPlugin>& info)
                         { return (info.param.product + "_" + info.param.variant).toStdString(); });
