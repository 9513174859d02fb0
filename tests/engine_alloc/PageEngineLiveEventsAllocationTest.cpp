// Proves that live events allocate nothing on the audio thread once each kind has been seen: new
// chords of every trigger type, page-switch notes, the host's transport starting and stopping,
// chord-change steps and a free recording that the watchdog ends. The blocks run on a thread of
// their own, as in a host, while the message thread runs its loop (timers, notices, the recorder
// taking finished recordings over); only allocations inside processBlock are counted.

#include "AllocationCounting.h"
#include "app/PluginModel.h"
#include "core/InputTransformer.h"
#include "core/PageModel.h"
#include "core/PatternModel.h"
#include "engine/MidiFileRecorder.h"
#include "engine/SeededRandomSource.h"
#include "support/ManualClock.h"
#include "support/MessagePump.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

namespace
{
    constexpr int blockSize = 256;
    constexpr double samplesPerQuarter = 22050.0; // 120 beats per minute at 44.1 kHz
    const std::vector<std::vector<int>> chords{{60, 64, 67}, {57, 60, 64}, {53, 57, 60, 65}, {55, 59, 62}};

    /** What one block of a scenario brings: its input, whether the host plays, and whether the
        wall clock jumps ahead before it (to let a free phrase go quiet). */
    struct Block
    {
        juce::MidiBuffer input;
        bool hostPlaying = true;
        double clockJumpMs = 0.0;
    };

    using Script = std::function<void(int block, Block&)>;

    void chordChange(Block& b, int from, int to)
    {
        if (from >= 0)
            for (int note : chords[(size_t) from])
                b.input.addEvent(juce::MidiMessage::noteOff(1, note), 0);
        if (to >= 0)
            for (int note : chords[(size_t) to])
                b.input.addEvent(juce::MidiMessage::noteOn(1, note, (juce::uint8) 100), 1);
    }

    class LiveEventsAllocation : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            model = std::make_unique<PluginModel>();
            model->engineRandomSource = &random;
            for (int pageNumber : {0, 1})
            {
                auto* page = model->getPage(pageNumber);
                page->setSwing(0.58);
                set(pageNumber, 0, "0|1|2{n(50,102)}|3|-|2|1{v(40,103)}|0B", 0);
                set(pageNumber, 1, "0|-{#(30)}|0|-|0S(4)|-|0|-", -1)->setMode(PatternModel::modeFullChord);
                set(pageNumber, 2, "LENGTH_THIRTYSECOND 4|3|2|1|0|1|2|3{m(50,34)}", -1)->setMode(5);
            }
            model->hostPosition.bpm = 120.0;
            model->hostPosition.timeSigNumerator = 4;
            model->hostPosition.timeSigDenominator = 4;
        }

        PatternModel* set(int pageNumber, int position, const juce::String& patternString, int inputSource)
        {
            auto* pattern = model->getPatternModelForId(model->getPage(pageNumber)->patternIDs[position]);
            pattern->setFromPatternString(patternString);
            pattern->setInputSource(inputSource);
            pattern->setActive(1, true);
            return pattern;
        }

        /** Plays `warmUpBlocks` uncounted blocks, then `countedBlocks` counted ones, on a thread
            of its own while this (the message) thread runs its loop. Returns the allocations
            counted. */
        long play(const Script& script, int warmUpBlocks, int countedBlocks)
        {
            // The edits made before reach the engine before it plays (the model's timer would
            // publish them within its next interval).
            model->pageEngine.publishPageSnapshots();
            FinalizeCounter finalizes;
            model->midiFileRecorder->addActionListener(&finalizes);
            std::atomic<bool> done{false};
            long allocations = 0;
            std::thread audio(
                [&]
                {
                    for (int i = 0; i < warmUpBlocks + countedBlocks; ++i)
                    {
                        Block b;
                        script(i, b);
                        if (b.clockJumpMs > 0.0)
                        {
                            clock.advance(b.clockJumpMs);
                            // The message thread's timer asks the engine to look at the phrase: one
                            // run of it is waited for (a fixed pause may pass without one on a busy
                            // machine).
                            auto ran = std::make_shared<std::atomic<bool>>(false);
                            juce::MessageManager::callAsync(
                                [this, ran]
                                {
                                    model->timerCallback();
                                    ran->store(true);
                                });
                            for (int waitedMs = 0; !ran->load() && waitedMs < 10000; ++waitedMs)
                                std::this_thread::sleep_for(std::chrono::milliseconds(1));
                        }
                        model->hostPosition.isPlaying = b.hostPlaying;
                        model->hostPosition.ppqPosition = (double) samples / samplesPerQuarter;
                        model->calculateTickAdder(true);
                        const bool counted = i >= warmUpBlocks;
                        const int finalizesBefore = finalizes.count.load();
                        if (counted)
                            allocation_counting::start();
                        const auto& output = model->processBlock(blockSize, b.input, nullptr);
                        if (counted)
                        {
                            allocations += allocation_counting::stop();
                            outputEvents += output.getNumEvents();
                        }
                        // The recording the watchdog ended in this block is handed over and
                        // announced by the message thread before the next phrase starts (one
                        // notice may otherwise stand for two recordings).
                        for (int waitedMs = 0;
                             b.clockJumpMs > 0.0 && finalizes.count.load() == finalizesBefore && waitedMs < 10000;
                             ++waitedMs)
                            std::this_thread::sleep_for(std::chrono::milliseconds(1));
                        samples += blockSize;
                        if (i % 16 == 0)
                            std::this_thread::sleep_for(std::chrono::microseconds(300));
                    }
                    done = true;
                });
            while (!done.load())
                juce::MessageManager::getInstance()->runDispatchLoopUntil(2);
            audio.join();
            testing_support::pumpPendingMessages(100);
            model->midiFileRecorder->removeActionListener(&finalizes);
            return allocations;
        }

        /** Counts the recorder's finalize notices; read on the thread that plays. */
        struct FinalizeCounter : juce::ActionListener
        {
            void actionListenerCallback(const juce::String& message) override
            {
                if (message == "midiFileRecorderFinalize")
                    ++count;
            }
            std::atomic<int> count{0};
        };

        testing_support::ManualClock clock;
        SeededRandomSource random{17};
        std::unique_ptr<PluginModel> model;
        juce::int64 samples = 0;
        long outputEvents = 0;
    };
}

