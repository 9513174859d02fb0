#pragma once

#include <juce_core/juce_core.h>

/** Whether the application around the plug-in has begun to quit. The Standalone says so when a
    quit begins (a logout's or shutdown's signal, its window closed), before it closes the dialogs
    that are open; a plug-in in a host never does, since the host ends it its own way.

    From then on the dialog seams (`UserDialogs`, `FileDialogs`) show nothing more: a question
    answers `UserDialogs::closedByQuit`, a chooser chooses nothing, a notice or a job behind a
    progress window is left out. A dialog the quit closes answers the same, never as a user who
    dismissed it. A flow that asks more than once stops at such an answer: it asks nothing more and
    writes nothing the user has not confirmed.

    Once begun, the quit lasts until the process ends. Any thread. */
class ApplicationQuit
{
public:
    /** The quit has begun. Called by the Standalone application only. */
    static void begin() noexcept;

    /** True once the quit has begun. */
    static bool hasBegun() noexcept;

    /** Takes a quit back, so that the next test of the same process starts without one. Test
        set-up only. */
    static void endForTesting() noexcept;

    /** Marks, for as long as it lives, a running job whose work a quit discards: once the quit has
        begun the job is asked to stop, and a stopped job writes nothing; a file it is writing when
        the process ends is written to a temporary file that replaces the old one only once whole
        (the previous file stays). The application may therefore end without waiting for it. Made
        and destroyed on any thread. */
    class DiscardedJob
    {
    public:
        DiscardedJob();
        ~DiscardedJob();

    private:
        JUCE_DECLARE_NON_COPYABLE(DiscardedJob)
    };

    /** Waits until no `DiscardedJob` lives, at most `timeoutMs`; true when none does by then. For
        the Standalone's quit, which ends the process without destroying what a job still uses
        when one has not ended. Any thread. */
    static bool discardedJobsEndWithin(int timeoutMs);

    /** Marks, for as long as it lives, a running job whose work a quit keeps: once the quit has
        begun it is asked to stop, and it finishes what it writes (the user's folders) before it
        returns. The application waits for it before it ends. Made and destroyed on any thread. */
    class KeptJob
    {
    public:
        KeptJob();
        ~KeptJob();

    private:
        JUCE_DECLARE_NON_COPYABLE(KeptJob)
    };

    /** Waits until no `KeptJob` lives. For the Standalone's quit, which ends the process without
        destroying anything once the jobs that write the user's folders have ended. Any thread but
        a kept job's. */
    static void keptJobsEnd();
};
