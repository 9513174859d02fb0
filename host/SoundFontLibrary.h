#pragma once

#include <juce_core/juce_core.h>

/** The SoundFont files the preview synthesizer can play: the ".sf2" and ".sf3" files in the
    user's sounds folder and in the sounds folder shared by all users, the names they are offered
    under, and the optional gain file next to each.

    Sound names come from host projects and patch libraries, so a name that could reach outside
    the sounds folders (a path separator, "..", a control character, a leading "~") is refused and
    treated like a sound that does not exist.

    Reads the disk; any thread but the audio thread. Holds only the two folders, so copies are
    cheap.
*/
class SoundFontLibrary
{
public:
    /** The name looked for when the chosen sound has no file. */
    static constexpr const char* fallbackSoundName = "Grand Piano";
    /** File patterns of the SoundFonts offered. */
    static constexpr const char* soundFontPatterns = "*.sf2;*.sf3";
    /** Appended to a SoundFont's path without its extension to name its gain file. */
    static constexpr const char* gainFileSuffix = "gain.txt";

    /** The level of a SoundFont without a readable gain file. */
    static constexpr double defaultGain = 1.0;
    /** Gain files are clamped into this range (FluidSynth's own limits). */
    static constexpr double minimumGain = 0.0;
    static constexpr double maximumGain = 10.0;
    /** A gain file larger than this is not read (it gives the default gain). */
    static constexpr juce::int64 maxGainFileBytes = 4096;

    /** The library over two explicit folders (tests, tools). */
    SoundFontLibrary(juce::File userSoundsFolder, juce::File commonSoundsFolder);

    /** The product's folders: Documents / maker / product / "data" / "sounds", for the user and
        for all users. Any thread. */
    static SoundFontLibrary forProduct(const juce::String& productName);

    const juce::File& getUserFolder() const noexcept { return userFolder; }
    const juce::File& getCommonFolder() const noexcept { return commonFolder; }

    /** The names of every SoundFont in both folders and their subfolders (symbolic links are
        followed, but never round a cycle; each folder's walk within FolderWalk's bounds): the
        file name without its extension and without one trailing "_", each name once (letter case
        counts), sorted without regard to case. Takes time in proportion to the files. */
    juce::StringArray findSoundFontNames() const;

    /** The SoundFont file for `soundName`: "<name>.sf2", "<name>_.sf2", "<name>.sf3" and
        "<name>_.sf3" in the common folder, then in the user's folder, then the same four names of
        the fallback sound in the user's folder. `resolvedName` becomes the name of the sound that
        was found. Returns a non-existent file when there is none. */
    juce::File findSoundFontFile(const juce::String& soundName, juce::String& resolvedName) const;

    /** True when `soundName` is a plain file name stem that stays inside a sounds folder. */
    static bool isAcceptableSoundName(const juce::String& soundName);

    /** The gain file of a SoundFont: its path with the extension ".sf2" or ".sf3" replaced by
        "gain.txt" (so "Strings_.sf3" has "Strings_gain.txt"). */
    static juce::File getGainFile(const juce::File& soundFontFile);

    /** The SoundFont's level from its gain file: the leading number of its text (line breaks
        removed, trimmed; text without a number gives 0). A missing, empty, oversized or unreadable
        file, or a number that is not finite, gives `defaultGain`; the result is clamped to
        `minimumGain` .. `maximumGain`. */
    static double readGain(const juce::File& soundFontFile);

    /** The number a gain file's text stands for, with the rules of `readGain`. */
    static double parseGainText(const juce::String& text);

private:
    juce::File userFolder;
    juce::File commonFolder;
};
