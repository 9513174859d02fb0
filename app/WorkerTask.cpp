/*
 * Installs the factory content on the progress window's worker thread: run drives copyFiles with
 * the window's ProgressTask, and runInProgressWindow blocks the message thread until it ends.
 */
#include "app/WorkerTask.h"

#include "app/VersionManager.h"
#include "core/BuildFlavour.h"

WorkerTask::WorkerTask(VersionManager& versionManagerToUse) : versionManager(versionManagerToUse) {}

void WorkerTask::run(ProgressTask& progress)
{
    // The negative value keeps a busy bar until copyFiles reports its first fraction.
    progress.setProgress(busyProgress);
    // A failed install leaves no marker; the next check offers it again.
    versionManager.copyFiles(&progress);
    if (!progress.shouldExit())
        juce::Thread::sleep(pauseAfterInstallMs);
}

void WorkerTask::runInProgressWindow(VersionManager& versionManager)
{
    JUCE_ASSERT_MESSAGE_THREAD
    WorkerTask task(versionManager);
    // Capturing the local task by reference holds because runWithProgress returns only after the
    // job has finished.
    UserDialogs::get().runWithProgress(getWindowTitle(), false,
                                       [&task](ProgressTask& progress) { task.run(progress); });
}

juce::String WorkerTask::getWindowTitle()
{
    return BuildFlavour::productName() + ": Extracting new content...";
}
