#pragma once

#include "generator/ChordChangeInfo.h"
#include "generator/PatchPageModel.h"
#include "generator/PositionStringPair.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_events/juce_events.h>

#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <optional>

class GeneratorHost;
class GeneratorModel;
class PageModel;
class PageScriptScratchPage;
class PluginModel;

/** One patch of the generator's library: a named, tagged generator preset, the flags that the
    patch list and the renderer use, and the MIDI file rendered for it.

    A patch is made from a patch script: the lines before the first "Page " line hold the patch
    keys ("Name", "Tags", "Additional tags", "NumberOfBeats", "Type"), and every page section
    becomes a page record (PatchPageModel) whose page action script is run when the patch's pages
    are prepared for rendering. A script without page sections carries one page itself
    ("simple:" with a text container) or names a page preset file ("FromFile:").

    Messages ("pmNewScript", "pmNewName", "pmAvailabilityChanged", "pmShowingChanged",
    "pmGeneratedDataChanged", "pmNewMidiFile") are sent only while the owning generator model's
    messages are on, and are delivered asynchronously on the message thread.
*/
class PatchModel : public juce::ActionBroadcaster
{
public:
    /** An empty patch: all three flags true, tags editable. `generatorModel` may be null (a patch
        outside any library then always sends its messages). Any thread. */
    PatchModel(PluginModel* pluginModel, GeneratorModel* generatorModel);
    /** Deletes the drag-export files that still exist. */
    ~PatchModel() override;

    //==============================================================================================
    // Patch script

    /** Patch keys read from the script into `scriptValues`. */
    static constexpr const char* nameKey = "Name";
    static constexpr const char* tagsKey = "Tags";
    static constexpr const char* additionalTagsKey = "Additional tags";
    static constexpr const char* numberOfBeatsKey = "NumberOfBeats";
    static constexpr const char* typeKey = "Type";

    /** Reads a patch script: the patch keys, the unique name (without "pmNewName"), the tags and
        one page record per page section; "pmNewScript". The script already stored changes
        nothing. Message thread (the library is read before any render). */
    void setModelFromScript(const juce::String& newScript);

    /** Adds the comma-separated tags of `text` (trimmed; a tag already present is skipped) while
        the tags are editable. Message thread. */
    void addTags(const juce::String& text);

    /** Adds one trimmed tag unless present, while the tags are editable. Message thread. */
    void addTag(const juce::String& tag);

    /** Makes the tags exactly the trimmed texts of `newTags` and sets `tagsAreEditable` to
        `editable`; nothing once the tags are frozen. Message thread. */
    void replaceTags(const juce::StringArray& newTags, bool editable);

    /** Adds the tag words of each prepared page (monophonic, chords, syncopated, ...) while the
        tags are editable. Loads the pages into the plug-in model's pages like preparePages.
        Message thread. */
    void addTagsFromPagesAlgorithmically();

    /** The integer value of "NumberOfBeats"; 1 without that key. */
    int getNumberOfBeats() const;

    /** Loads the patch into the plug-in model's pages for rendering: page record j into page j
        (the first 12 records; the model has no more pages), running the page scripts that need
        it; a "simple:" or "FromFile:" script into page 0. Ends on page 0. Nothing for a patch
        outside any generator model. The pages that depend on the chords are seeded with
        `chordHash` (a render's), without one with the generator's chord hash now. Render thread
        or message thread. */
    void preparePages(std::optional<int> chordHash = std::nullopt);

    /** Position 0 and the velocity (or input) requirement of the patch's only page; "fixed 100"
        (or "chords") with no page or several. The arguments are not used. Call after
        preparePages. */
    juce::Array<PositionStringPair> getVelocityRequirements(int, int) const;
    juce::Array<PositionStringPair> getInputRequirements(int, int) const;

    /** Writes `midiFile` as a standard MIDI file of type 1 to `file` through a checked temporary
        file, so a failed write leaves an earlier file whole. True on success. Any thread but the
        audio thread. */
    bool writeMidiFileToFile(const juce::File& file) const;
    /** Writes `midi` to `file` as writeMidiFileToFile does. Any thread but the audio thread. */
    static bool writeMidiFile(const juce::MidiFile& midi, const juce::File& file);

