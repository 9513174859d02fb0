#pragma once

#include "generator/GeneratorModel.h"
#include "host/PentaroAudioProcessor.h"

#include "support/MessagePump.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>
#include <vector>

namespace testing_support
{
    /** The generator model of a processor of the generator flavour (the test fails without one). */
    inline GeneratorModel& generatorOf(PentaroAudioProcessor& processor)
    {
        auto* generator = GeneratorModel::of(processor.pluginModel);
        EXPECT_NE(generator, nullptr);
        return *generator;
    }

    /** The state chunk a host stores, saved on the calling thread. */
    inline juce::MemoryBlock savedState(PentaroAudioProcessor& processor)
    {
        juce::MemoryBlock chunk;
        processor.getStateInformation(chunk);
        return chunk;
    }

    /** The state chunk of a page-engine instance whose page 0 holds `pattern` in its first
        (active) pattern and is named `name`: what a host restores in the tests of views that hold
        a copy of the state. */
    inline juce::MemoryBlock stateWithPageZero(const juce::String& pattern, const juce::String& name)
    {
        PentaroAudioProcessor source;
        auto& page = *source.pluginModel.getPage(0);
        page.getPatternModels()[0]->setActive(1, false);
        page.getPatternModels()[0]->setFromPatternString(pattern);
        page.setPresetName(name);
        pumpPendingMessages();
        return savedState(source);
    }

    /** Runs `hostWork` on a thread of its own while the message thread (the caller) is blocked
        waiting for it, as a host's GUI thread that holds its plug-in lock while another thread
        saves. Fails (instead of hanging) when the work does not end within `limitMs`. */
    inline void onHostThreadWhileMessageThreadWaits(const std::function<void()>& hostWork, int limitMs = 20000)
    {
        std::atomic<bool> finished{false};
        std::thread host(
            [&]
            {
                hostWork();
                finished = true;
            });
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(limitMs);
        while (!finished.load() && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(1)); // the message loop does not run
        ASSERT_TRUE(finished.load()) << "the host's thread waits for the blocked message thread";
        host.join();
    }

    /** Runs `work` on the message thread (the caller) or, with `onAHostThread`, on a host's thread
        while the message thread waits for it: either way the message loop does not run. */
    inline void runOnThread(bool onAHostThread, const std::function<void()>& work)
    {
        if (onAHostThread)
            onHostThreadWhileMessageThreadWaits(work);
        else
            work();
    }

    /** Where a host restores a state and where it reads what the plug-in holds right after (the
        parameters, a save): each on the message thread or on a thread of the host's own. */
    struct RestoreAndReadThreads
    {
        const char* name;
        bool restoreOnAHostThread;
        bool readOnAHostThread;
    };

    inline constexpr RestoreAndReadThreads everyRestoreAndReadThreads[] = {
        {"restored and read on the message thread", false, false},
        {"restored on the message thread, read on a host's thread", false, true},
        {"restored on a host's thread, read on the message thread", true, false},
        {"restored and read on a host's thread", true, true},
    };

    /** The state chunk a host's thread stores while the message thread waits for it. */
    inline juce::MemoryBlock savedOnAHostThread(PentaroAudioProcessor& processor)
    {
        juce::MemoryBlock chunk;
        onHostThreadWhileMessageThreadWaits([&] { chunk = savedState(processor); });
        return chunk;
    }

    /** A host thread runs `hostRound` (given the round's number; it answers whether what it
        got was right) again and again for at least `minimumMs` and 20 rounds, while the message
        thread runs `userEdit` with the message loop in between (the timer publishes the edits and
        takes the handed-over states). Every round must answer true. Returns the number of
        rounds. */
    inline int onAHostThreadWhileTheUserEdits(const std::function<bool(int)>& hostRound,
                                              const std::function<void(int)>& userEdit, int minimumMs = 1500)
    {
        std::atomic<bool> stop{false};
        std::atomic<int> rounds{0};
        std::atomic<int> wrongRounds{0};
        std::thread host(
            [&]
            {
                for (int round = 0; !stop.load(); ++round)
                {
                    if (!hostRound(round))
                        ++wrongRounds;
                    ++rounds;
                    std::this_thread::sleep_for(std::chrono::milliseconds(2));
                }
            });
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(minimumMs);
        for (int edit = 0; std::chrono::steady_clock::now() < end || rounds.load() < 20; ++edit)
        {
            userEdit(edit);
            juce::MessageManager::getInstance()->runDispatchLoopUntil(3);
        }
        stop = true;
        host.join();
        EXPECT_EQ(wrongRounds.load(), 0);
        pumpPendingMessages(150);
        return rounds.load();
    }

    /** A host thread saves while the user edits (see onAHostThreadWhileTheUserEdits); every save
        must be a whole state that `readable` accepts. Returns the number of saves. */
    inline int saveWhileTheUserEdits(PentaroAudioProcessor& processor,
                                     const std::function<bool(const juce::MemoryBlock&)>& readable,
                                     const std::function<void(int)>& userEdit)
    {
        return onAHostThreadWhileTheUserEdits([&](int) { return readable(savedState(processor)); }, userEdit);
    }

    /** A host thread saves and restores (the given chunks in turn) while the user edits (see
        onAHostThreadWhileTheUserEdits); no save may come back empty. Returns the number of
        host-thread rounds. */
    inline int saveAndRestoreWhileTheUserEdits(PentaroAudioProcessor& processor,
                                               const std::vector<juce::MemoryBlock>& chunks,
                                               const std::function<void(int)>& userEdit)
    {
        return onAHostThreadWhileTheUserEdits(
            [&](int round)
            {
                const auto& chunk = chunks[(size_t) round % chunks.size()];
                processor.setStateInformation(chunk.getData(), (int) chunk.getSize());
                return savedState(processor).getSize() > 0;
            },
            userEdit);
    }

    /** The chunk the framework writes for `state`: what the message thread stores for the models
        when it builds their state whole. */
    inline juce::MemoryBlock chunkOf(const juce::XmlElement& state)
    {
        juce::MemoryBlock chunk;
        juce::AudioProcessor::copyXmlToBinary(state, chunk);
        return chunk;
    }

    /** One edit of the state, named for what it changes. */
    struct StateEdit
    {
        const char* name;
        std::function<void()> edit;
    };

    /** Makes each edit in turn; after each, and one tick of the model's timer, a save on a host's
        thread must store the edit: it differs from the save before, and it is the state
        `builtWhole` builds from the models as they are then. */
    inline void expectEachEditSavedOnAHostThreadAfterTheNextTick(PentaroAudioProcessor& processor,
                                                                 const std::vector<StateEdit>& edits,
                                                                 const std::function<juce::MemoryBlock()>& builtWhole)
    {
        processor.pluginModel.timerCallback();
        for (const auto& c : edits)
        {
            const auto before = savedOnAHostThread(processor);
            c.edit();
            processor.pluginModel.timerCallback();
            const auto saved = savedOnAHostThread(processor);
            EXPECT_NE(saved, before) << c.name << ": the edit is stored";
            EXPECT_EQ(saved, builtWhole()) << c.name << ": the state as the models hold it";
        }
    }
}
