#pragma once

#include "core/Clock.h"

namespace testing_support
{
    /** Replaces the system clock for the life of the object; time moves only when told. */
    class ManualClock
    {
    public:
        explicit ManualClock(double startMs = 1000000.0)
        {
            now() = startMs;
            Clock::setSourceForTesting([] { return now(); });
        }
        ~ManualClock() { Clock::setSourceForTesting(nullptr); }

        void advance(double ms) { now() += ms; }
        void set(double ms) { now() = ms; }

    private:
        static double& now()
        {
            static double value = 0.0;
            return value;
        }
    };
}
