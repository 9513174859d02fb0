#pragma once

#include "persistence/TagInfo.h"

#include <juce_gui_basics/juce_gui_basics.h>

class TagBrowserDataModel;

/** One tag of the preset browser's tag panel: a button over the whole row that switches the tag
    on or off among the database's active search tags. Message thread only.
*/
class ToggleButtonPropertyComponent : public juce::PropertyComponent
{
public:
    static constexpr int preferredHeight = 25;

    /** `database` is not owned and outlives the row. */
    ToggleButtonPropertyComponent(const juce::String& tagName, TagBrowserDataModel* database, const TagInfo& tag);
    ~ToggleButtonPropertyComponent() override;

    /** Shows whether the tag is active, and the tag name. */
    void refresh() override;

    juce::String tagName;
    TagBrowserDataModel* tagBrowserDataModel;
    TagInfo tagInfo;
    juce::TextButton button;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(ToggleButtonPropertyComponent)
};
