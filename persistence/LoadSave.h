#pragma once

#include <juce_core/juce_core.h>

#include <cstddef>

/** The persistence service of one plug-in instance.

    Its static side needs no instance: the folder tree of the product under the user's
    Documents folder, and the datastring container in which pages and other texts travel
    through the clipboard and ".odx" files.
*/
class LoadSave
{
public:
    //==============================================================================
    // Folder tree of the product under the user's Documents folder, shared by every instance of
    // the process. Each is fixed at its first use, which comes after main() has started, so a HOME
    // set by the process itself is honoured. Reading them creates nothing on disk. Any thread.

    /** Documents / Ondrevox / product name: the product folder. */
    static const juce::File& baseDirectory();
    /** Product folder / "patterns": pattern files ".ptn". */
    static const juce::File& patternsDirectory();
    /** Product folder / "presets_new": page templates offered for a new page. */
    static const juce::File& presetsNewDirectory();
    /** Product folder / "presets": page presets ".pge", packages, the tag database. */
    static const juce::File& presetsDirectory();
    /** Product folder / "data": SoundFonts, factory chord progressions, pictures. */
    static const juce::File& dataDirectory();
    /** Product folder / "settings": "settings.xml" and marker files. */
    static const juce::File& settingsDirectory();
    /** Documents / Ondrevox / "Shared": beside the product folder, for every product. */
    static const juce::File& baseDirectoryShared();
    /** "Shared" / "lastChordProgressions": recently used chord progressions. */
    static const juce::File& lastChordProgressionsDirectoryShared();

    /** The folder in which a page was last saved; the presets folder at first. The page save
        flow assigns it. Message thread. */
    static juce::File& lastPresetsDirectory();

    /** Creates every folder of the tree that is not a folder yet, in the order product folder,
        "patterns", "presets_new", "presets", "settings", "data", "Shared",
        "lastChordProgressions". Failures are ignored (the plug-in model's write test reports an
        unusable settings folder). Message thread. */
    static void createFolderTree();

    //==============================================================================
    // Datastring container:
    //   "odxs" + typeId + "_" + check + body in groups of 16 + "_" + typeId + "odxe"
    // The body is the payload's UTF-8 bytes as one zlib stream (level 9), in Base64 with every
    // "/" written as "-"; the check is the first byte of the body's MD5 digest in hex.

    /** Longest container (in characters) that is unpacked or checked; longer ones are refused. */
    static constexpr int maxDatastringLength = 4 * 1024 * 1024;

    /** Largest payload (in UTF-8 bytes) that is packed or unpacked; a body that inflates to more
        is refused, so a few kilobytes of pasted text can never expand into gigabytes. */
    static constexpr size_t maxPayloadBytes = 16 * 1024 * 1024;

    /** Characters per group of the body in a packed container. */
    static constexpr int datastringGroupLength = 16;

    /** Packs `text` into a container with the type id `typeId` (a text without "_").
        Returns "" for an empty text, and for a payload whose container would be refused by the
        unpacking side (larger than maxPayloadBytes or maxDatastringLength). Any thread.
    */
    static juce::String convertStringToDatastring(const juce::String& text, const juce::String& typeId);

    /** Unpacks a container without group blanks or surrounding white space. Returns the payload,
        or "" when the markers, the check, the Base64 or the zlib stream (complete, with a correct
        Adler-32, nothing after it) are not right, or a size limit is exceeded. Any thread.
    */
    static juce::String convertDatastringToString(const juce::String& datastring);

    /** The type id of a container (white space around it is ignored here), or "" when the
        markers are missing or the id at the end does not repeat the one at the start. Any thread.
    */
    static juce::String getTypeIdFromDatastring(const juce::String& datastring);

    /** True when the container has a type id and its check matches its body; the body is not
        decoded. Same input expectations as convertDatastringToString. Any thread.
    */
    static bool isValidDatastring(const juce::String& datastring);

    /** The two lower-case hex digits of the first MD5 byte of `text` (of as many UTF-8 bytes as
        the text has characters); "" for the empty text. Any thread.
    */
    static juce::String create2charCheckstringFromString(const juce::String& text);

private:
    struct SplitDatastring
    {
        juce::String check;
        juce::String body;
    };

    /** Strips the markers and splits check and body; false when the container is malformed,
        too long, or its check does not match. */
    static bool splitAndCheckDatastring(const juce::String& datastring, SplitDatastring& result);
};
