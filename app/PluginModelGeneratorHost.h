/*
 * Declares the generator's host adapter for the plug-in model. Each override is implemented
 * against the model reference, and the adapter's only state of its own is the random source used
 * during offline renders. Because it holds the model by reference, it must not outlive that model.
 */
#pragma once

#include "engine/SeededRandomSource.h"
#include "generator/GeneratorHost.h"

class PluginModel;

/** The plug-in model as its generator sees it: forwards each request to the model and shows
    notices through the system's dialogs. Owned by the model and built before its generator. */
class PluginModelGeneratorHost : public GeneratorHost
{
public:
    explicit PluginModelGeneratorHost(PluginModel& owningModel) : model(owningModel) {}

    juce::String getStringVariable(const juce::String& key) const override;
    int getIntVariable(const juce::String& key) const override;
    bool isDeveloperMode() const override;
    juce::String getEmbeddedGeneratorScript() const override;
    void setGeneratorTempo(double beatsPerMinute) override;
    void recalculateEngineTiming() override;
    void showNotice(NoticeIcon icon, const juce::String& title, const juce::String& message) override;
    ModelContext& getModelContext() override;
    LoadSave& getLoadSave() override;
    void setCurrentPageNumber(int pageNumber, bool force) override;
    PageModel* getCurrentPage() override;
    double getSampleRate() const override;
    PageModel* getPage(int index) override;
    void setInstanceTransformer(const juce::String& text) override;
    std::optional<juce::MidiFile> renderOffline(const OfflineRender& render) override;
    void abortOfflineRender() override;
    bool runWithProgress(const juce::String& title, bool canCancel,
                         const std::function<void(ProgressTask&)>& job) override;
    std::unique_ptr<OpenChooser> chooseFolder(const juce::String& title, const juce::String& startFolder,
                                              std::function<void(const juce::String&)> onChosen) override;
    juce::String getFolderSetting(const juce::String& key) const override;
    void setFolderSetting(const juce::String& key, const juce::String& folder) override;

private:
    /* Not owned; every call goes straight to this model. */
    PluginModel& model;
    /** Reseeded for every offline render. */
    SeededRandomSource renderRandom{0};
};
