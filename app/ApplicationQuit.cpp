#include "app/ApplicationQuit.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>

namespace
{
    /** Read by jobs on their own threads while the message thread begins the quit. */
    std::atomic<bool> quitBegun{false};

    /** The jobs of one kind that are running, and the wait for their end. */
    struct RunningJobs
    {
        void add()
        {
            const std::lock_guard<std::mutex> guard(lock);
            ++running;
        }

        void remove()
        {
            {
                const std::lock_guard<std::mutex> guard(lock);
                --running;
            }
            ended.notify_all();
        }

        /** Waits until none runs, at most `timeoutMs` (negative: for as long as that takes). */
        bool endWithin(int timeoutMs)
        {
            std::unique_lock<std::mutex> guard(lock);
            const auto none = [this] { return running == 0; };
            if (timeoutMs < 0)
            {
                ended.wait(guard, none);
                return true;
            }
            return ended.wait_for(guard, std::chrono::milliseconds(timeoutMs), none);
        }

        std::mutex lock;
        std::condition_variable ended;
        int running = 0;
    };

    /** Never destroyed: a job's thread may still end while the process's statics go. */
    RunningJobs& discardedJobs()
    {
        static auto& jobs = *new RunningJobs();
        return jobs;
    }

    RunningJobs& keptJobs()
    {
        static auto& jobs = *new RunningJobs();
        return jobs;
    }
}

void ApplicationQuit::begin() noexcept
{
    quitBegun.store(true);
}

bool ApplicationQuit::hasBegun() noexcept
{
    return quitBegun.load();
}

void ApplicationQuit::endForTesting() noexcept
{
    quitBegun.store(false);
}

ApplicationQuit::DiscardedJob::DiscardedJob()
{
    discardedJobs().add();
}

ApplicationQuit::DiscardedJob::~DiscardedJob()
{
    discardedJobs().remove();
}

bool ApplicationQuit::discardedJobsEndWithin(int timeoutMs)
{
    return discardedJobs().endWithin(juce::jmax(0, timeoutMs));
}

ApplicationQuit::KeptJob::KeptJob()
{
    keptJobs().add();
}

ApplicationQuit::KeptJob::~KeptJob()
{
    keptJobs().remove();
}

void ApplicationQuit::keptJobsEnd()
{
    keptJobs().endWithin(-1);
}
