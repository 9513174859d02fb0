/*
 * Checks how a text list fills a combobox. Ids follow list positions, with separators taking none.
 * A text of dashes alone becomes a separator, an empty text uses up an id but adds no item, and
 * items already in the box stay ahead of the new ones.
 */
#include "app/ComponentTools.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
    /** The box's menu as texts: an item as "<id>:<text>", a separator as "|". */
    std::vector<juce::String> describeMenu(const juce::ComboBox& box)
    {
        std::vector<juce::String> entries;
        // Only the root menu is walked; the iterator does not enter submenus.
        juce::PopupMenu::MenuItemIterator it(*box.getRootMenu());
        while (it.next())
        {
            const auto& item = it.getItem();
            entries.push_back(item.isSeparator ? juce::String("|") : juce::String(item.itemID) + ":" + item.text);
        }
        return entries;
    }
}

TEST(ComponentTools, itemsAreNumberedAroundSeparators)
{
    // The ids show the numbering: in {"A", "", "B"} the empty text consumes id 2 without adding an
    // item, so "B" gets 3. In the longer case the separator consumes no id, so "A Aeolian" follows
    // "A Minor" as 3. Texts mixing dashes with other characters stay items.
    const struct
    {
        const char* name;
        juce::StringArray list;
        std::vector<juce::String> menu;
    } cases[] = {
        {"item, separator, item", {"A", "---", "B"}, {"1:A", "|", "2:B"}},
        {"longer separator mark",
         {"C Major", "A Minor", "------------", "A Aeolian"},
         {"1:C Major", "2:A Minor", "|", "3:A Aeolian"}},
        {"dashes inside an item", {"A---", "-- B"}, {"1:A---", "2:-- B"}},
        {"an empty text keeps its id", {"A", "", "B"}, {"1:A", "3:B"}},
        {"empty list", {}, {}},
    };
    for (const auto& c : cases)
    {
        juce::ComboBox box;
        ComponentTools::comboBoxAddItemListWithSeparators(&box, c.list);
        EXPECT_EQ(describeMenu(box), c.menu) << c.name;
    }
}

TEST(ComponentTools, itemsAlreadyInTheBoxRemain)
{
    juce::ComboBox box;
    box.addItem("Earlier", 100);
    ComponentTools::comboBoxAddItemListWithSeparators(&box, {"A", "---", "B"});
    EXPECT_EQ(describeMenu(box), (std::vector<juce::String>{"100:Earlier", "1:A", "|", "2:B"}));

    // A null box must simply be tolerated; there is nothing to inspect afterwards.
    ComponentTools::comboBoxAddItemListWithSeparators(nullptr, {"A"});
}
