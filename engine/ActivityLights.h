#pragma once

#include <array>
#include <atomic>

class StepData;

/** The steps the running sequencers light, as the page engine last published them for the views.

    The engine thread fills a list and publishes it whole; the message thread takes the newest list
    and switches the steps' lights to match it (see `StepData::setActivityLight`). Three lists
    rotate through one atomic index, so neither side waits and nothing is allocated after
    construction; a list the message thread has not taken yet is replaced by a newer one.
*/
class ActivityLights
{
public:
    /** Steps one list holds; further lit steps are left out of it (they stay dark in the views). */
    static constexpr int capacity = 1024;

    struct List
    {
        /** A step appears once for every sequencer that lights it. */
        std::array<StepData*, capacity> steps{};
        int size = 0;

        void add(StepData* step) noexcept
        {
            if (size < capacity)
                steps[(size_t) size++] = step;
        }
    };

    /** The list to fill, emptied. Engine thread. */
    List& startList() noexcept
    {
        lists[(size_t) filling].size = 0;
        return lists[(size_t) filling];
    }

    /** Publishes the list filled since `startList`. Engine thread. */
    void publish() noexcept { filling = middle.exchange(filling | freshMark, std::memory_order_acq_rel) & indexMask; }

    /** The newest list published since the last call, or null. Message thread. */
    const List* takeNewest() noexcept
    {
        if ((middle.load(std::memory_order_acquire) & freshMark) == 0)
            return nullptr;
        reading = middle.exchange(reading, std::memory_order_acq_rel) & indexMask;
        return &lists[(size_t) reading];
    }

private:
    static constexpr int indexMask = 3;
    static constexpr int freshMark = 4;

    std::array<List, 3> lists;
    /** The list the engine fills (engine thread). */
    int filling = 0;
    /** The list the message thread read last (message thread). */
    int reading = 1;
    /** The list between the two, marked when the engine published it and nobody took it yet. */
    std::atomic<int> middle{2};
};
