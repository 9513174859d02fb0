#pragma once

#include <juce_graphics/juce_graphics.h>

#include <vector>

/** The vocabulary of the step options as the editing views present and store them: the eight
    option rows with their keys and labels, the effect items of the rows that have an effect box,
    the item shown for a step without the option, and the colour of each option.

    A stored entry is [probability] for rows without an effect box and [probability, effect value]
    for the others; the effect value is the shown item's id minus effectIdOffset. Constant data,
    readable on any thread.
*/
class StepOptionTable
{
public:
    /** Stored effect value = item id - effectIdOffset. */
    static constexpr int effectIdOffset = 1000;
    /** Id of a separator line in an item list. */
    static constexpr int separatorId = 0;
    /** Id shown for nothing: the row has no item for the stored entry. */
    static constexpr int noItemId = -1;
    static constexpr int numberOfRows = 8;
    static constexpr int numberOfColours = 10;
    /** The product whose move list holds only the four semitone moves. */
    static constexpr const char* shortMoveListProduct = "Zantiphon";

    struct Item
    {
        juce::String text; // empty for a separator
        int id = separatorId;
    };

    struct Row
    {
        juce::String key;
        juce::String label;
        bool hasEffectBox = false;
        std::vector<Item> items;
        /** Item shown when the step lacks the key; noItemId for rows without an effect box. */
        int defaultItemId = noItemId;
    };

    /** The rows in table order (the order of the step model's keys "-#rnvosm") for the product
        `productName`. */
    static std::vector<Row> rowsForProduct(const juce::String& productName);

    /** The rows of this build's product. */
    static const std::vector<Row>& rows();

    /** The id of the item a row shows for a step's stored entry: the row default without an
        entry, else the effect value + effectIdOffset (effectIdOffset itself for an entry without
        an effect value). noItemId for rows without an effect box. */
    static int itemIdForEntry(const Row& row, const juce::Array<int>* entry);

    /** The text of item `id` in `row`, or an empty text when the row has no such item. */
    static juce::String itemText(const Row& row, int id);

    /** The colour of the option with key index `index` (any integer; taken modulo the number of
        colours). */
    static juce::Colour colourForIndex(int index);

    /** The option colours, ARGB, fully opaque; the first eight belong to the rows. */
    static const juce::Colour distinctColors[numberOfColours];
};
