// Fuzz target: the state chunk a host hands back to the plug-in (setStateInformation), whole, in
// the framework's binary XML form. Half the inputs get the form's header put in front (the first
// byte chooses), so that the fuzzer spends its time in the text rather than in finding the magic
// number. Whatever the chunk, the processor returns, and the state it then gives, restored into a
// second processor, gives the same chunk again.

#include "FuzzScratchHome.h"
#include "host/PentaroAudioProcessor.h"

#include <cstdint>
#include <cstdlib>
#include <memory>

namespace
{
    void check(bool condition)
    {
        if (!condition)
            std::abort();
    }

    /** Built once each: a processor takes longer to build than most inputs take to read. */
    PentaroAudioProcessor& processor()
    {
        static PentaroAudioProcessor instance;
        return instance;
    }

    PentaroAudioProcessor& secondProcessor()
    {
        static PentaroAudioProcessor instance;
        return instance;
    }

    juce::MemoryBlock stateOf(PentaroAudioProcessor& p)
    {
        juce::MemoryBlock state;
        p.getStateInformation(state);
        return state;
    }
}

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz_support::useScratchHomeOutsideTheLauncher();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    juce::MemoryBlock chunk;
    if ((data[0] & 1) != 0)
    {
        juce::MemoryOutputStream out(chunk, false);
        out.writeInt(0x21324356);
        out.writeInt((int) (size - 1));
        out.write(data + 1, size - 1);
    }
    else
    {
        chunk.append(data + 1, size - 1);
    }

    auto& p = processor();
    p.setStateInformation(chunk.getData(), (int) chunk.getSize());
    const auto state = stateOf(p);

    auto& restored = secondProcessor();
    restored.setStateInformation(state.getData(), (int) state.getSize());
    check(stateOf(restored) == state);
    return 0;
}
