/*
 * Answers the persistence service's questions by passing each straight to the plug-in model it was
 * built with, so pages, page and change numbers, string settings and repaints are reached only
 * through this class; it keeps no state of its own.
 */
#include "app/PluginModelLoadSaveHost.h"

#include "app/PluginModel.h"
#include "app/SettingsHelper.h"

ModelContext& PluginModelLoadSaveHost::getModelContext() noexcept
{
    return model;
}

PageModel* PluginModelLoadSaveHost::getPage(int pageNumber) const noexcept
{
    // Numbers outside 0 to numberOfPages minus one give null without asking the model: -1 and
    // numberOfPages itself both give null.
    return juce::isPositiveAndBelow(pageNumber, PluginModel::numberOfPages) ? model.getPage(pageNumber) : nullptr;
}

int PluginModelLoadSaveHost::getCurrentPageNumber() const noexcept
{
    return model.currentPageNumber.load();
}

void PluginModelLoadSaveHost::setCurrentPageNumber(int pageNumber, bool force)
{
    model.setCurrentPageNumber(pageNumber, force);
}

int PluginModelLoadSaveHost::getInternalChangeNumber() const noexcept
{
    return model.internalChangeNumber.load();
}

void PluginModelLoadSaveHost::setInternalChangeNumber(int number)
{
    model.setInternalChangeNumber(number);
}

void PluginModelLoadSaveHost::repaintEverything()
{
    model.sendActionMessage(PluginModel::repaintEverythingMessage);
}

InputTransformer& PluginModelLoadSaveHost::getInstanceInputTransformer() noexcept
{
    return model.inputTransformer;
}

juce::String PluginModelLoadSaveHost::getStringSetting(const juce::String& key) const
{
    return model.stringSettings[key];
}

void PluginModelLoadSaveHost::setStringSetting(const juce::String& key, const juce::String& value)
{
    model.stringSettings.set(key, value);
}

void PluginModelLoadSaveHost::settingsWereSaved()
{
    // After a save, every instance's settings are updated, not only this model's.
    SettingsHelper::updateSettingsInAllInstances();
}
