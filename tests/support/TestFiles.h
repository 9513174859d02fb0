#pragma once

#include <juce_core/juce_core.h>

namespace testing_support
{
    /** The test's home folder (a fresh temporary folder for every test process). */
    inline juce::File home()
    {
        return juce::File::getSpecialLocation(juce::File::userHomeDirectory);
    }

    /** The file's bytes as they are on disk. */
    inline juce::String rawBytes(const juce::File& file)
    {
        juce::MemoryBlock block;
        file.loadFileAsData(block);
        return block.toString();
    }
}
