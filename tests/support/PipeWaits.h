#pragma once

#include <juce_core/juce_core.h>

#include <chrono>
#include <fcntl.h>
#include <functional>
#include <future>
#include <unistd.h>

namespace testing_support
{
    /** Where the kernel says thread `taskId` of this process sleeps ("" when it runs or when the
        kernel does not say). */
    inline juce::String sleepsIn(const juce::String& taskId)
    {
        const auto path = "/proc/self/task/" + taskId + "/wchan";
        const int descriptor = open(path.toRawUTF8(), O_RDONLY | O_CLOEXEC);
        if (descriptor < 0)
            return {};
        char name[128] = {};
        const auto got = read(descriptor, name, sizeof(name) - 1);
        close(descriptor);
        return got > 0 ? juce::String(name, (size_t) got).trim() : juce::String();
    }

    /** True when a thread of this process waits on a named pipe: in opening one until its other
        end is opened ("wait_for_partner"), or in reading one ("pipe_read", "pipe_wait"). A thread
        that is only slow never sleeps there. */
    inline bool aThreadWaitsOnAPipe()
    {
        for (const auto& task : juce::File("/proc/self/task").findChildFiles(juce::File::findDirectories, false))
        {
            const auto place = sleepsIn(task.getFileName());
            if (place == "wait_for_partner" || place == "pipe_read" || place == "pipe_wait")
                return true;
        }
        return false;
    }

    /** Runs `work` on a thread of its own and waits until it returns, as long as a slow machine
        may need, unless a thread of the process waits on a named pipe meanwhile: then a writer
        opens `pipe` (and closes it again), so that the waiting thread goes on and the test fails
        instead of hanging. False when a thread waited on a pipe or the deadline passed. */
    inline bool returnsWithoutWaitingOnAPipe(const std::function<void()>& work, const juce::File& pipe,
                                             std::chrono::seconds deadline = std::chrono::seconds(120))
    {
        auto running = std::async(std::launch::async, work);
        const auto end = std::chrono::steady_clock::now() + deadline;
        bool waited = false;
        while (running.wait_for(std::chrono::milliseconds(5)) != std::future_status::ready)
        {
            waited = waited || aThreadWaitsOnAPipe() || std::chrono::steady_clock::now() > end;
            if (!waited)
                continue;
            const int writer = open(pipe.getFullPathName().toRawUTF8(), O_RDWR | O_NONBLOCK);
            if (writer >= 0)
                close(writer);
        }
        return !waited;
    }
}
