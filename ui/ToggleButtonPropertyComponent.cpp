/*
 * Shows one tag as a toggle button whose state mirrors whether the tag is among the database's
 * active search tags. A click adds or removes the tag in the database, then refresh reads the
 * state back.
 */
#include "ui/ToggleButtonPropertyComponent.h"

#include "persistence/TagBrowserDataModel.h"

ToggleButtonPropertyComponent::ToggleButtonPropertyComponent(const juce::String& name, TagBrowserDataModel* database,
                                                             const TagInfo& tag)
    : juce::PropertyComponent(" ", preferredHeight), tagName(name), tagBrowserDataModel(database), tagInfo(tag)
{
    button.onClick = [this]
    {
        tagBrowserDataModel->addOrRemoveSearchTag(tagInfo);
        refresh();
    };
    addAndMakeVisible(button);
    refresh();
}

ToggleButtonPropertyComponent::~ToggleButtonPropertyComponent() = default;

void ToggleButtonPropertyComponent::refresh()
{
    button.setToggleState(tagBrowserDataModel->getActiveSearchTags().contains(tagInfo), juce::dontSendNotification);
    button.setButtonText(tagName);
}
