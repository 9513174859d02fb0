/*
 * Builds the option rows the step editors show: each row has a key, a label and, when it has an
 * effect box, a list of effect items whose ids are stored effect values shifted by effectIdOffset.
 * Random-range items carry their direction in the id. Up-and-down items sit 101 and more above the
 * offset, up items just above it and down items below it. rows() builds the table once for this
 * build's product; itemIdForEntry and itemText then map a stored entry to an id and an id to its
 * text.
 */
#include "editing/StepOptionTable.h"

#include "core/BuildFlavour.h"

namespace
{
    using Item = StepOptionTable::Item;
    constexpr int offset = StepOptionTable::effectIdOffset;

    /** Items "<prefix><n>" for n = 1..count with ids firstId, firstId + step, ... */
    void addNumbered(std::vector<Item>& items, const juce::String& prefix, int count, int firstId, int step)
    {
        for (int n = 1; n <= count; ++n)
            items.push_back({prefix + juce::String(n), firstId + (n - 1) * step});
    }

    std::vector<Item> noteItems()
    {
        std::vector<Item> items;
        // Ids: "+/- 1" to "+/- 7" are 1101 to 1107, "+ 1" to "+ 7" are 1001 to 1007.
        addNumbered(items, "+/- ", 7, offset + 101, 1);
        addNumbered(items, "+ ", 7, offset + 1, 1);
        addNumbered(items, "- ", 7, offset - 1, -1);
        return items;
    }

    std::vector<Item> sizeItems()
    {
        const char* sizes[] = {"S", "M", "L", "XL", "XXL"};
        std::vector<Item> items;
        // Sizes follow the note ids: "Up/down S" is 1101, "Up XXL" is 1005, "Down M" is 998.
        for (int i = 0; i < 5; ++i)
            items.push_back({juce::String("Up/down ") + sizes[i], offset + 101 + i});
        for (int i = 0; i < 5; ++i)
            items.push_back({juce::String("Up ") + sizes[i], offset + 1 + i});
        for (int i = 0; i < 5; ++i)
            items.push_back({juce::String("Down ") + sizes[i], offset - 1 - i});
        return items;
    }

    std::vector<Item> octaveItems()
    {
        return {{"+/- 1", offset + 101}, {"+/- 2", offset + 102}, {"+ 1", offset + 1},
                {"+ 2", offset + 2},     {"- 1", offset - 1},     {"- 2", offset - 2}};
    }

    // Down moves take even ids (offset + 2, offset + 4) rather than ids below the offset as in the
    // other rows.
    std::vector<Item> moveItems(bool shortList)
    {
        std::vector<Item> items = {{"1 semitone up", offset + 1},
                                   {"1 semitone down", offset + 2},
                                   {"2 semitones up", offset + 3},
                                   {"2 semitones down", offset + 4}};
        // The short list stops at the four semitone moves; the full one adds three groups, each
        // after a separator.
        if (shortList)
            return items;
        const Item rest[] = {{{}, StepOptionTable::separatorId},       {"Close chord bass", offset + 30},
                             {"Close scale tonic", offset + 31},       {"Close scale 5th", offset + 32},
                             {"Close tonic or 5th", offset + 33},      {"Close chord note", offset + 36},
                             {{}, StepOptionTable::separatorId},       {"Next chord bass", offset + 60},
                             {"Next scale tonic", offset + 61},        {"Next scale 5th", offset + 62},
                             {"Next tonic or 5th", offset + 63},       {"Next chord note", offset + 64},
                             {{}, StepOptionTable::separatorId},       {"Close scale harmonic", offset + 34},
                             {"Close scale disharmonic", offset + 35}, {"Next scale harmonic", offset + 65},
                             {"Next scale disharmonic", offset + 66}};
        items.insert(items.end(), std::begin(rest), std::end(rest));
        return items;
    }
}

const juce::Colour StepOptionTable::distinctColors[numberOfColours] = {
    juce::Colour(0xFFE6194B), juce::Colour(0xFFF58231), juce::Colour(0xFFFFE119), juce::Colour(0xFFBFEF45),
    juce::Colour(0xFF3CB44B), juce::Colour(0xFF42D4F4), juce::Colour(0xFF4363D8), juce::Colour(0xFF911EB4),
    juce::Colour(0xFFF032E6), juce::Colour(0xFFA9A9A9)};

std::vector<StepOptionTable::Row> StepOptionTable::rowsForProduct(const juce::String& productName)
{
    // The product name decides only the length of the move list.
    const bool shortMoves = productName == shortMoveListProduct;
    // The three plain rows have no items and noItemId; each effect row defaults to its first item,
    // such as "+/- 1" for notes and "Up/down S" for velocity and strum.
    return {
        {"-", "Turn step into '-'", false, {}, noItemId},
        {"#", "Turn step into '#'", false, {}, noItemId},
        {"r", "Resume playing notes", false, {}, noItemId},
        {"n", "Randomize note", true, noteItems(), offset + 101},
        {"v", "Randomize velocity", true, sizeItems(), offset + 101},
        {"o", "Randomize octave", true, octaveItems(), offset + 1},
        {"s", "Randomize strum", true, sizeItems(), offset + 101},
        {"m", "Rand. note move", true, moveItems(shortMoves), offset + 1},
    };
}

const std::vector<StepOptionTable::Row>& StepOptionTable::rows()
{
    // Built on the first call from the product name read then; every later call returns the same
    // table.
    static const std::vector<Row> table = rowsForProduct(BuildFlavour::productName());
    return table;
}

int StepOptionTable::itemIdForEntry(const Row& row, const juce::Array<int>* entry)
{
    if (!row.hasEffectBox)
        return noItemId;
    if (entry == nullptr)
        return row.defaultItemId;
    // An entry [50, 3] gives 1003, "+ 3" in the note row; an entry with one value gives 1000,
    // which no row lists, so itemText yields an empty text for it.
    return entry->size() < 2 ? effectIdOffset : (*entry)[1] + effectIdOffset;
}

juce::String StepOptionTable::itemText(const Row& row, int id)
{
    // Separators all share id 0, so they are answered here before the search.
    if (id == separatorId)
        return {};
    for (const auto& item : row.items)
        if (item.id == id)
            return item.text;
    return {};
}

juce::Colour StepOptionTable::colourForIndex(int index)
{
    // Adding numberOfColours back keeps negative indices in range: -1 gives (-1 + 10) % 10 = 9,
    // and 23 gives 3.
    const int wrapped = ((index % numberOfColours) + numberOfColours) % numberOfColours;
    return distinctColors[wrapped];
}
