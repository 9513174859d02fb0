#pragma once

/** The monotonic millisecond clock of the system (the framework's high-resolution millisecond
    counter). Tests replace its source so that time-dependent rules can be checked without
    sleeping.
*/
class Clock
{
public:
    using Source = double (*)();

    /** Milliseconds on the monotonic clock. Any thread, real-time safe. */
    static double nowMs();

    /** Replaces the clock's source; nullptr restores the real clock. Call only while no other
        thread reads the clock (test set-up).
    */
    static void setSourceForTesting(Source source);
};
