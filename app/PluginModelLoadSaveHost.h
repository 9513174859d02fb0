#pragma once

#include "persistence/LoadSaveHost.h"

class PluginModel;

/** The plug-in model as its persistence service sees it: forwards each question to the model.
    Owned by the model and built before its persistence service. */
class PluginModelLoadSaveHost : public LoadSaveHost
{
public:
    explicit PluginModelLoadSaveHost(PluginModel& owningModel) : model(owningModel) {}

    ModelContext& getModelContext() noexcept override;
    PageModel* getPage(int pageNumber) const noexcept override;
    int getCurrentPageNumber() const noexcept override;
    void setCurrentPageNumber(int pageNumber, bool force) override;
    int getInternalChangeNumber() const noexcept override;
    void setInternalChangeNumber(int number) override;
    void repaintEverything() override;
    InputTransformer& getInstanceInputTransformer() noexcept override;
    juce::String getStringSetting(const juce::String& key) const override;
    void setStringSetting(const juce::String& key, const juce::String& value) override;
    void settingsWereSaved() override;

private:
    PluginModel& model;
};
