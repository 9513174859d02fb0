#pragma once

// What the host-state benchmarks of every flavour share: the fullest state a user can make on the
// pages of a page-engine flavour, the idle message thread's work (the plug-in model's timer, driven
// tick by tick as the framework's timer drives it, with the message loop running between the
// ticks) and a restore through the host's call on the message thread with the messages it posts.

#include "PeakMemory.h"
#include "RunLength.h"
#include "app/PluginModel.h"
#include "core/PageModel.h"
#include "core/PatternModel.h"
#include "host/PentaroAudioProcessor.h"
#include "tests/support/MessagePump.h"

#include <benchmark/benchmark.h>
#include <malloc.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <ctime>

namespace host_state_measures
{
    /** A note step with the eight options of the step-option window, each with a chance and a
        value, as a user fills them in; another `take` gives other values. */
    inline juce::String fullStepToken(int step, int take)
    {
        const int value = (step + take) % 7 + 1;
        return juce::String(step % 12) + "V(90)S(4){-(50," + juce::String(value) + ")#(50," + juce::String(value) +
               ")r(50," + juce::String(value) + ")n(50," + juce::String(value) + ",3)v(50," + juce::String(value) +
               ")o(50," + juce::String(value) + ")s(50," + juce::String(value) + ")m(50," + juce::String(value) + ")}";
    }

    /** Fills every one of the twelve pages: its 30 patterns active, each of `steps` full steps
        (of the values of `take`). The pages are quiet while they are filled (no message for each
        of the many steps), as a page load fills them. Message thread. */
    inline void fillPages(PluginModel& model, int steps, int take = 0)
    {
        juce::StringArray tokens;
        for (int step = 0; step < steps; ++step)
            tokens.add(fullStepToken(step, take));
        const auto patternString = tokens.joinIntoString("|");
        for (int pageNumber = 0; pageNumber < PluginModel::numberOfPages; ++pageNumber)
        {
            auto* page = model.getPage(pageNumber);
            page->quiet = true;
            for (auto* pattern : page->getPatternModels())
            {
                pattern->setActive(1, true);
                pattern->setFromPatternString(patternString);
            }
            page->quiet = false;
        }
    }

    /** The state chunk a host stores, saved on the message thread. */
    inline juce::MemoryBlock savedChunk(PentaroAudioProcessor& processor)
    {
        juce::MemoryBlock chunk;
        processor.getStateInformation(chunk);
        return chunk;
    }

