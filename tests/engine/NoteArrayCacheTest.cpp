/*
 * Checks NoteArrayCache under concurrent insertion and at its size limit. In the first test four
 * threads insert the same 500 keys, and every thread must get back the single entry stored for
 * each key. In the second test, once maxEntries keys are stored, a new key is refused while the
 * stored keys can still be found.
 */
#include "engine/NoteArrayCache.h"
#include "engine/NoteArray.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

TEST(NoteArrayCache, keepsOneEntryPerKeyWhenThreadsRace)
{
    auto cache = std::make_unique<NoteArrayCache>();
    constexpr int threads = 4;
    constexpr int keys = 500;
    std::vector<std::thread> workers;
    // results[t][k] holds the pointer thread t got back for key k. Each thread writes only its own
    // row, so the threads need no lock between them.
    std::vector<std::vector<const NoteArray*>> results(threads, std::vector<const NoteArray*>(keys));
    for (int t = 0; t < threads; ++t)
        workers.emplace_back(
            [&, t]
            {
                for (int k = 0; k < keys; ++k)
                {
                    const auto key = std::to_string(k);
                    NoteArray array;
                    array.notes.add(k);
                    // Every thread builds an array holding note k for key k. So whichever thread's
                    // insert wins, the stored entry holds k, and the later checks expect all four
                    // threads to hold that same pointer.
                    results[(size_t) t][(size_t) k] = cache->insert(key.data(), (int) key.size(), array);
                }
            });
    for (auto& worker : workers)
        worker.join();

    EXPECT_EQ(cache->size(), keys);
    for (int k = 0; k < keys; ++k)
    {
        const auto key = std::to_string(k);
        const auto* found = cache->find(key.data(), (int) key.size());
        ASSERT_NE(found, nullptr);
        EXPECT_EQ(found->notes[0], k);
        for (int t = 0; t < threads; ++t)
            EXPECT_EQ(results[(size_t) t][(size_t) k], found);
    }
    // A key that was never inserted must give nullptr rather than some other entry.
    EXPECT_EQ(cache->find("x", 1), nullptr);
}

TEST(NoteArrayCache, stopsGrowingAtItsBound)
{
    auto cache = std::make_unique<NoteArrayCache>();
    NoteArray array;
    array.notes.add(60);
    for (int k = 0; k < NoteArrayCache::maxEntries; ++k)
    {
        const auto key = std::to_string(k);
        ASSERT_NE(cache->insert(key.data(), (int) key.size(), array), nullptr);
    }
    // With maxEntries keys stored, insert of an unseen key gives nullptr and the size stays at the
    // bound.
    EXPECT_EQ(cache->insert("new", 3, array), nullptr);
    EXPECT_EQ(cache->size(), NoteArrayCache::maxEntries);
    EXPECT_NE(cache->find("0", 1), nullptr);
}
