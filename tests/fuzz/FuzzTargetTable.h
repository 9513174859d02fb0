#pragma once

// The fuzz targets of the seeded-input driver's one program (FuzzDriver.cpp): each target's
// LLVMFuzzerTestOneInput and LLVMFuzzerInitialize are compiled under names of their own, and the
// build lists them here (the generated FuzzTargetTable.cpp).

#include <cstddef>
#include <cstdint>

struct FuzzTarget
{
    /** The name its test and seed folder go by, e.g. "chordtext". */
    const char* name;
    int (*testOneInput)(const uint8_t* data, size_t size);
    /** Null for a target without one. */
    int (*initialize)(int* argc, char*** argv);
};

extern const FuzzTarget fuzzTargets[];
extern const size_t numberOfFuzzTargets;
