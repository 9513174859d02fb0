#include "app/ComponentTools.h"

void ComponentTools::comboBoxAddItemListWithSeparators(juce::ComboBox* comboBox, const juce::StringArray& items)
{
    if (comboBox == nullptr)
        return;

    int itemId = 0;
    for (const auto& text : items)
    {
        if (text.startsWith(separatorPrefix))
        {
            comboBox->addSeparator();
            continue;
        }
        ++itemId;
        // The box cannot show an empty item; it still takes its id so that later items keep
        // the ids their position in the list gives them.
        if (text.isNotEmpty())
            comboBox->addItem(text, itemId);
    }
}
