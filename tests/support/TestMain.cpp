// Entry point of every test program: a JUCE message manager for the real asynchronous
// broadcasters, and a fresh HOME and TMPDIR so that no test touches the user's files, nor finds
// the files an earlier test of the same process wrote.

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

    /** Empties the process's own HOME (and TMPDIR) after each test, keeping only what was there
        before the first test (the launcher's files, such as the virtual display's): a test starts
        on a machine without the files earlier tests wrote (settings, presets, installed content),
        however the tests are ordered or grouped into processes. The folders stay where they are,
        so paths the product fixes once per process stay valid, and what the process holds in
        memory stays shared between tests, as a host's process shares it between instances of the
        plug-in. Only a folder this harness or support/isolate.sh made is emptied. */
    class FreshFilesPerTest : public ::testing::EmptyTestEventListener
    {
    public:
        void OnTestStart(const ::testing::TestInfo&) override
        {
            if (started)
                return;
            started = true;
            for (const auto* variable : {"HOME", "TMPDIR"})
            {
                const char* value = std::getenv(variable);
                const juce::File folder(value != nullptr ? juce::String::fromUTF8(value) : juce::String());
                if (value != nullptr && juce::File::isAbsolutePath(value) &&
                    folder.getFileName().startsWith(isolatedFolderPrefix) && !folders.contains(folder))
                    folders.add(folder);
            }
            for (const auto& folder : folders)
                for (const auto& entry : folder.findChildFiles(juce::File::findFilesAndDirectories, false, "*",
                                                               juce::File::FollowSymlinks::no))
                    kept.add(entry);
        }

        void OnTestEnd(const ::testing::TestInfo&) override
        {
            for (const auto& folder : folders)
                for (const auto& entry : folder.findChildFiles(juce::File::findFilesAndDirectories, false, "*",
                                                               juce::File::FollowSymlinks::no))
                {
                    if (kept.contains(entry))
                        continue;
                    if (entry.isDirectory() && !entry.isSymbolicLink())
                        entry.deleteRecursively();
                    else
                        entry.deleteFile();
                }
        }

        static constexpr const char* isolatedFolderPrefix = "larkmoor-test-";

    private:
        bool started = false;
        juce::Array<juce::File> folders;
        juce::Array<juce::File> kept;
    };

    /** Runs outside ctest too: when the launcher has not isolated the process, make a fresh
        folder and point HOME and TMPDIR at it before anything reads them. */
    std::string isolateHomeIfNeeded()
    {
        if (std::getenv("LARKMOOR_TEST_ISOLATED") != nullptr)
            return {};
        const char* base = std::getenv("TMPDIR");
        std::string pattern = std::string(base != nullptr && *base != 0 ? base : "/tmp") + "/" +
                              FreshFilesPerTest::isolatedFolderPrefix + "XXXXXX";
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
    ::testing::UnitTest::GetInstance()->listeners().Append(new FreshFilesPerTest());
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
