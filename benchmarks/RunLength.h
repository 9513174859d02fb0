#pragma once

// How many iterations a benchmark that fixes its own count runs. run_once.sh (what CI runs, to keep
// every benchmark working, measuring nothing) sets LARKMOOR_BENCHMARK_ONCE: then a benchmark of
// many iterations runs only a few of them, enough to go through every path it measures.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>

namespace run_length
{
    /** `iterations`, or at most `onceIterations` of them in the smallest run. */
    inline benchmark::IterationCount fixedIterations(benchmark::IterationCount iterations,
                                                     benchmark::IterationCount onceIterations = 1)
    {
        const char* once = std::getenv("LARKMOOR_BENCHMARK_ONCE");
        return once != nullptr && *once != 0 ? std::min(iterations, onceIterations) : iterations;
    }
}
