#pragma once

#include "core/InputTransformer.h"
#include "core/ModelContext.h"
#include "persistence/LoadSaveHost.h"

/** What the page XML code sees of an instance in a build-time compiler: a registry in which
    nothing plays, no settings, nothing to notify or repaint. The compiler adds the pages it
    builds and its LoadSave. Message thread only. */
class CompilerHost : public LoadSaveHost
{
public:
    ModelContext& getModelContext() noexcept override { return context; }
    int getInternalChangeNumber() const noexcept override { return 0; }
    void setInternalChangeNumber(int) override {}
    void repaintEverything() override {}
    InputTransformer& getInstanceInputTransformer() noexcept override { return transformer; }
    juce::String getStringSetting(const juce::String&) const override { return {}; }
    void setStringSetting(const juce::String&, const juce::String&) override {}
    void settingsWereSaved() override {}

private:
    /** The registry the compiler's pages live in; nothing plays, so the notices do nothing. */
    class QuietContext : public ModelContext
    {
    public:
        void informHostAboutChanges() override {}
        void restartInputNotes() override {}
        void removeAllInputNotesFromRunningSequencers(bool) override {}
        void resetTickClock() override {}
        int getInstanceChordChangeValue() const noexcept override { return 0; }
    };

    QuietContext context;
    InputTransformer transformer;
};
