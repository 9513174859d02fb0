#pragma once

#include <juce_events/juce_events.h>

#include <csignal>
#include <functional>

/** Takes SIGTERM and SIGHUP, which a desktop's logout or shutdown sends, and SIGINT (Ctrl+C in the
    terminal that started the application) as a request to quit while this object lives, so that
    the Standalone ends as when its window is closed and writes what it writes at any quit.
    Without it the first two end the process at once, and the framework's own handling of SIGINT
    stops the message loop from under whatever dialog is open (a flow then takes each of its
    dialogs as dismissed) and writes the settings only at the end. Made after the framework's
    message loop is set up (in the application's `initialise`), it takes SIGINT over from the
    framework.

    The handler does nothing but write a byte into a pipe (async-signal-safe), which the message
    thread's event loop watches; `onRequest` is then called there. A signal that comes while the
    application quits asks again and ends nothing, so a file being written is finished. Destroying
    this object gives the signals back the handling they had before.

    For the Standalone application only: a plug-in never takes its host's signals. One at a time
    in a process. Message thread (made, destroyed and called back there). */
class StandaloneQuitSignals
{
public:
    /** The signals taken as a request to quit. */
    static constexpr int signals[] = {SIGTERM, SIGHUP, SIGINT};
    static constexpr int numSignals = (int) (sizeof(signals) / sizeof(signals[0]));

    /** Takes the signals; `onRequest` is called once for every signal that arrives (signals that
        arrive together may be called back once). */
    explicit StandaloneQuitSignals(std::function<void()> onRequest);
    ~StandaloneQuitSignals();

    /** False when the signals could not be taken (no pipe could be made): they then end the
        process as before. */
    bool isTakingSignals() const noexcept { return taking; }

    /** Asks the framework's message loop to end (`JUCEApplicationBase::quit`), and wakes it so
        that it looks: the framework's loop looks for its end only after a round in which it
        dispatched something, and a round whose message ran a nested loop (a progress window's, a
        modal window's) counts as one that dispatched nothing when that nested loop's last look
        found nothing. The quit message, dispatched in such a round (the message after it in the
        same round), is then never looked at: the loop sleeps on, and no message can wake it once
        the quit message is posted (the framework posts none after it). A byte in the pipe wakes
        it. Requests that arrive afterwards are not called back: the loop is ending. Message
        thread. */
    void endMessageLoop();

private:
    std::function<void()> onRequest;
    int readEnd = -1;
    bool taking = false;
    bool ending = false;
    struct sigaction previous[numSignals] = {};

    JUCE_DECLARE_NON_COPYABLE(StandaloneQuitSignals)
};