    /** The working page of the page scripts: the generator model's; null for a patch outside
        any generator model, whose pages are then never prepared. Thread of the caller. */
    PageScriptScratchPage* getScratchPage() const;

    /** Patch pages beyond this many are ignored: the plug-in model has 12 pages. */
    static constexpr int maxPreparedPages = 12;

    /** Stores the name; nothing when equal; "pmNewName". Message thread. */
    void setName(const juce::String& newName);

    /** The patch passes the search text and tag filter; nothing when equal;
        "pmAvailabilityChanged". Message thread. */
    void setIsCurrentlyAvailable(bool available);

    /** The patch's tile is on screen; nothing when equal; "pmShowingChanged". Message thread. */
    void setIsShowing(bool showing);

    /** The rendered MIDI file is up to date; nothing when equal; "pmGeneratedDataChanged" unless
        `silently`. Message thread or the render pass's thread. */
    void setIsDataGenerated(bool generated, bool silently);

    /** Replaces `midiFile` by a copy of `file`; "pmNewMidiFile", always. Thread of the render. */
    void setMidiFile(const juce::MidiFile& file);

    /** Stores a finished render: the MIDI file (as setMidiFile, "pmNewMidiFile"), the loop
        length, the time format and the chord change list, together. Thread of the render. */
    void setRenderResult(const juce::MidiFile& file, int loopLength, int ticksPerQuarter,
                         const juce::Array<ChordChangeInfo>& chordChanges);

    /** A copy of the last rendered MIDI file. Any thread (a render may be storing a new one). */
    juce::MidiFile getMidiFile() const;
    /** The same, with the number of the render it is (`renderSerial`) in `serial`, read together
        with it. */
    juce::MidiFile getMidiFile(juce::uint64& serial) const;

    /** While true the tag operations change the tags. */
    bool tagsAreEditable = true;
    /** The patch script last given. */
    juce::String script;
    /** The patch name, unique within the library. */
    juce::String name;
    /** The tags in the order added, without repeats. */
    juce::StringArray tags;
    /** The preview sound the patch is heard with (a SoundFont name); empty: none chosen. */
    juce::String soundName;
    /** The five patch keys and their values as read from the script. */
    std::map<juce::String, juce::String> scriptValues;
    /** One record per page section, in script order. */
    juce::OwnedArray<PatchPageModel> pages;

    /** The patch passes the current search text and tag filter. */
    std::atomic<bool> isCurrentlyAvailable{true};
    /** The patch's MIDI file is up to date. */
    std::atomic<bool> isDataGenerated{true};
    /** The patch's tile is on screen. */
    std::atomic<bool> isShowing{true};

    /** The last rendered MIDI of the patch, 96 ticks per quarter note. Written under
        `renderResultLock` while other threads may read it (getMidiFile). */
    juce::MidiFile midiFile;
    /** Written by the renderer, under `renderResultLock`. */
    int loopLengthInTicks = 0;
    /** Counts the MIDI files stored (setMidiFile, setRenderResult), under `renderResultLock`:
        tells whether a file handed over before is still the newest. */
    juce::uint64 renderSerial = 0;
    int ticksPerQuarterNote = 0;
    /** The chords of the last render, last chord first. */
    juce::Array<ChordChangeInfo> chordChangeInfos;
    /** Guards the render results above between the render thread and their readers; never
        taken by the audio thread. */
    mutable std::mutex renderResultLock;
    /** Files written when the patch's MIDI was dragged out of the window; deleted with the
        patch. */
    juce::Array<juce::File> dragFiles;
    /** The file of the latest successful drag export. */
    juce::File lastDragFile;

    PluginModel* pluginModel = nullptr;
    GeneratorModel* generatorModel = nullptr;

private:
    /** Sends `message` unless the owning generator model has its messages switched off. */
    void sendMessage(const juce::String& message);
    /** Cuts the page sections out of the script's lines into `pages`. */
    void cutPages(const juce::StringArray& lines);
    /** Runs (when needed) and loads page record `index` into the plug-in model's page of that
        number and returns that page; null beyond the model's pages. */
    PageModel* loadPageRecord(int index, std::optional<int> chordHash = std::nullopt);
    /** Loads a script without page sections into page 0. */
    void loadPageFromScriptItself(GeneratorHost& host);
    /** The plug-in instance through the generator model; null without one. */
    GeneratorHost* getHost() const;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(PatchModel)
};
