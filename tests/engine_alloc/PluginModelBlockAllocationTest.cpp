// Proves that live block processing allocates nothing in steady state: a chord held while the
// host plays, several sequencers' worth of patterns, the recording running. Only the calls of
// PluginModel::processBlock are counted; the message loop runs between blocks, as in a host.

#include "AllocationCounting.h"
#include "app/PluginModel.h"
#include "core/PageModel.h"
#include "core/PatternModel.h"
#include "engine/MidiFileRecorder.h"
#include "engine/SeededRandomSource.h"
#include "support/MessagePump.h"

#include <gtest/gtest.h>

#include <memory>

namespace
{
    class PluginModelBlockAllocation : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            model = std::make_unique<PluginModel>();
            model->engineRandomSource = &random;
            auto* page = model->getPage(0);
            page->setSwing(0.62);
            page->inputTransformer.setValuesFromString("13,0,0,0,0,0,0_");
            set(0, "0|1|2{n(50,102)}|3|-|2|1{v(40,103)}|0B", 0);
            set(1, "0|-{#(30)}|0|-|0S(4)|-|0|-", -1)->setMode(PatternModel::modeFullChord);
            set(2, "LENGTH_THIRTYSECOND 4|3|2|1|0|1|2|3{m(50,34)}", -1)->setMode(5);
            set(3, "0|2|4|2|0|2|4|6", 0)->setMode(3);
            set(4, "0|0|-|0", -1)->setMode(8);

            model->hostPosition.bpm = 120.0;
            model->hostPosition.timeSigNumerator = 4;
            model->hostPosition.timeSigDenominator = 4;
            model->hostPosition.isPlaying = true;
        }

        PatternModel* set(int position, const juce::String& patternString, int inputSource)
        {
            auto* pattern = model->getPatternModelForId(model->getPage(0)->patternIDs[position]);
            pattern->setFromPatternString(patternString);
            pattern->setInputSource(inputSource);
            pattern->setActive(1, true);
            return pattern;
        }

        /** Plays blocks of the given size; returns the allocations made inside processBlock. */
        long playBlocks(int count, int blockSize)
        {
            long allocations = 0;
            for (int i = 0; i < count; ++i)
            {
                model->hostPosition.ppqPosition = (double) samplesPlayed / 22050.0;
                model->calculateTickAdder(true);
                allocation_counting::start();
                const auto& output = model->processBlock(blockSize, input, nullptr);
                allocations += allocation_counting::stop();
                outputEvents += output.getNumEvents();
                samplesPlayed += blockSize;
                if (i % 50 == 0)
                    testing_support::pumpPendingMessages(1);
            }
            return allocations;
        }

        SeededRandomSource random{9};
        std::unique_ptr<PluginModel> model;
        juce::MidiBuffer input;
        juce::int64 samplesPlayed = 0;
        long outputEvents = 0;
    };
}

TEST_F(PluginModelBlockAllocation, liveBlocksAllocateNothingInSteadyState)
{
    input.ensureSize(1024);
    for (int note : {48, 60, 64, 67})
        input.addEvent(juce::MidiMessage::noteOn(1, note, (juce::uint8) 100), 0);

    // Warm-up: the chord starts its sequencer, the note arrays and chord transformations of the
    // page are computed once, the groups and step options come round.
    playBlocks(4000, 64);
    ASSERT_EQ(model->sequencers.size(), 1);
    ASSERT_TRUE(model->midiFileRecorder->recording.load());

    for (int blockSize : {64, 512})
    {
        SCOPED_TRACE(blockSize);
        outputEvents = 0;
        const long allocations = playBlocks(blockSize == 64 ? 8000 : 1000, blockSize);
        EXPECT_EQ(allocations, 0);
        EXPECT_GT(outputEvents, 500) << "the page plays";
    }
}
