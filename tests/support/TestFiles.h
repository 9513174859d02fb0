#pragma once

#include <juce_core/juce_core.h>

#include <csignal>
#include <sys/resource.h>

namespace testing_support
{
    /** The test's home folder (a fresh temporary folder for every test process). */
    inline juce::File home()
    {
        return juce::File::getSpecialLocation(juce::File::userHomeDirectory);
    }

    /** `text` written `times` times in a row. */
    inline juce::String repeated(const juce::String& text, int times)
    {
        juce::MemoryOutputStream out;
        for (int i = 0; i < times; ++i)
            out << text;
        return out.toString();
    }

    /** The file's bytes as they are on disk. */
    inline juce::String rawBytes(const juce::File& file)
    {
        juce::MemoryBlock block;
        file.loadFileAsData(block);
        return block.toString();
    }

    /** While it lives, every write that would make a file longer than `limitBytes` fails, as on
        a full disk; the stream that writes does not say so itself. */
    class FullDisk
    {
    public:
        explicit FullDisk(rlim_t limitBytes)
        {
            getrlimit(RLIMIT_FSIZE, &original);
            oldHandler = std::signal(SIGXFSZ, SIG_IGN);
            rlimit limited = original;
            limited.rlim_cur = limitBytes;
            full = setrlimit(RLIMIT_FSIZE, &limited) == 0;
        }
        ~FullDisk()
        {
            setrlimit(RLIMIT_FSIZE, &original);
            std::signal(SIGXFSZ, oldHandler);
        }

        /** False when the limit could not be set. */
        bool isFull() const { return full; }

    private:
        rlimit original{};
        void (*oldHandler)(int) = SIG_DFL;
        bool full = false;
    };
}
