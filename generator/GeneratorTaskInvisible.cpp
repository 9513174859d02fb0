#include "generator/GeneratorTaskInvisible.h"

#include "generator/GeneratorModel.h"

GeneratorTaskInvisible::GeneratorTaskInvisible(GeneratorModel& model)
    : juce::Thread("GeneratorTaskInvisible"), owner(model)
{
}

GeneratorTaskInvisible::~GeneratorTaskInvisible()
{
    // The owner stops the thread before its patches go; this only covers a thread that was
    // never started or has already ended.
    stopThread(-1);
}

void GeneratorTaskInvisible::startPass(RenderSettings newSettings, bool all, const juce::String& folder)
{
    jassert(!isThreadRunning());
    settings = std::move(newSettings);
    regenerateAll = all;
    exportDirectory = folder;
    startThread(threadPriority);
}

void GeneratorTaskInvisible::run()
{
    owner.storeBackgroundResult(owner.generatePatchesOutputTask(regenerateAll, nullptr, exportDirectory, settings));
}
