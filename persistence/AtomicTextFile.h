#pragma once

#include "persistence/OpenFolder.h"

#include <juce_core/juce_core.h>

#include <vector>

/** Writes the system's text files: UTF-8 without byte-order mark, "\r\n" line ends, written to a
    temporary file beside the target that then replaces it, so a failed write leaves an earlier
    file whole. The temporary files are AtomicBinaryFile's.
*/
class AtomicTextFile
{
public:
    /** Writes `text` to `target`, creating missing parent folders, as AtomicBinaryFile::write
        writes bytes (flushed to the disk before they replace the target). Returns false, with the
        target as it was, when a folder, the temporary file or the replacement could not be made.
        Any thread; not real-time safe. */
    static bool write(const juce::File& target, const juce::String& text);

    /** One file of writeAll. */
    struct Entry
    {
        juce::File target;
        juce::String text;
    };

    /** Writes many files as `write` writes one, for the price of at most one flush of the disk
        instead of one per file: every temporary file is written first, then the file system is
        flushed once when any of them replaces an existing file, then each replaces its target.
        Returns for each entry, in order, whether it was written; a file that was not keeps its
        target as it was. A target named twice gets the later text. Any thread; not real-time
        safe. */
    static std::vector<bool> writeAll(const std::vector<Entry>& entries);

    /** One file of writeAll in a folder held open: `name` (a plain file name) in `folder`, as
        AtomicBinaryFile::EntryIn. */
    struct EntryIn
    {
        OpenFolder::Ptr folder;
        juce::String name;
        juce::String text;
    };

    /** writeAll of files in folders held open, each made and renamed relative to its folder's
        descriptor (AtomicBinaryFile::writeAll). Any thread; not real-time safe. */
    static std::vector<bool> writeAll(const std::vector<EntryIn>& entries);
};
