// Entry point of the benchmark program: a fresh HOME and TMPDIR (the plug-in model makes its
// folder tree and factory content under HOME, which must never be the user's own), an X error
// handler of its own (the framework's windows on a display without a window manager cause harmless
// errors that Xlib's default handler would end the process for), a JUCE message manager, then
// Google Benchmark.

#include <benchmark/benchmark.h>
#include <juce_events/juce_events.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#if JUCE_LINUX
# include <X11/Xlib.h>
#endif

namespace
{
    std::string makeTemporaryHome()
    {
        const char* base = std::getenv("TMPDIR");
        std::string folder = std::string(base != nullptr && *base != 0 ? base : "/tmp") + "/larkmoor-benchmark-XXXXXX";
        if (mkdtemp(folder.data()) == nullptr)
        {
            std::perror("mkdtemp");
            std::exit(2);
        }
        setenv("HOME", folder.c_str(), 1);
        setenv("TMPDIR", folder.c_str(), 1);
        return folder;
    }

#if JUCE_LINUX
    int ignoreXErrors(Display*, XErrorEvent*)
    {
        return 0;
    }
#endif
}

int main(int argc, char** argv)
{
    const auto home = makeTemporaryHome();
#if JUCE_LINUX
    XSetErrorHandler(ignoreXErrors);
#endif
    int result = 0;
    {
        juce::ScopedJuceInitialiser_GUI juce;
        ::benchmark::Initialize(&argc, argv);
        if (::benchmark::ReportUnrecognizedArguments(argc, argv))
            result = 1;
        else
            ::benchmark::RunSpecifiedBenchmarks();
        ::benchmark::Shutdown();
    }
    juce::File(home).deleteRecursively();
    return result;
}
