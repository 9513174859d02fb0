/*
 * Compares a fixed-capacity hash map with a JUCE hash map that uses the same hash. After random
 * sets and removals, both must hold the same number of entries and visit them in the same order.
 * The fixed map must refuse new keys once its capacity is reached, while still updating existing
 * keys and reusing entries that have been freed.
 */
#include "engine/FixedHashMap.h"
#include "engine/ChannelNotePair.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
    // Records each entry as its key's hash value and its value, in the order that forEach visits
    // them.
    template <typename Map> std::vector<std::pair<int, int>> visitOrder(Map& map)
    {
        std::vector<std::pair<int, int>> order;
        map.forEach([&order](const ChannelNotePair& key, int value) { order.emplace_back(key.hashValue(), value); });
        return order;
    }

    // Makes the same record for the reference map, in its iterator's order.
    std::vector<std::pair<int, int>> visitOrder(juce::HashMap<ChannelNotePair, int, ChannelNotePair::Hash>& map)
    {
        std::vector<std::pair<int, int>> order;
        for (juce::HashMap<ChannelNotePair, int, ChannelNotePair::Hash>::Iterator it(map); it.next();)
            order.emplace_back(it.getKey().hashValue(), it.getValue());
        return order;
    }
}

TEST(FixedHashMap, visitsItsEntriesInTheOrderOfAJuceHashMap)
{
    // Random sets (new and existing keys) and removals, many keys sharing slots; the engine's
    // output order within a tick depends on this order.
    juce::Random random(3);
    // 2304 is 18 channels times 128 notes, which covers every key the loop can make, so set never
    // fails here.
    FixedHashMap<ChannelNotePair, int, ChannelNotePair::Hash> fixed(2304);
    juce::HashMap<ChannelNotePair, int, ChannelNotePair::Hash> reference(101);
    for (int step = 0; step < 5000; ++step)
    {
        const ChannelNotePair key{random.nextInt(18), random.nextInt(128)};
        if (random.nextInt(3) == 0)
        {
            // remove reports whether the key was present. This is checked against the reference
            // before the reference removes the key too.
            EXPECT_EQ(fixed.remove(key), reference.contains(key));
            reference.remove(key);
        }
        else if (reference.size() < 150) // a juce::HashMap adds slots beyond 151 entries
        {
            EXPECT_TRUE(fixed.set(key, step));
            reference.set(key, step);
        }
        ASSERT_EQ(fixed.size(), reference.size());
        if (step % 50 == 0)
        {
            ASSERT_EQ(visitOrder(fixed), visitOrder(reference)) << "after step " << step;
        }
    }
    EXPECT_EQ(visitOrder(fixed), visitOrder(reference));
}

TEST(FixedHashMap, refusesNewKeysWhenFullAndReusesFreedEntries)
{
    FixedHashMap<int, int> map(3);
    // Capacity and slot count are separate: with a capacity of 3 the map is full after three keys,
    // even though most of its 101 slots are empty.
    EXPECT_EQ(map.getNumSlots(), 101);
    EXPECT_TRUE(map.set(1, 10));
    EXPECT_TRUE(map.set(102, 20)); // same slot as 1
    EXPECT_TRUE(map.set(5, 30));
    EXPECT_TRUE(map.isFull());
    EXPECT_FALSE(map.set(6, 40));
    EXPECT_TRUE(map.set(1, 11)); // an existing key can always change
    EXPECT_EQ(map[1], 11);
    // A missing key reads as the default value 0 through [], while find returns null for it.
    EXPECT_EQ(map[6], 0);
    EXPECT_EQ(map.find(6), nullptr);

    EXPECT_TRUE(map.remove(1));
    EXPECT_FALSE(map.remove(1));
    // Removing 1 frees an entry, so the new key 6 now fits. Key 102, which shared a slot with 1,
    // is still found.
    EXPECT_TRUE(map.set(6, 40));
    EXPECT_EQ(map[102], 20);
    EXPECT_EQ(map[6], 40);

    // clear empties the map and makes all three entries available again.
    map.clear();
    EXPECT_TRUE(map.isEmpty());
    for (int key : {7, 8, 9})
        EXPECT_TRUE(map.set(key, key));
    EXPECT_FALSE(map.set(10, 10));
    EXPECT_FALSE(map.contains(102));
}
