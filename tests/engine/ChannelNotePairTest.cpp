/*
 * Checks the key type for channel and note pairs: equality, its hash value, and the slot hash that
 * a JUCE hash map uses. It also checks what default-built owner and held-note records contain.
 */
#include "engine/ChannelNotePair.h"
#include "engine/InputNote.h"
#include "engine/MidiMessageOwner.h"

#include <gtest/gtest.h>

TEST(ChannelNotePair, keysDifferByChannelAndHashIntoTheSlotsOfTheEngineMaps)
{
    const ChannelNotePair first{1, 60};
    const ChannelNotePair second{2, 60};
    EXPECT_NE(first, second);
    EXPECT_EQ(first, (ChannelNotePair{1, 60}));
    // The hash value is channel times 200 plus note: 1 * 200 + 60 = 260 and 2 * 200 + 60 = 460.
    EXPECT_EQ(first.hashValue(), 260);
    EXPECT_EQ(second.hashValue(), 460);

    const ChannelNotePair::Hash hash;
    // The slot is the hash value modulo the slot count: 260 % 101 = 58 and 460 % 101 = 56.
    EXPECT_EQ(hash.generateHash(first, 101), 58);
    EXPECT_EQ(hash.generateHash(second, 101), 56);
    // A negative hash value is taken as an unsigned number.
    EXPECT_EQ(hash.generateHash(ChannelNotePair{-1, 0}, 101), (int) ((juce::uint32) -200 % 101u));

    juce::HashMap<ChannelNotePair, int, ChannelNotePair::Hash> map(101);
    map.set(first, 1);
    map.set(second, 2);
    // Setting an existing key replaces its value, so two keys remain.
    map.set(first, 3);
    EXPECT_EQ(map.size(), 2);
    EXPECT_EQ(map[first], 3);
    EXPECT_EQ(map[second], 2);
}

TEST(MidiMessageOwner, defaultRecordsNameNobody)
{
    const MidiMessageOwner owner;
    EXPECT_EQ(owner.owner, nullptr);
    EXPECT_EQ(owner.patternId, 0);
    EXPECT_TRUE(owner.message.isSysEx());
    EXPECT_EQ(owner.message.getSysExDataSize(), 0);

    const InputNote held;
    EXPECT_EQ(held.sequencer, nullptr);
    EXPECT_EQ(held.note, 0);
}