TEST_F(LiveEventsAllocation, newChordsOfEveryTriggerType)
{
    constexpr int blocksPerChord = 40;
    const int cycle = blocksPerChord * (int) chords.size();
    for (int triggerType :
         {PageModel::triggerSingleNotes, PageModel::triggerChordsRestart, PageModel::triggerChordsSequence})
    {
        SCOPED_TRACE(triggerType);
        model->getPage(0)->setPatternTriggerType(triggerType);
        outputEvents = 0;
        const auto script = [&](int i, Block& b)
        {
            if (i % blocksPerChord == 0)
            {
                const int index = (i / blocksPerChord) % (int) chords.size();
                chordChange(b, i == 0 ? -1 : (index + (int) chords.size() - 1) % (int) chords.size(), index);
            }
        };
        EXPECT_EQ(play(script, 2 * cycle, 3 * cycle), 0);
        EXPECT_GT(outputEvents, 100) << "the chords play";
        // End the last chord before the next trigger type starts.
        play([&](int, Block& b) { chordChange(b, (int) chords.size() - 1, -1); }, 1, 0);
    }
}

TEST_F(LiveEventsAllocation, pageSwitchNotes)
{
    testing_support::MessageRecorder messages(*model);
    const auto script = [&](int i, Block& b)
    {
        if (i == 0)
            chordChange(b, -1, 0);
        if (i % 32 == 16)
        {
            const int pageNumber = (i / 32) % 2 == 0 ? 1 : 0;
            b.input.addEvent(juce::MidiMessage::noteOn(1, pageNumber, (juce::uint8) 100), 2);
            b.input.addEvent(juce::MidiMessage::noteOff(1, pageNumber), 40);
        }
    };
    outputEvents = 0;
    EXPECT_EQ(play(script, 256, 512), 0);
    EXPECT_GT(outputEvents, 100);
    // The model's timer announces the switches the engine left; on a busy machine it may still
    // be due.
    EXPECT_TRUE(testing_support::pumpMessagesUntil([&] { return messages.count("pageChange") >= 20; }))
        << "every switch is announced from the message thread: " << messages.count("pageChange");
}

