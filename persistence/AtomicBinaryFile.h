#pragma once

#include <juce_core/juce_core.h>

#include <vector>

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

    /** One file of writeAll and writeInOrder. */
    struct Entry
    {
        juce::File target;
        juce::MemoryBlock bytes;
    };

    /** Writes many files, each as `write` writes one (without reading it back: every write is
        checked for its whole length), for the price of at most one flush of the disk instead of
        one per file: every temporary file is written first, then the file system is flushed once
        when any of them replaces an existing file, then each replaces its target. Returns for
        each entry, in order, whether it was written; a file that was not keeps its target as it
        was. A target named twice gets the later bytes. Any thread; not real-time safe. */
    static std::vector<bool> writeAll(const std::vector<Entry>& entries);

    /** writeAll up to the first entry that cannot be written: that one and every later one leave
        their targets as they were. Returns how many entries were written. Any thread; not
        real-time safe. */
    static size_t writeInOrder(const std::vector<Entry>& entries);
};
