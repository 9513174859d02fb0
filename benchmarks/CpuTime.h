#pragma once

// The processor time the benchmark process has used, for benchmarks that time one step of an
// iteration by hand (the process's, as std::clock counts it: all its threads).

#include <ctime>

namespace cpu_time
{
    /** Processor time of the whole process so far, in seconds. */
    inline double processSeconds()
    {
        return (double) std::clock() / CLOCKS_PER_SEC;
    }
}
