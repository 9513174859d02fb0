#include "core/BackgroundRelease.h"

#include <juce_core/juce_core.h>
#include <juce_events/juce_events.h>

#include <condition_variable>
#include <deque>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>

namespace
{
    /** The release thread and what waits for it. */
    class ReleaseQueue
    {
    public:
        /** Queues `release` for the thread (started the first time), or runs it here once the
            thread has stopped; leaves it undone once the thread was abandoned. */
        void hand(std::function<void()> release)
        {
            {
                const std::lock_guard<std::mutex> guard(lock);
                if (abandoned)
                    return;
                if (!closed && startThread())
                {
                    waiting.push_back(std::move(release));
                    work.notify_one();
                    return;
                }
            }
            release();
        }

        void waitUntilDone()
        {
            std::unique_lock<std::mutex> guard(lock);
            done.wait(guard, [this] { return waiting.empty() && !releasing; });
        }

        /** Lets the thread free what it holds, then stops it and waits for it. */
        void close()
        {
            {
                const std::lock_guard<std::mutex> guard(lock);
                closed = true;
                work.notify_one();
            }
            if (thread.joinable())
                thread.join();
        }

        /** Stops the thread once it has freed what it is freeing, without waiting for it, and
            leaves the rest undone. */
        void abandon()
        {
            {
                const std::lock_guard<std::mutex> guard(lock);
                closed = true;
                abandoned = true;
                work.notify_one();
            }
            if (thread.joinable())
                thread.detach();
        }

    private:
        /** Starts the thread the first time; false when the system gives none (what is handed
            over is then freed where it is handed over). Under the lock. */
        bool startThread()
        {
            if (thread.joinable())
                return true;
            try
            {
                thread = std::thread([this] { run(); });
                return true;
            }
            catch (const std::system_error&)
            {
                return false;
            }
        }

        void run()
        {
            juce::Thread::setCurrentThreadName("Release");
            std::unique_lock<std::mutex> guard(lock);
            for (;;)
            {
                work.wait(guard, [this] { return closed || !waiting.empty(); });
                if (abandoned || waiting.empty())
                    return;
                auto release = std::move(waiting.front());
                waiting.pop_front();
                releasing = true;
                guard.unlock();
                release();
                // What the code held goes here too, outside the lock.
                release = nullptr;
                guard.lock();
                releasing = false;
                if (waiting.empty())
                    done.notify_all();
            }
        }

        std::mutex lock;
        std::condition_variable work, done;
        std::deque<std::function<void()>> waiting;
        bool releasing = false;
        bool closed = false;
        bool abandoned = false;
        std::thread thread;
    };

    /** Never destroyed: an object let go of while the process's static objects go (after the
        thread has stopped) still finds the queue, which then frees it at once. */
    ReleaseQueue& releaseQueue()
    {
        static auto* queue = new ReleaseQueue();
        return *queue;
    }

    /** Stops the thread as the process's static objects go: made after everything the objects
        handed over need (it is made as the first one is handed over), it goes before them. */
    struct ReleaseThreadEnd
    {
        ~ReleaseThreadEnd()
        {
#if !JUCE_CHECK_MEMORY_LEAKS
            // The application's own process (the Standalone) ends here, and the system takes its
            // memory back at once, freed or not: its quit does not wait seconds for a large
            // library's database to be freed.
            if (juce::JUCEApplicationBase::isStandaloneApp())
            {
                releaseQueue().abandon();
                return;
            }
#endif
            // A plug-in's library may be unloaded from a host that goes on, and the leak
            // detectors count what is not freed: the thread frees what it holds first.
            releaseQueue().close();
        }
    };
}

void BackgroundRelease::later(std::function<void()> release)
{
    static ReleaseThreadEnd end;
    releaseQueue().hand(std::move(release));
}

void BackgroundRelease::waitUntilDone()
{
    releaseQueue().waitUntilDone();
}
