#pragma once

#include <juce_core/juce_core.h>

/** Reading files that may come from outside (presets, packages, their pictures and texts). Only
    regular files are read, and that is checked on the opened file, not on its name: a named pipe
    under a preset's name neither blocks nor is waited on, and a link to a device never feeds
    endless bytes. The size limit is counted while reading, so a file that grows meanwhile is
    refused as well. Symbolic links to regular files are read like the files they lead to.
*/
class RegularFile
{
public:
    /** What read does with a file longer than its limit. */
    enum class Longer
    {
        refused,
        cutShort,
        /** Refused, and a file that turns out longer than the size it claimed when it was opened
            (a file of /proc claims none, another one grows while it is read) counts as no regular
            file: for files that are read whole at once and are useless cut short (archives). */
        refusedPastItsSize
    };

    /** How a read ended. */
    enum class Outcome
    {
        read,
        /** No file by that name, or a folder. */
        missing,
        /** A named pipe, a device, a socket, or a link to one (with Longer::refusedPastItsSize
            also a file longer than it claimed). */
        notRegular,
        /** More than the limit, counted while reading: also a file that claims a size of 0 and
            streams without end (a link into /proc). */
        tooLarge,
        /** Not permitted, or the disk failed. */
        unreadable
    };

    /** Reads the whole of `file` into `data` when it is a regular file of at most `maxBytes`
        (with Longer::cutShort: its first `maxBytes` of any length). Anything else leaves `data`
        empty and says why. Any thread (reads the disk). */
    static Outcome load(const juce::File& file, size_t maxBytes, juce::MemoryBlock& data,
                        Longer longer = Longer::refused);

    /** `load`, true when the file was read. */
    static bool read(const juce::File& file, size_t maxBytes, juce::MemoryBlock& data, Longer longer = Longer::refused);

    /** `load` of a text: `text` as juce::File::loadFileAsString decodes it, "" unless read. Any
        thread (reads the disk). */
    static Outcome loadText(const juce::File& file, size_t maxBytes, juce::String& text);

    /** The text of `file` as juce::File::loadFileAsString decodes it, read by `read`; "" when
        that fails. Any thread (reads the disk). */
    static juce::String readText(const juce::File& file, size_t maxBytes);

    /** True when `file` names a regular file, or a link to one. Only a hint for what to show:
        the file may change before it is opened, so whatever reads it opens it through this class.
        Any thread (reads the disk). */
    static bool isRegularFile(const juce::File& file);

    /** A regular file opened once, without blocking, for a reader that takes it in parts (a
        SoundFont of many megabytes is not held twice). The file is checked on the opened
        descriptor; its size is the one it had when opened, and reads never go past it, so a file
        of /proc that claims no size gives no bytes. Renaming or replacing the file by its name
        afterwards changes nothing of what is read. Any thread; one reader at a time. */
    class Reader
    {
    public:
        explicit Reader(const juce::File& file);
        ~Reader();

        /** Outcome::read when the file is open and regular; otherwise why not (nothing is read). */
        Outcome getOutcome() const noexcept { return outcome; }
        /** Bytes the file held when it was opened; 0 unless open. */
        juce::int64 getSize() const noexcept { return size; }
        /** Reads up to `count` bytes from `position` (never past the size): the bytes read, 0 at
            the end, -1 when the disk fails or the file is not open. */
        juce::int64 readAt(juce::int64 position, void* buffer, size_t count) const;
        /** The file's device, inode, size and modification and change times as text: equal for
            two readers only when they read the same unchanged file. "" unless open. */
        juce::String getIdentity() const { return identity; }

    private:
        friend class RegularFile;
        int descriptor = -1;
        Outcome outcome = Outcome::missing;
        juce::int64 size = 0;
        juce::String identity;
        JUCE_DECLARE_NON_COPYABLE(Reader)
    };

    /** Every regular file in `folder` and its subfolders whose name matches `wildcard` (ignoring
        case or not), each file once however many links lead to it and each folder visited once, so
        that links that lead back into the tree neither repeat files nor loop. Files reached
        without a link come first, in the order the file system delivers them; then those that
        only a link reaches. Pipes, devices and links to them are left out (FolderWalk). Any thread
        (reads the disk). */
    static juce::Array<juce::File> findFiles(const juce::File& folder, const juce::String& wildcard, bool ignoreCase);
};
