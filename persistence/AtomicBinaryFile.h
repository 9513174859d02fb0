#pragma once

#include <juce_core/juce_core.h>

/** Writes binary files (MIDI files and the like) the safe way: the bytes go to a temporary file
    beside the target, are read back and compared, and only then replace the target, so a failed
    write leaves an earlier file whole.
*/
class AtomicBinaryFile
{
public:
    /** Writes `size` bytes from `data` to `target`, creating missing parent folders. Returns
        false, with the target as it was, when a folder, the temporary file or the replacement
        could not be made or the bytes did not all reach the disk. Any thread; not real-time
        safe. */
    static bool write(const juce::File& target, const void* data, size_t size);

    /** Writes the bytes of `block`. */
    static bool write(const juce::File& target, const juce::MemoryBlock& block);
};
