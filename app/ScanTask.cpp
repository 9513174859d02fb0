/*
 * Runs one scan of the tag database on a worker thread behind the UserDialogs progress window,
 * then pauses briefly.
 */
#include "app/ScanTask.h"

#include "app/UserDialogs.h"
#include "core/BuildFlavour.h"
#include "persistence/TagBrowserDataModel.h"

ScanTask::ScanTask(TagBrowserDataModel* databaseToScan) : database(databaseToScan)
{
    jassert(database != nullptr);
}

bool ScanTask::runThread()
{
    JUCE_ASSERT_MESSAGE_THREAD
    return UserDialogs::get().runWithProgress(getWindowTitle(), false,
                                              [this](ProgressTask& progress) { run(progress); });
}

void ScanTask::run(ProgressTask& progress)
{
    // A negative value asks for the busy bar instead of a fraction.
    progress.setProgress(-1.0);
    database->scanBaseDirectoryNonThreaded(&progress);
    if (!progress.shouldExit())
        juce::Thread::sleep(pauseAfterScanMs);
}

juce::String ScanTask::getWindowTitle()
{
    return BuildFlavour::productName() + ": Updating preset database...";
}
