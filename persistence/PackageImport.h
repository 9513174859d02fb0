#pragma once

#include <juce_core/juce_core.h>

#include <memory>

class ProgressTask;

/** Unpacks a package zip file into the presets folder.

    The archive file is read once, without blocking and up to what its limits allow
    (`RegularFile`), and read as a zip archive from memory: a named pipe, a device or a file of
    /proc under its name, or a file swapped for one while the import runs, is no archive, and no
    thread waits on it.

    The archive comes from outside, so every entry is checked before anything is written: an entry
    that is a symbolic link, whose name is not valid UTF-8, whose path is absolute or has a "." or ".." part, or whose
   target would lie outside the presets folder is refused. An archive of more entries than its limits allow
   (`maxEntries`), or whose entries declare more bytes than they allow (`maxTotalBytes`), is refused as a whole before
   anything is written; an entry that inflates to more (or fewer) bytes than it declares is refused at its first byte
   past its size.

    The presets folder is opened once, by its path (a link there is the user's choice and is
    followed then); every folder below it is reached from its parent's descriptor without
    following a link (OpenFolder), and every file is made, written, renamed over its target and
    removed relative to its folder's descriptor. A link on an entry's way, or in its file's place,
    would lead outside: the entry is refused, whether the link was there before the import or is
    swapped in while it runs, and nothing is ever written through it.

    Entries are written in archive order, each replacing an existing file whole. The first refused
    or unwritable entry stops the import; what was written before it stays. The temporary files
    that an earlier import or save, killed while it wrote, left in a folder the import writes into
    are removed when the import first reaches that folder (AtomicBinaryFile::removeStaleTemporaries).
*/
class PackageImport
{
public:
    static constexpr const char* emptyArchiveMessage = "Zip file is empty.";
    static constexpr const char* uncompressFailedMessage = "Couldn't uncompress the data.";
    static constexpr int maxEntries = 10000;
    static constexpr juce::int64 maxTotalBytes = 512 * 1024 * 1024;
    /** Room in the archive file for an entry's two headers with its name, beside its data. */
    static constexpr juce::int64 entryHeaderBytes = 1024;

    /** How much an archive may hold. */
    struct Limits
    {
        int entries;
        juce::int64 totalBytes;

        /** The largest archive file of these limits: the entries' bytes and their headers. */
        juce::int64 archiveBytes() const { return totalBytes + (juce::int64) entries * entryHeaderBytes; }
    };

    struct Result
    {
        /** True when every entry was written. */
        bool complete = false;
        /** True when the progress task asked to stop; whole files only were written. */
        bool cancelled = false;
        /** "" when complete or cancelled, else `emptyArchiveMessage` or `uncompressFailedMessage`. */
        juce::String message;
        /** Entries written (files and folders) before the import ended. */
        int entriesWritten = 0;
    };

    /** Reads `archive` (at most `limits.archiveBytes()` bytes) and opens it as a zip archive. A
        file that cannot be read, is not a regular file, or is no zip archive has no entries. Any
        thread (reads the disk). */
    explicit PackageImport(const juce::File& archive, Limits limits = {maxEntries, maxTotalBytes});
    ~PackageImport();

    /** The entries of the archive; 0 when it could not be read as one. */
    int getNumEntries() const;

    /** The sum of the sizes the entries declare. */
    juce::int64 getDeclaredBytes() const;

    /** Unpacks the archive into `presetsFolder`. With `progress`, reports how far it got and stops
        between two batches of files when asked to (the result is then `cancelled`). Files are
        written in batches, each through a temporary file that replaces its target, with at most
        one flush of the disk per batch. Any thread (reads and writes the disk); once. */
    Result unpackInto(const juce::File& presetsFolder, ProgressTask* progress = nullptr);

    /** Reads and unpacks `archive` into `presetsFolder` with the default limits. */
    static Result unpack(const juce::File& archive, const juce::File& presetsFolder);
    /** The same with other limits than `maxEntries` and `maxTotalBytes`. */
    static Result unpack(const juce::File& archive, const juce::File& presetsFolder, Limits limits);

    /** True when an entry of this name may be written into a folder: valid UTF-8 (the zip reader
        takes the stored bytes as they are), not empty, relative, and without "." or ".." parts
        ("/" and "\" both separate parts). */
    static bool isAcceptableEntryName(const juce::String& name);

    /** True when the bytes of `text` are valid UTF-8. */
    static bool isValidUtf8(const juce::String& text);

private:
    Limits limits;
    juce::MemoryBlock bytes;
    /** The archive was larger than its limits allow. */
    bool tooLarge = false;
    std::unique_ptr<juce::ZipFile> zip;

    JUCE_DECLARE_NON_COPYABLE(PackageImport)
};
