#pragma once

#include <functional>
#include <memory>
#include <utility>

/** Frees large objects on a thread of its own, so that whichever thread lets go of one last (the
    message thread as a view takes a newer state, a worker that has to end soon) does not spend the
    time: freeing a structure of 200,000 entries with strings takes the better part of a second or
    more. The process has one release thread, started when the first object is handed over; what
    is handed over is freed in the order it came. When the process ends (its static objects go),
    the thread frees what it still holds and stops; whatever is handed over after that is freed at
    once by the thread that hands it over. The application's own process (the Standalone) leaves
    what is still to free to the system, which takes the memory back at once, unless the build
    counts leaks (the framework's leak detectors).

    Not for the audio thread: a hand-over takes a lock and allocates.
*/
class BackgroundRelease
{
public:
    /** Runs `release` (code that frees something) on the release thread, soon. Any thread but the
        audio thread. */
    static void later(std::function<void()> release);

    /** A new `T`, made with `arguments`, behind a shared pointer whose last owner, on whatever
        thread it lets go, hands the object to the release thread instead of deleting it. Any
        thread but the audio thread. */
    template <typename T, typename... Arguments> static std::shared_ptr<T> makeShared(Arguments&&... arguments)
    {
        return std::shared_ptr<T>(new T(std::forward<Arguments>(arguments)...),
                                  [](T* object) { later([object] { delete object; }); });
    }

    /** Deletes `object` on the release thread. Any thread but the audio thread. */
    template <typename T> static void free(std::unique_ptr<T> object)
    {
        if (object != nullptr)
            later([released = object.release()] { delete released; });
    }

    /** Waits until the release thread has freed everything it was handed (what is handed over
        meanwhile too). Any thread but the release thread; for tests and benchmarks, which
        measure what a release takes. */
    static void waitUntilDone();
};
