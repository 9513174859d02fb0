#pragma once

// The processor time the benchmark process has used, for benchmarks that time one step of an
// iteration by hand (the process's, as std::clock counts it: all its threads), and that of the
// calling thread alone (the message thread's work, without what other threads did meanwhile).

#include <ctime>

namespace cpu_time
{
    /** Processor time of the whole process so far, in seconds. */
    inline double processSeconds()
    {
        return (double) std::clock() / CLOCKS_PER_SEC;
    }

    /** Processor time of the calling thread so far, in seconds. */
    inline double threadSeconds()
    {
        timespec now{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
        return (double) now.tv_sec + (double) now.tv_nsec * 1.0e-9;
    }
}
