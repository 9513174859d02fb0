#pragma once

#include "core/Clock.h"

#include <atomic>

namespace testing_support
{
    /** Replaces the system clock for the life of the object; time moves only when told. */
    class ManualClock
    {
    public:
        explicit ManualClock(double startMs = 1000000.0)
        {
            now() = startMs;
            Clock::setSourceForTesting([] { return now().load(); });
        }
        ~ManualClock() { Clock::setSourceForTesting(nullptr); }

        void advance(double ms) { now() = now().load() + ms; }
        void set(double ms) { now() = ms; }

    private:
        /** Atomic: the engine may read the time on its own thread while a test moves it. */
        static std::atomic<double>& now()
        {
            static std::atomic<double> value{0.0};
            return value;
        }
    };
}
