/*
 * Times one comparison of two version strings whose parts differ in count and digits.
 */
#include "core/Tools.h"

#include <benchmark/benchmark.h>

static void versionComparison(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(Tools::isVersionString1BiggerThanVersionString2("1.10.2", "1.9.7.1"));
}
BENCHMARK(versionComparison);
