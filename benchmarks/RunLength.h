#pragma once

// How many iterations a benchmark that fixes its own count runs. run_once.sh (what CI runs, to keep
// every benchmark working, measuring nothing) sets LARKMOOR_BENCHMARK_ONCE: then a benchmark of
// many iterations runs only a few of them, and one of many sizes of the same input only its
// largest, enough to go through every path it measures.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace run_length
{
    /** True in the smallest run. */
    inline bool once()
    {
        const char* value = std::getenv("LARKMOOR_BENCHMARK_ONCE");
        return value != nullptr && *value != 0;
    }

    /** `iterations`, or at most `onceIterations` of them in the smallest run. */
    inline benchmark::IterationCount fixedIterations(benchmark::IterationCount iterations,
                                                     benchmark::IterationCount onceIterations = 1)
    {
        return once() ? std::min(iterations, onceIterations) : iterations;
    }

    /** The sizes of a reader's bound a benchmark takes, in eighths of it: an eighth, a quarter, a
        half and the whole; only the whole in the smallest run. */
    inline std::vector<std::int64_t> eighthsOfTheBound()
    {
        return once() ? std::vector<std::int64_t>{8} : std::vector<std::int64_t>{1, 2, 4, 8};
    }
}
