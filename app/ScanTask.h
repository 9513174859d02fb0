#pragma once

#include <juce_core/juce_core.h>

class ProgressTask;
class TagBrowserDataModel;

/** One scan of the preset tag database behind a modal progress window with a busy bar and no
    cancel button. Built, run once with runThread, then discarded.
*/
class ScanTask
{
public:
    /** Pause after the scan so that a quick scan still shows its window long enough to be read. */
    static constexpr int pauseAfterScanMs = 400;

    /** `database` is not owned and must outlive the task. */
    explicit ScanTask(TagBrowserDataModel* database);

    /** Runs `run` on a worker thread behind the progress window (through UserDialogs) and
        returns when it has finished. Returns false when the window was closed early. Message
        thread.
    */
    bool runThread();

    /** The job: a busy bar, the scan with its progress, then the pause (none when the job was
        asked to stop). The worker thread. */
    void run(ProgressTask& progress);

    /** The window's title: the product name followed by ": Updating preset database...". */
    static juce::String getWindowTitle();

private:
    TagBrowserDataModel* const database;

    JUCE_DECLARE_NON_COPYABLE(ScanTask)
};
