#pragma once

#include "app/UserDialogs.h"

class VersionManager;

/** The job behind the modal progress window that installs the factory content when the plug-in
    window opens and the content is still due. It runs on the window's worker thread while the
    message thread waits in the window's modal loop.
*/
class WorkerTask
{
public:
    /** Progress value outside 0..1: the window shows a busy bar until the first real value. */
    static constexpr double busyProgress = -1.0;
    /** How long the finished bar stays visible before the window closes. */
    static constexpr int pauseAfterInstallMs = 400;

    /** A job that installs the content of `versionManager` (not owned; must outlive the job). */
    explicit WorkerTask(VersionManager& versionManager);

    /** The thread body: busy bar, install with progress, a short pause. Worker thread. */
    void run(ProgressTask& progress);

    /** Runs a `WorkerTask` behind a modal progress window titled with the product name and
        ": Extracting new content...", with a bar and no cancel button, and returns when it has
        finished. Message thread.
    */
    static void runInProgressWindow(VersionManager& versionManager);

    /** The progress window's title. Any thread. */
    static juce::String getWindowTitle();

private:
    VersionManager& versionManager;
};
