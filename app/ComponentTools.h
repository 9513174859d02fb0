#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** Stateless helpers for filling standard controls. */
class ComponentTools
{
public:
    /** Appends `items` to `comboBox` in order: a text that begins with `separatorPrefix` adds a
        separator line, any other text an item. Item ids are 1, 2, 3, ... counted over the items
        of `items` only. Items already in the box remain. Does nothing for a null box.
        Message thread.
    */
    static void comboBoxAddItemListWithSeparators(juce::ComboBox* comboBox, const juce::StringArray& items);

    /** The beginning that marks a separator line in a list of texts for a combo box. */
    static constexpr const char* separatorPrefix = "---";
};
