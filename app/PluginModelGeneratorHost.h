#pragma once

#include "generator/GeneratorHost.h"

class PluginModel;

/** The plug-in model as its generator sees it: forwards each request to the model and shows
    notices through the system's dialogs. Owned by the model and built before its generator. */
class PluginModelGeneratorHost : public GeneratorHost
{
public:
    explicit PluginModelGeneratorHost(PluginModel& owningModel) : model(owningModel) {}

    juce::String getStringVariable(const juce::String& key) const override;
    void setGeneratorTempo(double beatsPerMinute) override;
    void recalculateEngineTiming() override;
    void showNotice(NoticeIcon icon, const juce::String& title, const juce::String& message) override;

private:
    PluginModel& model;
};
