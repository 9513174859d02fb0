#include "generator/GeneratorModel.h"
#include "host/PentaroAudioProcessor.h"
#include "support/HostTransportScript.h"

#include <gtest/gtest.h>

#include <map>

namespace GeneratorTransport
{
    using namespace HostTransportScript;

    /** Eight quarter notes, each another note, over a loop of two bars: a position off by a
        quarter plays other notes. */
    juce::MidiFile eightQuarterNotes()
    {
        juce::MidiMessageSequence track;
        for (int quarter = 0; quarter < 8; ++quarter)
        {
            track.addEvent(juce::MidiMessage::noteOn(1, 60 + quarter, (juce::uint8) 100), quarter * 96.0);
            track.addEvent(juce::MidiMessage::noteOff(1, 60 + quarter), quarter * 96.0 + 48.0);
        }
        track.updateMatchedPairs();
        juce::MidiFile file;
        file.setTicksPerQuarterNote(96);
        file.addTrack(track);
        return file;
    }

    std::vector<Played> generatorPlays(const Row& row, Sends sends)
    {
        auto processor = makeProcessorFor<PentaroAudioProcessor>(sends);
        GeneratorModel::of(processor->pluginModel)->setMidiFileForDawPlay(eightQuarterNotes(), 768, juce::String());
        return play(*processor, scenario(row.scenario).script, scenarioBlocks, sends);
    }
}

using GeneratorTransport::Sends;

// The generator follows the host's transport from whatever the plug-in format hands over: the
// same notes at the same samples as with a complete position.
TEST(HostTransport, GeneratorPlaysTheSameNotesWhateverTheHostSends)
{
    std::map<std::pair<std::string, Sends>, std::vector<HostTransportScript::Played>> references;
    for (const auto& row : HostTransportScript::rowsForEveryScenario())
    {
        SCOPED_TRACE(std::string(row.scenario) + ", " + HostTransportScript::describe(row.sends));
        auto& expected = references[{row.scenario, row.reference}];
        if (expected.empty())
            expected = GeneratorTransport::generatorPlays(row, row.reference);
        if (row.reference == Sends::everything)
        {
            ASSERT_GT(expected.size(), 8u) << "the transport plays the file";
        }
        const auto played = GeneratorTransport::generatorPlays(row, row.sends);
        EXPECT_TRUE(HostTransportScript::sameNotes(played, expected))
            << ::testing::PrintToString(played) << "\nexpected\n"
            << ::testing::PrintToString(expected);
    }
}
