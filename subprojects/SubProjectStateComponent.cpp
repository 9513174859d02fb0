/*
 * Builds a text parameter that owns a button running performAction when its type is "button". When
 * it has that button, it answers each of its own messages by recalculating the data string for the
 * shown page.
 */
#include "subprojects/SubProjectStateComponent.h"

SubProjectStateComponent::SubProjectStateComponent(SubProject* owner, const juce::String& key,
                                                   const juce::String& shownName, int controlWidth, int controlHeight,
                                                   int controlX, int controlY, const juce::String& defaultValueToUse,
                                                   const juce::String& type)
    : SubProjectTextParameter(owner, key, shownName, controlWidth, controlHeight, controlX, controlY,
                              defaultValueToUse),
      controlType(type)
{
    if (controlType == "button")
    {
        button = std::make_unique<juce::TextButton>(displayName);
        button->setColour(juce::TextButton::buttonOnColourId, juce::Colour(buttonOnColour));
        // The button does not toggle on click, so a click only runs performAction.
        button->onClick = [this] { performAction(); };
        control = button.get();
    }
    addActionListener(this);
    finishConstruction();
}

SubProjectStateComponent::~SubProjectStateComponent()
{
    removeActionListener(this);
    button.reset();
}

bool SubProjectStateComponent::showsDisplayName() const
{
    // A button carries the name on its face, so it gets no separate label.
    return controlType == "button" ? false : SubProjectParameter::showsDisplayName();
}

void SubProjectStateComponent::actionListenerCallback(const juce::String&)
{
    // Without a button every message is ignored; with one, any message, whatever its text,
    // recalculates for pageNumber.
    if (button != nullptr)
        calculateDataString(-1);
}
