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

    /** The name of the maker's folder that holds every product's files. */
    static constexpr const char* makerFolderName = "Ondrevox";

private:
    static juce::StringArray splitVersion(const juce::String& version);
};
