/*
 * Turns each text into UTF-8 bytes with "\r\n" line ends and hands them to AtomicBinaryFile, as
 * one file by path, a batch by path or a batch in folders held open, so text writes use its
 * temporary files and its single flush.
 */
#include "persistence/AtomicTextFile.h"

#include "persistence/AtomicBinaryFile.h"

namespace
{
    /** The bytes of a text as the system writes them: UTF-8 without byte-order mark, "\r\n". */
    juce::MemoryBlock bytesOf(const juce::String& text)
    {
        juce::MemoryOutputStream bytes;
        // The first false writes UTF-8 rather than UTF-16, so no byte-order mark is written.
        bytes.writeText(text, false, false, "\r\n");
        return bytes.getMemoryBlock();
    }
}

bool AtomicTextFile::write(const juce::File& target, const juce::String& text)
{
    return AtomicBinaryFile::write(target, bytesOf(text));
}

std::vector<bool> AtomicTextFile::writeAll(const std::vector<Entry>& entries)
{
    std::vector<AtomicBinaryFile::Entry> files;
    files.reserve(entries.size());
    // Entries keep their order, so each returned flag matches the entry at the same index.
    for (const auto& entry : entries)
        files.push_back({entry.target, bytesOf(entry.text)});
    return AtomicBinaryFile::writeAll(files);
}

std::vector<bool> AtomicTextFile::writeAll(const std::vector<EntryIn>& entries)
{
    std::vector<AtomicBinaryFile::EntryIn> files;
    files.reserve(entries.size());
    for (const auto& entry : entries)
        files.push_back({entry.folder, entry.name, bytesOf(entry.text)});
    return AtomicBinaryFile::writeAll(files);
}