TEST_F(LiveEventsAllocation, transportStartAndStop)
{
    testing_support::MessageRecorder messages(*model->midiFileRecorder);
    constexpr int blocksPerHalf = 96;
    const auto script = [&](int i, Block& b)
    {
        const int phase = i % (2 * blocksPerHalf);
        b.hostPlaying = phase < blocksPerHalf;
        // The host's stop drops the held notes; the chord comes again with the next start.
        if (phase == 0)
            chordChange(b, -1, (i / (2 * blocksPerHalf)) % (int) chords.size());
    };
    outputEvents = 0;
    EXPECT_EQ(play(script, 8 * blocksPerHalf, 8 * blocksPerHalf), 0);
    EXPECT_GT(outputEvents, 100);
    EXPECT_TRUE(testing_support::pumpMessagesUntil([&] { return messages.count("midiFileRecorderFinalize") >= 1; }))
        << "the stops hand recordings over";
    EXPECT_TRUE(model->midiFileRecorder->finalized.load());
    EXPECT_GT(model->midiFileRecorder->midiFile.getNumTracks(), 0);
}

TEST_F(LiveEventsAllocation, chordChangeSteps)
{
    auto* page = model->getPage(0);
    page->setPatternTriggerType(PageModel::triggerChordsSequence);
    set(0, 0, "0|-|-|-|-|-|-|-|1|-|-|-|-|-|-|-", 0);
    set(0, 1, "0|-|-|-|2|-|-|-", -1)->setMode(PatternModel::modeFullChord);
    constexpr int blocksPerChord = 13; // chords change inside the empty steps
    const int cycle = blocksPerChord * (int) chords.size();
    const int codes[] = {InputTransformer::chordChangeStopAllNotes, InputTransformer::chordChangeTriggerZero,
                         InputTransformer::chordChangeRepeatLastTrigger,
                         InputTransformer::chordChangeStopNonChordNotes};
    // Warm-up over every code first: each brings its own first uses.
    for (const bool measured : {false, true})
        for (int code : codes)
        {
            SCOPED_TRACE(code);
            page->inputTransformer.setChordChangeValue(code);
            const auto script = [&](int i, Block& b)
            {
                if (i % blocksPerChord == 0)
                {
                    const int index = (i / blocksPerChord) % (int) chords.size();
                    chordChange(b, i == 0 ? -1 : (index + (int) chords.size() - 1) % (int) chords.size(), index);
                }
            };
            outputEvents = 0;
            const long allocations = play(script, 4 * cycle, measured ? 4 * cycle : 0);
            if (measured)
            {
                EXPECT_EQ(allocations, 0);
                EXPECT_GT(outputEvents, 50);
            }
            play([&](int, Block& b) { chordChange(b, (int) chords.size() - 1, -1); }, 1, 0);
        }
}

TEST_F(LiveEventsAllocation, aFreeRecordingEndedByTheWatchdog)
{
    testing_support::MessageRecorder messages(*model->midiFileRecorder);
    constexpr int blocksPerPhrase = 80;
    const auto script = [&](int i, Block& b)
    {
        b.hostPlaying = false;
        const int phase = i % blocksPerPhrase;
        const int chord = (i / blocksPerPhrase) % (int) chords.size();
        if (phase == 0)
            chordChange(b, -1, chord);
        else if (phase == 30)
            chordChange(b, chord, -1);
        else if (phase == 50)
            b.clockJumpMs = 2000.0; // the phrase has gone quiet: the watchdog ends it
    };
    EXPECT_EQ(play(script, 8 * blocksPerPhrase, 4 * blocksPerPhrase), 0);
    EXPECT_TRUE(testing_support::pumpMessagesUntil([&] { return messages.count("midiFileRecorderFinalize") >= 5; }))
        << "every phrase is ended and handed over: " << messages.count("midiFileRecorderFinalize");
    EXPECT_FALSE(model->midiFileRecorder->recording.load());
    EXPECT_GT(model->midiFileRecorder->midiFile.getNumTracks(), 0);
}
