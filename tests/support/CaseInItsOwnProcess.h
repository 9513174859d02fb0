#pragma once

#include <juce_core/juce_core.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <iostream>
#include <string>
#include <thread>

// A case that ends the framework's message loop runs in a process of its own, as a GoogleTest
// death test does: once asked to end, the loop dispatches nothing more in that process, and a wait
// for the next message would wait for ever. The case's process ends with the case's verdict as its
// exit code and leaves the figure it measured for the test to print.

namespace testing_support
{
    /** Where a case's process leaves the figure it measured. */
    inline juce::File caseFigureFile()
    {
        return juce::File::getSpecialLocation(juce::File::tempDirectory).getChildFile("case-figure.txt");
    }

    /** In the case's process: ends it with 1, saying `stillRunning` on stderr, unless it has ended
        `boundMs` from now (what it waits for never came). Any thread. */
    inline void endTheCaseAfter(int boundMs, std::string stillRunning)
    {
        std::thread(
            [boundMs, stillRunning = std::move(stillRunning)]
            {
                std::this_thread::sleep_for(std::chrono::milliseconds(boundMs));
                std::fprintf(stderr, "%s\n", stillRunning.c_str());
                std::_Exit(1);
            })
            .detach();
    }

    /** In the case's process: leaves `figure` for the test, says it on stderr and ends the
        process, with 0 when `passed`, else with 1. Any thread. */
    [[noreturn]] inline void endTheCase(bool passed, const juce::String& figure)
    {
        caseFigureFile().replaceWithText(figure);
        std::fprintf(stderr, "%s\n", figure.toRawUTF8());
        std::_Exit(passed ? 0 : 1);
    }

    /** In the test: runs `caseToRun` (which ends with `endTheCase`) in a process of its own, the
        program run again up to this call with this test alone, and expects it to end with 0 having
        said `said` (a regular expression) on stderr; prints the figure it left after `name`, with
        the bound `boundMs` it was held to. Main thread. */
    inline void runInAProcessOfItsOwn(const std::function<void()>& caseToRun, const char* said, const std::string& name,
                                      int boundMs)
    {
        // Re-runs the program rather than forking this process, whose message thread and display
        // connection a fork would share.
        GTEST_FLAG_SET(death_test_style, "threadsafe");
        caseFigureFile().deleteFile();
        EXPECT_EXIT(caseToRun(), testing::ExitedWithCode(0), said);
        const auto figure = caseFigureFile().existsAsFile() ? caseFigureFile().loadFileAsString() : "no figure";
        std::cout << name << ": " << figure << " (bound: " << boundMs << " ms)\n";
    }
}
