#pragma once

#include <juce_core/juce_core.h>

/** Unpacks a package zip file into the presets folder.

    The archive comes from outside, so every entry is checked before anything is written: an entry
    that is a symbolic link, whose name is not valid UTF-8, whose path is absolute or has a "." or ".." part, or whose
   target would lie outside the presets folder (a link already inside the folder included) is refused. An archive of
   more entries than its limits allow (`maxEntries`) is refused as a whole; the entries' uncompressed bytes may add up
   to `maxTotalBytes` (or the given limit) (counted as they are read, not as the archive claims).

    Entries are written in archive order, each replacing an existing file whole. The first refused
    or unwritable entry stops the import; what was written before it stays. Any thread (reads and
    writes the disk).
*/
class PackageImport
{
public:
    static constexpr const char* emptyArchiveMessage = "Zip file is empty.";
    static constexpr const char* uncompressFailedMessage = "Couldn't uncompress the data.";
    static constexpr int maxEntries = 10000;
    static constexpr juce::int64 maxTotalBytes = 512 * 1024 * 1024;

    /** How much an archive may hold. */
    struct Limits
    {
        int entries;
        juce::int64 totalBytes;
    };

    struct Result
    {
        /** True when every entry was written. */
        bool complete = false;
        /** "" when complete, else `emptyArchiveMessage` or `uncompressFailedMessage`. */
        juce::String message;
        /** Entries written (files and folders) before the import ended. */
        int entriesWritten = 0;
    };

    /** Unpacks `archive` into `presetsFolder`. A file that cannot be read as a zip archive counts
        as an empty archive. */
    static Result unpack(const juce::File& archive, const juce::File& presetsFolder);
    /** The same with other limits than `maxEntries` and `maxTotalBytes`. */
    static Result unpack(const juce::File& archive, const juce::File& presetsFolder, Limits limits);

    /** True when an entry of this name may be written into a folder: valid UTF-8 (the zip reader
        takes the stored bytes as they are), not empty, relative, and without "." or ".." parts
        ("/" and "\" both separate parts). */
    static bool isAcceptableEntryName(const juce::String& name);

    /** True when the bytes of `text` are valid UTF-8. */
    static bool isValidUtf8(const juce::String& text);
};
