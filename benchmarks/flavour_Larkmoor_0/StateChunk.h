#pragma once

// The page-engine flavour's state benchmarks hand the processor state chunks built from text.

#include <juce_core/juce_core.h>

#include <string>

namespace state_chunk
{
    /** The binary XML chunk of `text`, as the framework writes a state (magic, length, text). */
    inline juce::MemoryBlock of(const std::string& text)
    {
        juce::MemoryOutputStream out;
        out.writeInt(0x21324356);
        out.writeInt((int) text.size() + 1);
        out.write(text.data(), text.size());
        out.writeByte(0);
        return out.getMemoryBlock();
    }
}
