#pragma once

#include <juce_core/juce_core.h>

/** Stateless helpers for folders, version texts and scale names. All operations are static and
    may be called from any thread unless stated otherwise.
*/
class Tools
{
public:
    /** The maker's folder under the Documents folder, then `name` below it ("/" in the name
        reaches into subfolders). `common` picks the Documents folder shared by all users
        instead of the user's own. Nothing is created.
    */
    static juce::File getBaseDirectory(const juce::String& name, bool common);

    /** "1.0.0" -> "1.0": the first two dot-separated parts; a text of fewer than two parts is
        returned unchanged.
    */
    static juce::String getSmallVersionString(const juce::String& version);

    /** True when `first` is a newer version than `second`. Compares the first four
        dot-separated parts as numbers (missing parts count as 0, parts without digits as 0;
        later parts never count).
    */
    static bool isVersionString1BiggerThanVersionString2(const juce::String& first, const juce::String& second);

    /** Scale texts ("C# Dorian"): the text before the first blank; empty when there is no blank. */
    static juce::String getBaseNoteFromScaleName(const juce::String& scaleText);

    /** Scale texts ("C# Dorian"): the text after the first blank, not trimmed; empty when there
        is no blank. */
    static juce::String getScaleFromScaleName(const juce::String& scaleText);

    // Escaping of texts (folder paths) stored in attribute values of the settings file.

    /** Replaces, in this order, each backslash, "/", "<", ">" and "&" by "__BACKSLASH__",
        "__SLASH__", "__LT__", "__GT__" and "__AND__". Not reversible for texts that already hold
        these markers. Any thread. */
    static juce::String makeStringXmlSave(const juce::String& text);

    /** The inverse of makeStringXmlSave: each marker back to its character, same order. Any
        thread. */
    static juce::String getStringFromSaveXml(const juce::String& text);

    // Concept pattern files: page files (".pge") in a concept folder, grouped by name. The files
    // "Pop 01.pge", "Pop 02.pge" and "Pop.pge" all belong to the concept "Pop".

    /** The file name a resolved concept never has: what `getPatternForConceptName` returns (as a
        child of the folder) when no file fits. Callers test the result with existsAsFile. */
    static constexpr const char* conceptNotFoundName = "skdjfghjksdfhgjksdhfg";
    /** Numbered variants run from 1 to this number ("Pop 01" ... "Pop 999"). */
    static constexpr int maxConceptVariant = 999;
    /** The search for numbered variants ends after this many missing numbers in a row. */
    static constexpr int conceptMissesInARow = 3;
    /** The seed that asks for a new random choice each time. */
    static constexpr int conceptRandomSeed = -1;
    /** The seed that returns a file only when the concept has exactly one. */
    static constexpr int conceptSingleFileSeed = -42;

    /** The concept names of every "*.pge" file in `folder` and its sub-folders (hidden files
        too): the file name without extension and without a last word made only of digits.
        Without duplicates (case-sensitive), sorted ignoring case; empty for a missing folder.
        Any thread (reads the disk). */
    static juce::StringArray getAllConceptNamesForDirectory(const juce::File& folder);

    /** One file of the concept directly in `folder`: "<concept>.pge" first, then
        "<concept> 01.pge", "<concept> 02.pge", ... until three numbers in a row are missing; the
        seed picks among them as a juce::Random seeded with it would (-1: at random; -42: only
        when there is exactly one). Names from outside that could leave the folder (a path
        separator, "..", an absolute path) find nothing. Returns the file, or the child
        `conceptNotFoundName` of the folder. Any thread (reads the disk). */
    static juce::File getPatternForConceptName(const juce::File& folder, const juce::String& concept, int seed);

    /** The name of the maker's folder that holds every product's files. */
    static constexpr const char* makerFolderName = "Ondrevox";

private:
    static juce::StringArray splitVersion(const juce::String& version);
};
