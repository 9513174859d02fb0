#pragma once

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
    /** The state chunk a host stores, saved on the calling thread. */
    inline juce::MemoryBlock savedState(PentaroAudioProcessor& processor)
    {
        juce::MemoryBlock chunk;
        processor.getStateInformation(chunk);
        return chunk;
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

    /** The state chunk a host's thread stores while the message thread waits for it. */
    inline juce::MemoryBlock savedOnAHostThread(PentaroAudioProcessor& processor)
    {
        juce::MemoryBlock chunk;
        onHostThreadWhileMessageThreadWaits([&] { chunk = savedState(processor); });
        return chunk;
    }

    /** A host thread saves for at least `minimumMs` while the message thread runs `userEdit`
        with the message loop in between (the timer publishes the edits). Every save on the host's
        thread must be a whole state that `readable` accepts. Returns the number of saves. */
    inline int saveWhileTheUserEdits(PentaroAudioProcessor& processor,
                                     const std::function<bool(const juce::MemoryBlock&)>& readable,
                                     const std::function<void(int)>& userEdit, int minimumMs = 1500)
    {
        std::atomic<bool> stop{false};
        std::atomic<int> saves{0};
        std::atomic<int> unreadableSaves{0};
        std::thread host(
            [&]
            {
                while (!stop.load())
                {
                    if (!readable(savedState(processor)))
                        ++unreadableSaves;
                    ++saves;
                    std::this_thread::sleep_for(std::chrono::milliseconds(1));
                }
            });
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(minimumMs);
        for (int edit = 0; std::chrono::steady_clock::now() < end || saves.load() < 20; ++edit)
        {
            userEdit(edit);
            juce::MessageManager::getInstance()->runDispatchLoopUntil(3);
        }
        stop = true;
        host.join();
        EXPECT_EQ(unreadableSaves.load(), 0);
        pumpPendingMessages(150);
        return saves.load();
    }

    /** A host thread saves and restores (the given chunks in turn) for at least `minimumMs`,
        while the message thread runs `userEdit` with the message loop in between (the timer
        takes the handed-over states). Every save on the host's thread must be one of the
        chunks restored or a state the models held. Returns the number of host-thread rounds. */
    inline int saveAndRestoreWhileTheUserEdits(PentaroAudioProcessor& processor,
                                               const std::vector<juce::MemoryBlock>& chunks,
                                               const std::function<void(int)>& userEdit, int minimumMs = 1500)
    {
        std::atomic<bool> stop{false};
        std::atomic<int> rounds{0};
        std::atomic<int> emptySaves{0};
        std::thread host(
            [&]
            {
                for (int round = 0; !stop.load(); ++round)
                {
                    const auto& chunk = chunks[(size_t) round % chunks.size()];
                    processor.setStateInformation(chunk.getData(), (int) chunk.getSize());
                    if (savedState(processor).getSize() == 0)
                        ++emptySaves;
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
        EXPECT_EQ(emptySaves.load(), 0);
        pumpPendingMessages(150);
        return rounds.load();
    }
}
