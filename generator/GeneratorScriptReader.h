#pragma once

#include <juce_core/juce_core.h>

#include <map>

class GeneratorModel;
class PatchModel;

/** Reads the generator script into a generator model's patch library.

    The script is a sequence of patch sections separated by lines that begin with "---". Besides
    the patch keys and page sections that `PatchModel` reads, a section may hold reader directives:
    "DEFINE name: text" (later lines get every name replaced by its text), "Default key: value"
    (overrides of the patch and page defaults), "String for collection:" and "Collection for
    collection:" (the pattern collections), "Tags for name:" (frozen tags of a patch name),
    "Spawn loop:" and "Spawn collection:" (several patches from one section) and
    "Action replaceWithRandomPatternFrom: collection, seed" (a pattern drawn per spawned copy).
    "PAUSE_READING" and "RESTART_READING" skip the lines between them; "//" starts a comment.

    One reader reads one script; it fills the model's patches, pattern collections and
    tags-for-name table and leaves the library sorted by name. Message thread, while no render
    runs.
*/
class GeneratorScriptReader
{
public:
    struct Options
    {
        /** Ignore "Tags for name:" lines and add the tags found in the pages instead. */
        bool generateTags = false;
        /** Keep the developer's test patch "aaaa_test". */
        bool developerMode = false;
    };

    GeneratorScriptReader(GeneratorModel& model, Options options);

    /** Reads `scriptText` and appends its patches to the model's library, then sorts it. */
    void read(const juce::String& scriptText);

    /** What was refused or cut while reading, for the developer. */
    juce::StringArray messages;

    /** `text` with every occurrence of `name` replaced by `replacement`, except inside page
        containers ("odxs" to the next "odxe", or to the end of the text): a definition never
        corrupts a container, whatever its name. Any thread. */
    static juce::String replaceOutsideContainers(const juce::String& text, const juce::String& name,
                                                 const juce::String& replacement);

    /** The drawn index of a random-pattern line: the seed plus the copy number through one step of
        the 48-bit linear congruential generator, its absolute value modulo `listSize`. May lie
        outside the list (for the most negative draw). Any thread. */
    static int drawIndex(int seed, int copyNumber, int listSize);

    /** Splits a script into its lines at LF, CR LF or a lone CR, trims them and drops the empty
        ones. Any thread. */
    static juce::StringArray splitLines(const juce::String& scriptText);

private:
    void readLine(int lineNumber, const juce::String& rawLine);
    juce::String substituteDefinitions(const juce::String& line) const;
    void define(const juce::String& line);
    void readDefault(const juce::String& line);
    void readTagsForName(const juce::String& line);
    void readStringForCollection(const juce::String& line);
    void readCollectionForCollection(const juce::String& line);
    void setSpawnCount(int count);
    void endSection();
    juce::String resolveRandomPattern(juce::String text, const juce::String& line, int copyNumber,
                                      std::map<juce::String, juce::StringArray>& workingCollections) const;
    void addPatch(const juce::String& text, bool firstCopy);
    juce::String defaultValue(const juce::String& key, const juce::String& builtIn) const;

    GeneratorModel& model;
    Options options;

    bool reading = true;
    /** The lines of the section being read, appended as they come: a section holds page
        containers of many kilobytes, which a growing text would copy at every line. */
    juce::MemoryOutputStream patchText;
    int spawnCount = 1;
    juce::StringArray randomPatternLines;
    std::map<juce::String, juce::String> definitions;
    std::map<juce::String, juce::String> defaultOverrides;
};
