#include "plugin/StandaloneQuitSignals.h"

#include <atomic>
#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace
{
    /** The pipe's write end while signals are taken, else -1. Read by the handler, which may run
        on any thread: a lock-free atomic is all it may touch. */
    std::atomic<int> quitRequestWriteEnd{-1};
    static_assert(std::atomic<int>::is_always_lock_free);

    /** The process's one pipe from the handler to the message thread. Made once and kept open
        until the process ends, so that a handler still running on another thread while the
        signals are given back never writes into a descriptor closed or reused meanwhile. */
    struct QuitRequestPipe
    {
        QuitRequestPipe()
        {
            // Non-blocking: a handler never waits on a full pipe (one byte in it is request
            // enough), and the message thread never waits on an empty one.
            if (pipe2(ends, O_CLOEXEC | O_NONBLOCK) != 0)
                ends[0] = ends[1] = -1;
        }

        int ends[2] = {-1, -1};
    };

    const QuitRequestPipe& quitRequestPipe()
    {
        static const QuitRequestPipe madeOnce;
        return madeOnce;
    }

    void writeQuitRequest(int)
    {
        const int savedErrno = errno;
        const int writeEnd = quitRequestWriteEnd.load(std::memory_order_relaxed);
        if (writeEnd >= 0)
        {
            const char request = 1;
            [[maybe_unused]] const auto written = write(writeEnd, &request, 1);
        }
        errno = savedErrno;
    }

    /** Reads every request waiting in the pipe. */
    void drainQuitRequests(int readEnd)
    {
        char requests[64];
        while (read(readEnd, requests, sizeof(requests)) > 0)
        {
        }
    }
}

StandaloneQuitSignals::StandaloneQuitSignals(std::function<void()> onRequestCallback)
    : onRequest(std::move(onRequestCallback))
{
    JUCE_ASSERT_MESSAGE_THREAD
    const auto& quitPipe = quitRequestPipe();
    if (quitPipe.ends[0] < 0 || quitRequestWriteEnd.load() >= 0)
    {
        jassertfalse; // no pipe, or another object takes the signals already
        return;
    }
    readEnd = quitPipe.ends[0];
    // Requests of an earlier object that nobody read are not this one's.
    drainQuitRequests(readEnd);
    juce::LinuxEventLoop::registerFdCallback(readEnd,
                                             [this](int fd)
                                             {
                                                 drainQuitRequests(fd);
                                                 if (onRequest && !ending)
                                                     onRequest();
                                             });
    quitRequestWriteEnd.store(quitPipe.ends[1]);

    struct sigaction action = {};
    action.sa_handler = writeQuitRequest;
    sigemptyset(&action.sa_mask);
    // A system call that the signal interrupts (a write of the settings, say) goes on.
    action.sa_flags = SA_RESTART;
    for (int i = 0; i < numSignals; ++i)
        sigaction(signals[i], &action, &previous[i]);
    taking = true;
}

void StandaloneQuitSignals::endMessageLoop()
{
    JUCE_ASSERT_MESSAGE_THREAD
    juce::JUCEApplicationBase::quit();
    if (!taking)
        return;
    ending = true;
    writeQuitRequest(0);
}

StandaloneQuitSignals::~StandaloneQuitSignals()
{
    JUCE_ASSERT_MESSAGE_THREAD
    if (!taking)
        return;
    for (int i = 0; i < numSignals; ++i)
        sigaction(signals[i], &previous[i], nullptr);
    quitRequestWriteEnd.store(-1);
    juce::LinuxEventLoop::unregisterFdCallback(readEnd);
}
