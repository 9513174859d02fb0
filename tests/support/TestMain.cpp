// Entry point of every test program: a JUCE message manager for the real asynchronous
// broadcasters, and a fresh HOME and TMPDIR so that no test touches the user's files.

#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

#include <cstdlib>
#include <iostream>
#include <string>

#if JUCE_LINUX
# include <X11/Xlib.h>
#endif

namespace
{
    /** Failed JUCE assertions (jassert, the leak detectors) arrive here in builds with
        JUCE_LOG_ASSERTIONS: inside a test they fail it; after the tests (a leak found at exit)
        they end the process with a failure code. Other log lines go to stderr. */
    class AssertionLogger : public juce::Logger
    {
    public:
        void logMessage(const juce::String& message) override
        {
            std::cerr << message << std::endl;
            if (!message.startsWith("JUCE Assertion failure"))
                return;
            if (::testing::UnitTest::GetInstance()->current_test_info() != nullptr)
                ADD_FAILURE() << message;
            else
                std::_Exit(assertionExitCode);
        }

        static constexpr int assertionExitCode = 3;
    };

#if JUCE_LINUX
    int ignoreXErrors(Display*, XErrorEvent*)
    {
        return 0;
    }
#endif

    /** Runs outside ctest too: when the launcher has not isolated the process, make a fresh
        folder and point HOME and TMPDIR at it before anything reads them. */
    std::string isolateHomeIfNeeded()
    {
        if (std::getenv("LARKMOOR_TEST_ISOLATED") != nullptr)
            return {};
        const char* base = std::getenv("TMPDIR");
        std::string pattern = std::string(base != nullptr && *base != 0 ? base : "/tmp") + "/larkmoor-test-XXXXXX";
        if (mkdtemp(pattern.data()) == nullptr)
        {
            std::perror("mkdtemp");
            std::exit(2);
        }
        setenv("HOME", pattern.c_str(), 1);
        setenv("TMPDIR", pattern.c_str(), 1);
        setenv("LARKMOOR_TEST_ISOLATED", "1", 1);
        return pattern;
    }
}

int main(int argc, char** argv)
{
    const auto ownFolder = isolateHomeIfNeeded();
#if JUCE_LINUX
    XSetErrorHandler(ignoreXErrors);
#endif
    // Never destroyed: the leak detectors report while static objects are destroyed.
    static auto* logger = new AssertionLogger();
    juce::Logger::setCurrentLogger(logger);
    ::testing::InitGoogleTest(&argc, argv);
    int result = 0;
    {
        juce::ScopedJuceInitialiser_GUI juce;
        juce::MessageManager::getInstance()->setCurrentThreadAsMessageThread();
        result = RUN_ALL_TESTS();
    }
    if (!ownFolder.empty())
        juce::File(ownFolder).deleteRecursively();
    return result;
}
