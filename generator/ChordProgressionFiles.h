#pragma once

#include "persistence/RegularFile.h"

#include <juce_core/juce_core.h>

/** Chord progression files (".cps": the original and the transformed progression's texts joined
    by "^") and the recent chord progressions folder beside the product folder, which every
    plug-in instance shares. Stateless; any thread unless stated otherwise.
*/
class ChordProgressionFiles
{
public:
    /** The recent folder keeps this many of its newest files. */
    static constexpr int maxRecentFiles = 30;
    /** The extension of chord progression files. */
    static constexpr const char* extension = ".cps";

    /** The chord hash of a ".cps" text: 31-based over the text's code points in 32-bit wrapping
        arithmetic, negated when negative (the most negative value stays as it is). */
    static int getChordHash(const juce::String& text);

    /** The names (with extension, without path) of the ".cps" files in `folder` and its
        subfolders, ascending by character code, so oldest first for the recent folder's dated
        names. When there are more than `maxRecentFiles`, the oldest surplus names are dropped
        from the list and a regular file of that name directly in `folder` is deleted; nothing is
        deleted in a subfolder, through a symbolic link, or outside the folder. A missing folder
        gives an empty list. Reads and may change the disk. */
    static juce::StringArray listAndPruneRecentFolder(const juce::File& folder);

    /** The name under which an accepted progression is filed: local date and time
        "%Y-%m-%d %H##%M", a blank, the scale name with root, " (n chords)" or " (1 chord)", and
        ".cps". */
    static juce::String getRecentFileName(const juce::Time& time, const juce::String& scaleNameWithRoot,
                                          int numberOfChords);

    /** The name `fileName` takes when that name is already used by another progression: " 2",
        " 3", ... before the extension ("X.cps", 2 -> "X 2.cps"); `number` 1 or less gives the
        name itself. */
    static juce::String getNumberedFileName(const juce::String& fileName, int number);
    /** Most numbered names tried for one filing before it gives up. */
    static constexpr int maxNumberedNames = 1000;

    /** Largest ".cps" file read: the two texts of a progression at the event limit, each as long
        as MidiDataModel::getString writes it (MidiDataModel::maxTextBytes), and the "^". */
    static const size_t maxFileBytes;

    /** Reads a ".cps" file into `text`, trimmed, through RegularFile (the limit maxFileBytes
        counted while reading; no pipe or device is waited on or read); `text` is "" unless the
        outcome is RegularFile::Outcome::read. Reads the disk. */
    static RegularFile::Outcome readFile(const juce::File& file, juce::String& text);

    /** Writes a ".cps" text through a temporary file that then replaces `file`; a failed write
        leaves the previous file as it was and returns false. Not real-time safe. */
    static bool writeFile(const juce::File& file, const juce::String& text);
};
