#include "app/ApplicationQuit.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>

namespace
{
    /** Read by jobs on their own threads while the message thread begins the quit. */
    std::atomic<bool> quitBegun{false};

    /** The jobs whose work a quit discards that are running, and the wait for their end. */
    struct DiscardedJobs
    {
        std::mutex lock;
        std::condition_variable ended;
        int running = 0;
    };

    /** Never destroyed: a job's thread may still end while the process's statics go. */
    DiscardedJobs& discardedJobs()
    {
        static auto& jobs = *new DiscardedJobs();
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
    auto& jobs = discardedJobs();
    const std::lock_guard<std::mutex> guard(jobs.lock);
    ++jobs.running;
}

ApplicationQuit::DiscardedJob::~DiscardedJob()
{
    auto& jobs = discardedJobs();
    {
        const std::lock_guard<std::mutex> guard(jobs.lock);
        --jobs.running;
    }
    jobs.ended.notify_all();
}

bool ApplicationQuit::discardedJobsEndWithin(int timeoutMs)
{
    auto& jobs = discardedJobs();
    std::unique_lock<std::mutex> guard(jobs.lock);
    return jobs.ended.wait_for(guard, std::chrono::milliseconds(timeoutMs), [&jobs] { return jobs.running == 0; });
}
