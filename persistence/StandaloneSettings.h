#pragma once

#include <juce_core/juce_core.h>

#include <optional>

/** The Standalone application's own settings: what the framework's Standalone window and player
    keep between two starts (the audio and MIDI device set-up, the plug-in's state, the window's
    place, the folder of the last state file), held as the framework's `juce::PropertySet` in one
    file, in the framework's properties form ("PROPERTIES" with one "VALUE" per key, a value that
    is an XML document kept as its element), so a file of an earlier version is read as it was.

    The file is read like every other file from outside: through `RegularFile` (a regular file of
    at most the bound, opened without blocking), its text through `LoadSave::parseXmlDocument`
    with the checks of every document and a count of its elements and attributes, and every value
    that holds markup through `XmlDocumentCheck` too, since the framework parses such a value
    again when it is asked for it as XML. A file that cannot be read is set aside under another
    name (renamed beside it, never removed) and the settings start empty, that is with the
    framework's defaults; `getUnread` tells so, for the notice. The framework's compressed binary
    form is not read: the framework writes it only when asked to, and this file never was.

    Writing goes through `AtomicTextFile`, so a failed write keeps the previous file whole.
    Message thread (the framework's window and player use the settings there).
*/
class StandaloneSettings : public juce::PropertySet
{
public:
    /** The settings file's elements at most: the root, one "VALUE" per key (the framework keeps
        six), the device set-up with one element per MIDI input and output device; far beyond
        any machine's devices. */
    static constexpr size_t maxElements = 4096;
    /** The settings file's attributes at most: two per "VALUE", two per MIDI device and a dozen
        of the device set-up, with the same room. */
    static constexpr size_t maxAttributes = 4 * maxElements;
    /** Room in the file beside the plug-in's state: the device set-up, the window's place, a
        path and the XML around them take a few kilobytes. */
    static constexpr size_t bytesBesideTheState = 1024 * 1024;

    /** The largest settings file that holds a plug-in state of at most `maxStateTextBytes` bytes
        of text (the state chunk's bound): the framework keeps the state chunk (its text and nine
        bytes around it) in the framework's base-64 form, four characters for every three bytes
        and its length in front, beside the other values (`bytesBesideTheState`). */
    static size_t maxBytesFor(size_t maxStateTextBytes);

    /** Why the file was not read, when it was not. */
    struct Unread
    {
        /** The reason, in the system's messages for a file it cannot read. */
        juce::String reason;
        /** Where the file is now; the settings file itself when it could not be set aside (it is
            then never written over, see `save`). */
        juce::File keptAs;
        bool setAside = false;
    };

    /** Reads `file` (see the class), refusing one of more than `maxBytes` bytes. A file that is
        missing (or a folder) gives empty settings without a word. Reads the disk. */
    StandaloneSettings(const juce::File& file, size_t maxBytes);
    ~StandaloneSettings() override;

    /** The settings file. */
    const juce::File& getFile() const noexcept { return file; }

    /** Set when the file was there but could not be read. */
    const std::optional<Unread>& getUnread() const noexcept { return unread; }

    /** Writes every value to the file (replacing it whole, see the class), unless the file is
        one that could not be read nor set aside, or the values would make a file the reader
        refuses (values read from a hand-made file may be written larger than they were read):
        the file then stays as it is. Returns false when nothing was written. */
    bool save();

    /** `save` when a value changed since the file was read or written last; true when there was
        nothing to write. */
    bool saveIfNeeded();

    /** The text `save` writes. */
    juce::String toText();

    /** The name the file is set aside under, the `attempt`-th one tried (from 1): the file's name
        with ".unreadable", then "-2", "-3"... for a name already taken. */
    static juce::File setAsideName(const juce::File& file, int attempt);

protected:
    void propertyChanged() override;

private:
    /** Fills the settings from the file's bytes; the reason why not otherwise. */
    bool read(juce::String& reason);
    /** Renames the file to the first free `setAsideName`, never over another file; the new name,
        or nothing when the file could not be renamed. */
    std::optional<juce::File> setAside() const;

    const juce::File file;
    const size_t maxBytes;
    std::optional<Unread> unread;
    bool changed = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(StandaloneSettings)
};
