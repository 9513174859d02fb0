#pragma once

#include <juce_core/juce_core.h>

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
}
