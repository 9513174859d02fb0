#include "app/SettingsHelper.h"

SettingsHelper* SettingsHelper::settingsHelper = nullptr;
int SettingsHelper::listenerCounter = 0;

void SettingsHelper::registerInstance(juce::ActionListener* model)
{
    JUCE_ASSERT_MESSAGE_MANAGER_IS_LOCKED
    if (settingsHelper == nullptr)
        settingsHelper = new SettingsHelper();
    settingsHelper->addActionListener(model);
    ++listenerCounter;
}

void SettingsHelper::deregisterInstance(juce::ActionListener* model)
{
    JUCE_ASSERT_MESSAGE_MANAGER_IS_LOCKED
    if (settingsHelper == nullptr)
        return;

    settingsHelper->removeActionListener(model);
    const auto countBefore = listenerCounter--;
    if (countBefore <= 1)
    {
        // Messages still queued for the models hold only a weak reference to the helper and
        // are dropped once it is gone.
        delete settingsHelper;
        settingsHelper = nullptr;
        listenerCounter = 0;
    }
}

void SettingsHelper::updateSettingsInAllInstances()
{
    JUCE_ASSERT_MESSAGE_THREAD
    if (settingsHelper != nullptr)
        settingsHelper->sendActionMessage(updateSettingsMessage);
}
