// The Standalone's transport driving the real processor of the generator product, as the
// Standalone's audio callback does: a chord progression loaded from the factory chooser while the
// transport plays, or while it stands and then plays, is heard with all its bars in its first loop.

#include "generator/GeneratorModel.h"
#include "host/PentaroAudioProcessor.h"
#include "persistence/LoadSave.h"
#include "plugin/StandaloneProgression.h"
#include "support/MessagePump.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace StandaloneTransport
{
    constexpr double sampleRate = 44100.0;
    constexpr int blockSize = 512;
    constexpr int ticksPerBar = 4 * DawSyncedMidiFilePlayer::ticksPerQuarter;

    /** One block as the user hears it: the bar the generator's player played (from 1) and the
        note-ons the processor sent. */
    struct HeardBlock
    {
        bool playing;
        int bar;
        int noteOns;
    };

    /** The Standalone's processor, transport and meter; `play` runs the audio callback (the
        processor's block, then the transport moves on) and, every quarter of a second, the
        message thread. */
    class StandaloneRun
    {
    public:
        StandaloneRun()
        {
            processor.prepareToPlay(sampleRate, blockSize);
            head->setSampleRate(sampleRate);
            processor.setPlayHead(head.get());
            buffer.setSize(2, blockSize);
        }

        ~StandaloneRun()
        {
            processor.setPlayHead(nullptr);
            processor.releaseResources();
        }

        /** Loads a factory chord progression as the factory chooser does (to be reviewed). */
        void loadFactoryProgression(const juce::String& name)
        {
            const auto file = LoadSave::dataDirectory().getChildFile("chord progressions").getChildFile(name + ".cps");
            ASSERT_TRUE(file.existsAsFile()) << file.getFullPathName();
            generator().loadChordProgressionFromDataString(file.loadFileAsString().trim(), false);
        }

        std::vector<HeardBlock> play(double seconds)
        {
            std::vector<HeardBlock> heard;
            const auto blocks = (int) (seconds * sampleRate / blockSize);
            for (int i = 0; i < blocks; ++i)
            {
                juce::MidiBuffer midi;
                processor.processBlock(buffer, midi);
                int noteOns = 0;
                for (const auto metadata : midi)
                    noteOns += metadata.getMessage().isNoteOn() ? 1 : 0;
                const auto* player = processor.getDawSyncedMidiFilePlayer();
                // The position past the last tick of the loop is the loop's top.
                const int loopLength = std::max(player->getLoopLength(), 1);
                heard.push_back(
                    {player->getIsPlaying(), player->getPosition() % loopLength / ticksPerBar + 1, noteOns});
                head->advance(blockSize);
                if (++blocksSinceMessages * blockSize >= sampleRate / 4)
                {
                    blocksSinceMessages = 0;
                    meter.update();
                    testing_support::pumpPendingMessages(0);
                }
            }
            return heard;
        }

        GeneratorModel& generator() { return *GeneratorModel::of(processor.pluginModel); }

        PentaroAudioProcessor processor;
        std::unique_ptr<StandalonePlayHead> head = StandaloneProgression::makePlayHead(&processor);
        StandaloneProgression::Meter meter{processor, *head};

    private:
        juce::AudioBuffer<float> buffer;
        int blocksSinceMessages = 0;
    };

    /** What the first loop of the blocks played: the bars in the order they were heard (each once
        however long it lasted), up to the first return to bar 1, and the note-ons of each bar. */
    struct FirstLoop
    {
        std::vector<int> bars;
        std::vector<int> noteOnsPerBar;
        bool returnedToTheTop = false;
    };

    FirstLoop firstLoopOf(const std::vector<HeardBlock>& heard)
    {
        FirstLoop loop;
        for (const auto& block : heard)
        {
            if (!block.playing)
                continue;
            if (loop.bars.empty() || loop.bars.back() != block.bar)
            {
                if (!loop.bars.empty() && block.bar == 1)
                {
                    loop.returnedToTheTop = true;
                    break;
                }
                loop.bars.push_back(block.bar);
                loop.noteOnsPerBar.push_back(0);
            }
            loop.noteOnsPerBar.back() += block.noteOns;
        }
        return loop;
    }
}

// Loaded while a four-bar progression plays, or while the transport stands in the middle of its
// loop and then plays: the eight-bar progression is heard from its first bar, every bar in turn,
// before the loop starts over, and the transport loops its 32 quarters.
TEST(StandaloneTransport, aNewProgressionPlaysAllItsBarsInItsFirstLoop)
{
    using namespace StandaloneTransport;
    const std::vector<int> allEightBars{1, 2, 3, 4, 5, 6, 7, 8};
    for (const bool loadWhilePlaying : {true, false})
    {
        SCOPED_TRACE(loadWhilePlaying ? "loaded while playing" : "loaded while stopped, then played");
        StandaloneRun run;
        run.loadFactoryProgression("4 bars Minor journey 01");
        run.head->play();
        // Seven seconds: the middle of the second loop of four bars.
        const auto before = run.play(7.0);
        ASSERT_EQ(firstLoopOf(before).bars, (std::vector<int>{1, 2, 3, 4})) << "the four bars played first";

        if (!loadWhilePlaying)
        {
            run.head->stop();
            run.play(1.0);
        }
        run.loadFactoryProgression("8 bars Minor journey 01");
        if (!loadWhilePlaying)
        {
            run.play(1.0);
            run.head->play();
        }
        const auto loop = firstLoopOf(run.play(18.0));
        EXPECT_EQ(loop.bars, allEightBars);
        EXPECT_TRUE(loop.returnedToTheTop);
        for (size_t bar = 0; bar < loop.noteOnsPerBar.size(); ++bar)
            EXPECT_GT(loop.noteOnsPerBar[bar], 0) << "nothing heard in bar " << bar + 1;
        EXPECT_DOUBLE_EQ(run.head->getLoopQuarters(), 32.0);
    }
}
