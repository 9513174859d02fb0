#include "host/PentaroAudioProcessor.h"
#include "support/HostTransportScript.h"

#include <gtest/gtest.h>

#include <map>

namespace PageEngineTransport
{
    using namespace HostTransportScript;

    /** Note 60 held from the first block, as a host plays it into the plug-in. */
    std::vector<Played> pageEnginePlays(const Row& row, Sends sends)
    {
        auto processor = makeProcessorFor<PentaroAudioProcessor>(sends);
        return play(*processor, scenario(row.scenario).script, scenarioBlocks, sends,
                    [](int block, juce::MidiBuffer& midi)
                    {
                        if (block == 0)
                            midi.addEvent(juce::MidiMessage::noteOn(1, 60, (juce::uint8) 100), 0);
                    });
    }
}

// The page engine's host clock follows the transport from whatever the plug-in format hands
// over: the same notes at the same samples as with a complete position.
TEST(HostTransportVariantZero, PageEnginePlaysTheSameNotesWhateverTheHostSends)
{
    using HostTransportScript::Sends;
    std::map<std::pair<std::string, Sends>, std::vector<HostTransportScript::Played>> references;
    for (const auto& row : HostTransportScript::rowsForEveryScenario())
    {
        SCOPED_TRACE(std::string(row.scenario) + ", " + HostTransportScript::describe(row.sends));
        auto& expected = references[{row.scenario, row.reference}];
        if (expected.empty())
            expected = PageEngineTransport::pageEnginePlays(row, row.reference);
        ASSERT_GT(expected.size(), 8u) << "the held note plays the first page's pattern";
        const auto played = PageEngineTransport::pageEnginePlays(row, row.sends);
        EXPECT_TRUE(HostTransportScript::sameNotes(played, expected))
            << ::testing::PrintToString(played) << "\nexpected\n"
            << ::testing::PrintToString(expected);
    }
}
