#include "persistence/AtomicTextFile.h"

#include "persistence/AtomicBinaryFile.h"
#include "persistence/RegularFile.h"

#include <cstring>

namespace
{
    /** The bytes of a text as the system writes them: UTF-8 without byte-order mark, "\r\n". */
    juce::MemoryBlock bytesOf(const juce::String& text)
    {
        juce::MemoryOutputStream bytes;
        bytes.writeText(text, false, false, "\r\n");
        return bytes.getMemoryBlock();
    }
}

bool AtomicTextFile::write(const juce::File& target, const juce::String& text)
{
    if (target == juce::File() || target.isDirectory())
        return false;
    if (!target.getParentDirectory().createDirectory())
        return false;

    // The bytes as they go to disk, so that what arrived there can be compared with them.
    juce::MemoryOutputStream bytes;
    bytes.writeText(text, false, false, "\r\n");

    juce::TemporaryFile temporary(target, juce::TemporaryFile::useHiddenFile);
    {
        juce::FileOutputStream out(temporary.getFile());
        if (!out.openedOk())
            return false;
        if (!out.write(bytes.getData(), bytes.getDataSize()))
            return false;
        out.flush();
        if (out.getStatus().failed())
            return false;
    }

    // The stream does not report a write that stopped short (a full disk, a file size limit).
    juce::MemoryBlock written;
    // An empty text has no bytes to compare (and no buffer to compare them in).
    if (!RegularFile::read(temporary.getFile(), bytes.getDataSize(), written) ||
        written.getSize() != bytes.getDataSize() ||
        (bytes.getDataSize() != 0 && std::memcmp(written.getData(), bytes.getData(), bytes.getDataSize()) != 0))
        return false;

    return temporary.overwriteTargetFileWithTemporary();
}

std::vector<bool> AtomicTextFile::writeAll(const std::vector<Entry>& entries)
{
    std::vector<AtomicBinaryFile::Entry> files;
    files.reserve(entries.size());
    for (const auto& entry : entries)
        files.push_back({entry.target, bytesOf(entry.text)});
    return AtomicBinaryFile::writeAll(files);
}
