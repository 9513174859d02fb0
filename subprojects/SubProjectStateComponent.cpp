#include "subprojects/SubProjectStateComponent.h"

SubProjectStateComponent::SubProjectStateComponent(SubProject* owner, const juce::String& key,
                                                   const juce::String& shownName, int controlWidth, int controlHeight,
                                                   int controlX, int controlY, const juce::String& defaultValueToUse,
                                                   const juce::String& type)
    : SubProjectParameter(owner, key, shownName, controlWidth, controlHeight, controlX, controlY),
      defaultValue(defaultValueToUse), controlType(type)
{
    values.fill(defaultValue);
    if (controlType == "button")
    {
        button = std::make_unique<juce::TextButton>(displayName);
        button->setColour(juce::TextButton::buttonOnColourId, juce::Colour(buttonOnColour));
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

juce::String SubProjectStateComponent::getValue(int page) const
{
    const int p = resolvePage(page);
    return isStoredPage(p) ? values[(size_t) p] : juce::String();
}

void SubProjectStateComponent::setValue(const juce::String& newValue, int page, bool notify)
{
    const int p = resolvePage(page);
    if (!isStoredPage(p) || values[(size_t) p] == newValue)
        return;
    values[(size_t) p] = newValue;
    if (notify && p == pageNumber)
        sendActionMessage(valueChangeMessage);
}

void SubProjectStateComponent::init(int page)
{
    const int p = resolvePage(page);
    if (isStoredPage(p))
        values[(size_t) p] = defaultValue;
    sendActionMessage(valueChangeWithoutNewRndGenerateMessage);
}

juce::String SubProjectStateComponent::getString(int page) const
{
    return name + ": " + getValue(page) + "; ";
}

bool SubProjectStateComponent::isDefaultValue(int page) const
{
    return getValue(page) == defaultValue;
}

bool SubProjectStateComponent::showsDisplayName() const
{
    return controlType == "button" ? false : SubProjectParameter::showsDisplayName();
}

void SubProjectStateComponent::actionListenerCallback(const juce::String&)
{
    if (button != nullptr)
        calculateDataString(-1);
}
