#pragma once

#include "core/Clock.h"

#include <atomic>

namespace testing_support
{
    /** Replaces the system clock for the life of the object; time moves only when told. The time is
        atomic: a render worker may read the clock while the test moves it. */
    class ManualClock
    {
    public:
        explicit ManualClock(double startMs = 1000000.0)
        {
            now().store(startMs);
            Clock::setSourceForTesting([] { return now().load(); });
        }
        ~ManualClock() { Clock::setSourceForTesting(nullptr); }

        void advance(double ms) { now().store(now().load() + ms); }
        void set(double ms) { now().store(ms); }

    private:
        static std::atomic<double>& now()
        {
            static std::atomic<double> value{0.0};
            return value;
        }
    };
}