    /** CPU time the calling thread has used, in milliseconds. */
    inline double threadCpuMs()
    {
        timespec now{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
        return (double) now.tv_sec * 1000.0 + (double) now.tv_nsec / 1.0e6;
    }

    /** What the message thread did while the plug-in sat idle. */
    struct IdleWork
    {
        /** CPU time of the model's timer ticks over the wall time, in percent of one core (the
            message loop between the ticks runs nothing of the plug-in's while it is idle; the
            framework's loop, which polls here, is left out). */
        double busyPercent = 0.0;
        /** The longest single tick of the model's timer: wall time, and its CPU time. */
        double longestHoldMs = 0.0;
        double longestHoldCpuMs = 0.0;
    };

    /** Lets the plug-in sit idle for `durationMs`: the model's timer ticks every
        `PluginModel::noticeIntervalMs` (called here, each tick timed, in place of the framework's
        timer, which is stopped) and the message loop runs between the ticks. Message thread. */
    inline IdleWork idleFor(PluginModel& model, double durationMs)
    {
        using Clock = std::chrono::steady_clock;
        auto elapsedMs = [](Clock::time_point since)
        { return std::chrono::duration<double, std::milli>(Clock::now() - since).count(); };

        model.stopTimer();
        IdleWork work;
        const auto start = Clock::now();
        double ticksCpuMs = 0.0;
        for (int tick = 1; elapsedMs(start) < durationMs; ++tick)
        {
            const auto tickStart = Clock::now();
            const double cpuBefore = threadCpuMs();
            model.timerCallback();
            work.longestHoldMs = std::max(work.longestHoldMs, elapsedMs(tickStart));
            const double tickCpuMs = threadCpuMs() - cpuBefore;
            ticksCpuMs += tickCpuMs;
            work.longestHoldCpuMs = std::max(work.longestHoldCpuMs, tickCpuMs);
            const double untilNextTick = tick * (double) PluginModel::noticeIntervalMs - elapsedMs(start);
            if (untilNextTick > 0.0)
                juce::MessageManager::getInstance()->runDispatchLoopUntil((int) std::ceil(untilNextTick));
        }
        work.busyPercent = 100.0 * ticksCpuMs / elapsedMs(start);
        model.startTimer(PluginModel::noticeIntervalMs);
        return work;
    }

    /** How long the idle benchmarks watch the message thread: seconds, or a few ticks in the
        smallest run. */
    inline double idleDurationMs()
    {
        return run_length::once() ? 50.0 : 3000.0;
    }

    /** Measures the idle message thread of `processor` once per iteration and reports its busy
        fraction and longest hold. Before the first iteration the model's timer ticks once, as it
        does after the edits that filled the models (publishing them to the page engine and to
        the host). */
    inline void measureIdle(benchmark::State& state, PentaroAudioProcessor& processor)
    {
        auto& model = processor.pluginModel;
        model.timerCallback();
        IdleWork worst;
        double busySum = 0.0;
        int runs = 0;
        for (auto _ : state)
        {
            const auto work = idleFor(model, idleDurationMs());
            busySum += work.busyPercent;
            ++runs;
            worst.longestHoldMs = std::max(worst.longestHoldMs, work.longestHoldMs);
            worst.longestHoldCpuMs = std::max(worst.longestHoldCpuMs, work.longestHoldCpuMs);
        }
        state.counters["busyPercent"] = runs > 0 ? busySum / runs : 0.0;
        state.counters["longestHoldMs"] = worst.longestHoldMs;
        state.counters["longestHoldCpuMs"] = worst.longestHoldCpuMs;
        state.counters["stateMB"] = (double) savedChunk(processor).getSize() / 1024.0 / 1024.0;
    }

    /** Restores `chunk` into `processor` on the message thread once per iteration (the models take
        it at once there) and delivers the messages the restore posts, as a host's message loop
        would; reports the chunk's size and the peak resident memory above what the process held
        before. What the processor's construction posted is delivered first, and the memory that
        earlier work (an instance that wrote the chunk) freed goes back to the system, so that
        the restore counts all the memory it takes, as in a host that has just made the instance. */
    inline void measureRestore(benchmark::State& state, PentaroAudioProcessor& processor,
                               const juce::MemoryBlock& chunk)
    {
        double peakAboveBeforeMegabytes = 0.0;
        for (auto _ : state)
        {
            state.PauseTiming();
            testing_support::pumpPendingMessages(0);
            malloc_trim(0);
            state.ResumeTiming();
            const peak_memory::Above peak;
            processor.setStateInformation(chunk.getData(), (int) chunk.getSize());
            testing_support::pumpPendingMessages(0);
            peakAboveBeforeMegabytes = std::max(peakAboveBeforeMegabytes, peak.megabytes());
        }
        state.counters["chunkMB"] = (double) chunk.getSize() / 1024.0 / 1024.0;
        if (peakAboveBeforeMegabytes > 0.0)
            state.counters["peakAboveBeforeMB"] = peakAboveBeforeMegabytes;
    }

    /** Arguments of an eighth, a quarter, a half and all of `whole`; in the smallest run only
        `once`. */
    inline void eighthsToWhole(benchmark::internal::Benchmark* benchmark, int whole, int once)
    {
        if (run_length::once())
        {
            benchmark->Arg(once);
            return;
        }
        for (int part : {whole / 8, whole / 4, whole / 2, whole})
            benchmark->Arg(part);
    }

    /** Steps per pattern of the page benchmarks: an eighth, a quarter, a half and all of the
        most a pattern holds; the smallest run takes only 16 steps (a 32nd), which goes through
        every path they measure, so that the states of the four page-engine flavours cost CI no
        more than a few seconds. */
    inline void stepsPerPattern(benchmark::internal::Benchmark* benchmark)
    {
        eighthsToWhole(benchmark, PatternModel::maxLength, PatternModel::maxLength / 32);
    }
}
