#pragma once

// SIGTERM, SIGINT and SIGHUP handed to a host's own loop through a pipe it watches, as a GTK
// host takes them: the handler only writes the signal's number.

#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace quit_signals
{
    /** The write end of the pipe the signals are handed over through. */
    inline int writeEnd = -1;

    inline void noteSignal(int number)
    {
        const auto byte = (unsigned char) number;
        [[maybe_unused]] const auto written = write(writeEnd, &byte, 1);
    }

    /** Takes the three signals from now on; returns the read end of the pipe (a byte per signal,
        its number; non-blocking), or -1 when no pipe could be made. */
    inline int watch()
    {
        int ends[2];
        if (pipe2(ends, O_CLOEXEC | O_NONBLOCK) != 0)
            return -1;
        writeEnd = ends[1];
        struct sigaction action = {};
        action.sa_handler = noteSignal;
        sigemptyset(&action.sa_mask);
        for (int number : {SIGTERM, SIGINT, SIGHUP})
            sigaction(number, &action, nullptr);
        return ends[0];
    }

    /** The name of a signal `watch` takes, as a host's log prints it. */
    inline const char* nameOf(int number)
    {
        return number == SIGTERM ? "SIGTERM" : number == SIGINT ? "SIGINT" : "SIGHUP";
    }
}
