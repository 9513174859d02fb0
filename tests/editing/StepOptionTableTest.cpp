/*
 * Checks the option table of a step editor. For a named product it builds one row per step-data
 * key. Each row has a label, an effect-box flag and a list of items with ids and texts. A stored
 * entry maps to one item id, and that item's text is what is shown. The colours are a fixed
 * palette, indexed with wrap-around in both directions.
 */
#include "editing/StepOptionTable.h"
#include "core/StepData.h"

#include <gtest/gtest.h>

namespace
{
    // Returns the first row whose key matches. A missing key records a failure but still returns
    // the first row so the test can go on, which needs a non-empty list.
    const StepOptionTable::Row& rowFor(const std::vector<StepOptionTable::Row>& rows, const juce::String& key)
    {
        for (const auto& row : rows)
            if (row.key == key)
                return row;
        ADD_FAILURE() << "no row " << key;
        return rows.front();
    }

    juce::String idsOf(const StepOptionTable::Row& row)
    {
        juce::StringArray ids;
        for (const auto& item : row.items)
            ids.add(item.id == StepOptionTable::separatorId ? "|" : juce::String(item.id));
        return ids.joinIntoString(" ");
    }
}

TEST(StepOptionTable, rowsFollowTheStepModelsKeysWithTheirLabels)
{
    const auto rows = StepOptionTable::rowsForProduct("Larkmoor");
    ASSERT_EQ((int) rows.size(), StepOptionTable::numberOfRows);
    juce::String keys;
    for (const auto& row : rows)
        keys << row.key;
    // Joining the keys in row order must give the step model's key string exactly, so rows and
    // keys share one order.
    EXPECT_EQ(keys, StepData::validExtraDataKeys);
    EXPECT_EQ(rows[2].label, "Resume playing notes");
    EXPECT_EQ(rows[7].label, "Rand. note move");
    // The first three rows have no effect box, and the remaining five rows, indexes 3 to 7, each
    // have one.
    for (int i = 0; i < 3; ++i)
        EXPECT_FALSE(rows[(size_t) i].hasEffectBox);
    for (int i = 3; i < 8; ++i)
        EXPECT_TRUE(rows[(size_t) i].hasEffectBox);
}

TEST(StepOptionTable, storedEntriesShowTheirItems)
{
    const auto rows = StepOptionTable::rowsForProduct("Larkmoor");
    struct Case
    {
        const char* key;
        std::vector<int> entry; // empty: the step lacks the key
        const char* shown;
    };
    // An empty entry shows the row's default item. An entry that matches no item shows empty text,
    // as the "o" row does with value 3.
    const Case cases[] = {
        {"n", {40, -3}, "- 3"},
        {"n", {40, 7}, "+ 7"},
        {"n", {40, 107}, "+/- 7"},
        {"n", {}, "+/- 1"},
        {"m", {70, 36}, "Close chord note"},
        {"m", {70, 34}, "Close scale harmonic"},
        {"m", {}, "1 semitone up"},
        {"v", {50}, ""}, // a probability alone: id 1000 has no item
        {"v", {50, -5}, "Down XXL"},
        {"s", {}, "Up/down S"},
        {"o", {}, "+ 1"},
        {"o", {10, -2}, "- 2"},
        {"o", {10, 3}, ""},
    };
    for (const auto& c : cases)
    {
        const auto& row = rowFor(rows, c.key);
        const juce::Array<int> entry(c.entry.data(), (int) c.entry.size());
        const int id = StepOptionTable::itemIdForEntry(row, c.entry.empty() ? nullptr : &entry);
        EXPECT_EQ(StepOptionTable::itemText(row, id), c.shown) << c.key << " " << entry.size();
    }
    // Row 2 has no effect box, so even a missing entry yields noItemId rather than a default item.
    EXPECT_EQ(StepOptionTable::itemIdForEntry(rows[2], nullptr), StepOptionTable::noItemId) << "no effect box";
}

TEST(StepOptionTable, itemListsHoldTheirIdsInBoxOrder)
{
    const auto rows = StepOptionTable::rowsForProduct("Larkmoor");
    // Ids are listed in box order, not sorted: the 11xx group first, then 10xx, then 99x in
    // descending order.
    EXPECT_EQ(idsOf(rowFor(rows, "n")), "1101 1102 1103 1104 1105 1106 1107 1001 1002 1003 1004 1005 1006 1007 "
                                        "999 998 997 996 995 994 993");
    EXPECT_EQ(idsOf(rowFor(rows, "v")), "1101 1102 1103 1104 1105 1001 1002 1003 1004 1005 999 998 997 996 995");
    EXPECT_EQ(idsOf(rowFor(rows, "s")), idsOf(rowFor(rows, "v")));
    EXPECT_EQ(idsOf(rowFor(rows, "o")), "1101 1102 1001 1002 999 998");
    // Only the move row carries separators here, splitting it into four groups.
    EXPECT_EQ(idsOf(rowFor(rows, "m")),
              "1001 1002 1003 1004 | 1030 1031 1032 1033 1036 | 1060 1061 1062 1063 1064 | 1034 1035 1065 1066");
    EXPECT_EQ(rowFor(rows, "v").items[5].text, "Up S");
    // Separators take up item slots, so items[9] of the move row is id 1036, the id that the entry
    // {70, 36} also shows.
    EXPECT_EQ(rowFor(rows, "m").items[9].text, "Close chord note");
}

TEST(StepOptionTable, theShortProductOffersOnlyTheSemitoneMoves)
{
    const auto rows = StepOptionTable::rowsForProduct("Zantiphon");
    const auto& move = rowFor(rows, "m");
    // For this product the move row keeps only the first group.
    EXPECT_EQ(idsOf(move), "1001 1002 1003 1004");
    const juce::Array<int> entry{70, 30};
    // With only these four ids available, the entry {70, 30} shows empty text.
    EXPECT_EQ(StepOptionTable::itemText(move, StepOptionTable::itemIdForEntry(move, &entry)), "");
    // The note row is identical for both other products.
    EXPECT_EQ(idsOf(rowFor(rows, "n")), idsOf(rowFor(StepOptionTable::rowsForProduct("Vrenn"), "n")));
}

TEST(StepOptionTable, coloursAreOpaqueAndWrapAroundTheirCount)
{
    const juce::uint32 expected[] = {0xFFE6194B, 0xFFF58231, 0xFFFFE119, 0xFFBFEF45, 0xFF3CB44B,
                                     0xFF42D4F4, 0xFF4363D8, 0xFF911EB4, 0xFFF032E6, 0xFFA9A9A9};
    for (int i = 0; i < StepOptionTable::numberOfColours; ++i)
    {
        EXPECT_EQ(StepOptionTable::distinctColors[i].getARGB(), expected[i]) << i;
        EXPECT_EQ(StepOptionTable::colourForIndex(i + StepOptionTable::numberOfColours),
                  StepOptionTable::distinctColors[i]);
    }
    // Index -1 wraps to index 9, the last colour, so a negative index is taken modulo the count as
    // well.
    EXPECT_EQ(StepOptionTable::colourForIndex(-1), StepOptionTable::distinctColors[9]);
}
