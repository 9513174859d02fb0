#pragma once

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
};
