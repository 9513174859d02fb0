#pragma once

/** Counts the heap allocations of the calling thread. The counting allocation functions are
    the ones this test program puts in place of the global ones (SequencerAllocationTest.cpp).
*/
namespace allocation_counting
{
    /** Starts counting this thread's allocations from 0. */
    void start();

    /** Stops counting; returns the allocations counted since `start`. */
    long stop();
}
