#include "persistence/AtomicBinaryFile.h"

#include "persistence/RegularFile.h"

#include <cstring>

bool AtomicBinaryFile::write(const juce::File& target, const void* data, size_t size)
{
    if (target == juce::File() || target.isDirectory())
        return false;
    if (!target.getParentDirectory().createDirectory())
        return false;

    juce::TemporaryFile temporary(target, juce::TemporaryFile::useHiddenFile);
    {
        juce::FileOutputStream out(temporary.getFile());
        if (!out.openedOk())
            return false;
        if (size > 0 && !out.write(data, size))
            return false;
        out.flush();
        if (out.getStatus().failed())
            return false;
    }

    // The stream does not report a write that stopped short (a full disk, a file size limit).
    juce::MemoryBlock written;
    if (!RegularFile::read(temporary.getFile(), size, written) || written.getSize() != size ||
        (size > 0 && std::memcmp(written.getData(), data, size) != 0))
        return false;

    return temporary.overwriteTargetFileWithTemporary();
}

bool AtomicBinaryFile::write(const juce::File& target, const juce::MemoryBlock& block)
{
    return write(target, block.getData(), block.getSize());
}
