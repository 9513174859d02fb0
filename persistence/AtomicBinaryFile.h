#pragma once

#include "persistence/OpenFolder.h"

#include <juce_core/juce_core.h>

#include <functional>
#include <vector>

/** Writes binary files (MIDI files and the like) the safe way: the bytes go to a temporary file
    beside the target, every write checked for its whole length, and only then replace the
    target, so a failed write leaves an earlier file whole. The temporary file is made, and
    renamed over the target, relative to one descriptor of the target's folder (OpenFolder): the
    two can never land in two different folders, whatever is swapped in on the way meanwhile.

    A temporary file is hidden and named "." + the target's name + ".larkmoor-" + 16 hex digits +
    ".tmp", a form no other program writes. A process killed between writing one and its replacing
    the target leaves it behind; the scans and imports of a folder remove such leftovers
    (removeStaleTemporaries), and nothing of any other form.
*/
class AtomicBinaryFile
{
public:
    /** Writes `size` bytes from `data` to `target`, creating missing parent folders. The
        temporary file is flushed to the disk before it replaces the target, so that a crash or a
        power loss leaves the old file or the new one, never an empty one. Returns false, with the
        target as it was, when a folder, the temporary file or the replacement could not be made
        or the bytes did not all reach the disk. Any thread; not real-time safe. */
    static bool write(const juce::File& target, const void* data, size_t size);

    /** Writes the bytes of `block`. */
    static bool write(const juce::File& target, const juce::MemoryBlock& block);

    /** One file of writeAll and writeInOrder, by its path: its folder is opened by its path
        (made where missing), once for the entries of a batch that share it. */
    struct Entry
    {
        juce::File target;
        juce::MemoryBlock bytes;
    };

    /** One file of writeAll and writeInOrder in a folder held open: `name` (a plain file name,
        no "/") in `folder`, which the caller reached as it must (OpenFolder::subfolder from a
        checked folder for a path that comes from outside text). */
    struct EntryIn
    {
        OpenFolder::Ptr folder;
        juce::String name;
        juce::MemoryBlock bytes;
    };

    /** The most folders that the entries of one batch by path lie in: each is held open from
        its temporary files to their renaming, and a process has a bounded number of
        descriptors. Entries by path in more folders are written in several batches, each for
        the price of at most one flush; callers that hold their own folders (EntryIn) cut their
        batches here. */
    static constexpr size_t maxFoldersPerBatch = 128;

    /** Writes many files, each as `write` writes one, for the price of at most one flush of the
        disk instead of one per file: every temporary file is written first, then the file system is flushed once
        when any of them replaces an existing file, then each replaces its target. Returns for
        each entry, in order, whether it was written; a file that was not keeps its target as it
        was. A target named twice gets the later bytes. Any thread; not real-time safe. */
    static std::vector<bool> writeAll(const std::vector<Entry>& entries);
    static std::vector<bool> writeAll(const std::vector<EntryIn>& entries);

    /** writeAll up to the first entry that cannot be written: that one and every later one leave
        their targets as they were. Returns how many entries were written. Any thread; not
        real-time safe. */
    static size_t writeInOrder(const std::vector<Entry>& entries);
    static size_t writeInOrder(const std::vector<EntryIn>& entries);

    /** A temporary file whose last change is at least this old belongs to no running write: a
        batch keeps its temporary files for as long as it writes and flushes at most
        `PackageImport`'s bytes per batch. Another process (a second host with the plug-in) has no
        other way to show that its temporary files are still in use. */
    static constexpr juce::int64 staleTemporaryAgeMs = 5 * 60 * 1000;

    /** True when `fileName` has the form of this writer's temporary files: ".", a name,
        ".larkmoor-", 16 lowercase hex digits, ".tmp". Other programs' temporary files (".name.tmp",
        ".name.0123456789abcdef.tmp") have not, nor had this writer's of earlier versions: those
        stay until removed by hand. */
    static bool isTemporaryName(const juce::String& fileName);

    /** Where removeStaleTemporaries looks. */
    enum class Depth
    {
        folderOnly,
        withSubfolders
    };

    /** Removes the temporary files that writes killed while they wrote left in `folder` (and, with
        `Depth::withSubfolders`, its subfolders): regular files of one name only, named as this
        writer's temporary files (isTemporaryName), that no write of this process is using and that
        were last changed at least `minimumAgeMs` ago. A file of a second name (a hard link) was
        not made by this writer, which makes each temporary file new and renames it away. Only
        folders the product writes itself are looked in: `productFolder` (the presets folder) and,
        when `folder` is not that, the folder below it, reached without a link, as is every
        subfolder; each file is removed through the folder's descriptor
        (FolderWalk::visitWithoutLinks), so that no link in the tree, nor one swapped in while
        this runs, leads the removal outside it. The walk asks `shouldStop` (when given) now and
        then, and ends when it answers true (FolderWalk::Options::shouldStop). Returns how many
        were removed. Any thread; not real-time safe. */
    static int removeStaleTemporaries(const juce::File& productFolder, const juce::File& folder, Depth depth,
                                      juce::int64 minimumAgeMs = staleTemporaryAgeMs,
                                      const std::function<bool()>& shouldStop = nullptr);

    /** The same in a folder held open (reached from the product's folder as OpenFolder reaches
        it). */
    static int removeStaleTemporaries(const OpenFolder& folder, Depth depth,
                                      juce::int64 minimumAgeMs = staleTemporaryAgeMs);
};
