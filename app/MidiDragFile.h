#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <functional>

/** The MIDI files that the drag handles write for an external drag ("midi-<hex>.mid").

    They go into a folder of this user's own below the temporary folder (mode 0700, refused when
    it is a link or belongs to someone else) and every file is created exclusively, so nothing
    another user placed in the shared temporary folder is ever followed, replaced or written.
    The owner of the data (the patch, the recorder) lists the files and deletes them when it goes
    away. Message thread.
*/
class MidiDragFile
{
public:
    /** Name attempts before giving up when names are taken. */
    static constexpr int maxNameAttempts = 16;
    /** Modes of the private folder and of the files written into it. */
    static constexpr int folderMode = 0700;
    static constexpr int fileMode = 0600;

    /** Draws the 32-bit value a file name is made from. */
    using NameSource = std::function<juce::uint32()>;

    /** "midi-" + `value` as lower-case hexadecimal without leading zeros + ".mid". Any thread. */
    static juce::String fileNameFor(juce::uint32 value);

    /** The private folder: "<product>-midi-<user id>" in the temporary folder. Any thread. */
    static juce::File privateFolder();

    /** Creates the private folder when missing. False when it cannot be made or is not this
        user's own plain folder with no access for others. Message thread. */
    static bool preparePrivateFolder();

    /** Writes `file` as a standard MIDI file of type 1 into a newly created file of the private
        folder, named from `nextValue` (the process-wide random generator when empty). Returns
        the file, or a default `juce::File` when nothing could be written (no partial file is
        left). Message thread. */
    static juce::File write(const juce::MidiFile& file, const NameSource& nextValue = {});

    /** Removes every file that `write` made in this process and that is still there, nothing
        else: for an application that ends without destroying the owners, which would remove
        them (the Standalone's quit). Message thread. */
    static void removeWrittenFiles();
};
