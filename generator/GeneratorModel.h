#pragma once

#include "core/ScaleModel.h"
#include "generator/ChordProgressionModel.h"
#include "generator/GeneratorHost.h"
#include "generator/GeneratorPlayerSeam.h"
#include "generator/GeneratorServices.h"
#include "generator/GeneratorTaskInvisible.h"
#include "generator/GeneratorTaskTimer.h"
#include "generator/PageScriptScratchPage.h"
#include "generator/PatchModel.h"
#include "generator/PreviewSynthSeam.h"
#include "generator/RenderSettings.h"

#include <juce_events/juce_events.h>

#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <vector>

class PluginModel;

/** The model behind the generator screen of variant "2": the user's chord progression, the patch
    library, the host-synced player, the settings every patch is rendered with (tempo, swing,
    swing grid, octave shift, scale, chord hash), the screen's page, the active patch, the search
    text and the selected tags.

    The plug-in model builds exactly one in variant "2" and owns it. It broadcasts "gm..." messages
    while `messagesEnabled` is on; the generator views listen. It listens to its chord progression
    model. Every operation runs on the message thread unless stated otherwise.
*/
class GeneratorModel : public GeneratorServices, public juce::ActionBroadcaster, public juce::ActionListener
{
public:
    //==============================================================================================
    // Limits and fixed values

    /** Screen pages: choose a chord progression, review it, the patch list. */
    static constexpr int pageChoose = 0;
    static constexpr int pageReview = 1;
    static constexpr int pagePatches = 2;
    static constexpr int numberOfPages = 3;

    /** Tempo in beats per minute; a restored tempo outside minBpm to maxBpm gives defaultBpm. */
    static constexpr double defaultBpm = 120.0;
    static constexpr double minBpm = 20.0;
    static constexpr double maxBpm = 999.0;
    /** Swing amount 0 to 1. */
    static constexpr double defaultSwing = 0.5;
    /** Swing grid: sixteenth or eighth notes. */
    static constexpr int defaultSwingType = 16;
    static constexpr int eighthSwingType = 8;
    /** Octave shift in octaves, -maxOctaveShift to maxOctaveShift. */
    static constexpr int maxOctaveShift = 10;
    /** Output level of the preview synthesizer, 0 to 1. */
    static constexpr float defaultOutputGain = 1.0f;

    /** The state element, its settings child and their attributes. */
    /** Longest search text kept, in characters (far beyond any patch name). */
    static constexpr int maxSearchStringLength = 1000;
    /** Most the general settings of the state take, in bytes: a few numbers and the scale,
        the search text (maxSearchStringLength), the selected tags and the active patch's name,
        all far shorter. */
    static constexpr size_t maxStateSettingsBytes = 1024 * 1024;
    /** Most the text of the generator's state (getXmlFromModel) can hold, in bytes: the general
        settings and the two progression texts at the event limit (MidiDataModel::maxTextBytes,
        3.2 MB in all); a state is about 0.5 KB with no progression. A larger state chunk cannot
        be one of this flavour and is refused before it is parsed. */
    static const size_t maxStateBytes;
    static constexpr const char* xmlTag = "Generator";
    static constexpr const char* xmlGeneralTag = "general";

    // Messages.
    static constexpr const char* pageIndexMessage = "gmPageIndex";
    static constexpr const char* swingChangeMessage = "gmSwingChange";
    static constexpr const char* swingTypeChangeMessage = "gmSwingTypeChange";
    static constexpr const char* octShiftChangeMessage = "gmOctShiftChange";
    static constexpr const char* hashChangeMessage = "gmHashCodeForChordsAndScaleChange";
    static constexpr const char* searchStringMessage = "gmSetSearchString";
    static constexpr const char* scrollToCurrentPatchMessage = "gmScrollToCurrentPatchIfPossible";
    static constexpr const char* setModelFromXmlMessage = "gmSetModelFromXml";
    static constexpr const char* activePatchChangedMessage = "gmActivePatchModelChanged";
    static constexpr const char* setMidiFileForDawPlayMessage = "gmSetMidiFileForDawPlay";

    /** The settings variable with the rules that give patches their preview sounds. */
    static constexpr const char* automaticSoundsVariable = "automaticSoundsFromNames";

    // Patch library and tags.
    static constexpr const char* filterPatchesMessage = "gmFilterPatches";
    static constexpr const char* selectTagMessage = "gmSelectTag";
    static constexpr const char* clearSelectedTagsMessage = "gmClearSelectedTags";
    /** Developer setting: a folder of page files (relative to the maker's folder) that replaces
        the script. */
    static constexpr const char* pageFileFolderVariable = "loadPatchesInOdxDirectory";
    /** Developer setting: 1 ignores the script's tags-for-name table, adds the tags found in the
        pages and writes the table file. */
    static constexpr const char* generateTagsVariable = "generateTagsAndWriteThemToFile";
    static constexpr const char* automaticTagsVariable = "automaticTagsFromNames";
    static constexpr const char* tagClustersVariable = "tagClusters";
    /** The cluster of every tag that no configured cluster lists. */
    static constexpr const char* generalClusterName = "General";
    /** The tags-for-name table file in the data folder. */
    static constexpr const char* tagsForNameFileName = "tagsForName.txt";
    /** The developer's test patch, kept only in developer mode. */
    static constexpr const char* testPatchName = "aaaa_test";
    /** Largest number of patches one script section may spawn; a larger count is cut to this. */
    static constexpr int maxSpawnCount = 1000;
    /** Largest "NumberOfBeats" of a library patch; a larger value is cut to this. */
    static constexpr int maxNumberOfBeats = 1024;
    /** Number of colours of the tag palette. */
    static constexpr int tagPaletteSize = 10;

    //==============================================================================================
    // Construction

    /** Builds the model for its owning plug-in model, which it reaches through `host`: defaults,
        the chord progression model, the patch library and its tags, the patches' sound names; the
        page engine then takes its tempo from this model. Message thread. */
    GeneratorModel(PluginModel* owner, GeneratorHost& host);
    /** Releases the patches, the tables and the player. No render may run any more. Message
        thread. */
    ~GeneratorModel() override;

    /** The generator model of `owner` (variant "2"), or null when it has none. Defined with the
        plug-in model (app/), so only code above the generator can call it. Any thread. */
    static GeneratorModel* of(const PluginModel& owner);

    //==============================================================================================
    // Collaborators from other layers

    /** Gives the model its host-synced player (owned from now on); null plays nothing. Message
        thread, while no render runs. */
    void setDawSyncedMidiFilePlayer(std::unique_ptr<GeneratorPlayerSeam> player);

    /** Points the model at the preview synthesizer (not owned; null: none). The gain restored
        without a synthesizer is kept and written back with the state. Message thread. */
    void setPreviewSynth(PreviewSynthSeam* synth);

    //==============================================================================================
    // State

    /** A new "Generator" element: "general" with the settings, then "chordProgression".
        Message thread. */
    std::unique_ptr<juce::XmlElement> getXmlFromModel() const;

    /** The state's "general" element: the settings, the screen page, the search text, the
        selected tags, the active patch and the output level. The screen page is the one a
        restored state goes to while it waits for the chord progression's acceptance (page 2), so
        that a save right after a restore stores what was restored. Message thread. */
    std::unique_ptr<juce::XmlElement> getGeneralXml() const;

    /** Counts up with every change of what the state's "general" element holds: every change
        the model announces (each of them goes through its messages, also while they are
        switched off), the scale and the output level. Any thread may read it. */
    std::atomic<unsigned> stateGeneration{0};

    /** Restores the state from a "Generator" element (any case); other elements and null change
        nothing and send nothing. Values out of range are brought into range. Renders the patch
        that was active, then goes to the stored page (page 2 through the chord progression
        model's acceptance) and sends "gmSetModelFromXml". Message thread. */
    void setModelFromXml(const juce::XmlElement* element);

    //==============================================================================================
    // Settings and page

    /** Switches the generator screen's page (0 to 2; other values are ignored): stops host-synced
        playback, then plays the chord progression (page 1) or the active patch (page 2); sends
        "gmPageIndex". The current page changes nothing. */
    void setCurrentPageIndex(int index);

    /** Render settings. Each does nothing when the value is unchanged; otherwise stores it, marks
        every patch as not rendered and hides all but the active one, and sends its message;
        swing, swing type and octave shift first stop host-synced playback. Swing is brought into
        0 to 1 and the octave shift into -10 to 10; a swing that is no number and a swing type
        other than 8 or 16 are ignored. */
    void setSwing(double newSwing);
    void setSwingType(int newSwingType);
    void setOctaveShift(int newOctaveShift);
    void setHashCodeForChordsAndScale(int newHash);

    /** Stores the search text (its first maxSearchStringLength characters), filters the
        patches and sends "gmSetSearchString"; nothing when unchanged. */
    void setSearchString(const juce::String& text);

    /** Ends host-synced playback (an empty file for the player). */
    void cleanUpPlayback();

    /** Sends "gmScrollToCurrentPatchIfPossible". */
    void signalThatUiOpens() override;

    /** Loads a ".cps" text into the chord progression model. */
    void loadChordProgressionFromDataString(const juce::String& text, bool accept) override;

    /** Reacts to the chord progression model: a new progression shows the review page, an
        accepted one invalidates and filters the patches and shows the patch list. */
    void actionListenerCallback(const juce::String& message) override;

    //==============================================================================================
    // Playback and the active patch

    /** Makes `patch` the active patch, plays its MIDI and sends "gmActivePatchModelChanged";
        nothing for null. Its render is asked for when it has no current one, also when it is the
        active patch already (which sends nothing). Message thread. */
    void setActivePatchModel(PatchModel* patch);

    /** Gives the preview synthesizer `soundName` (loading it in SoundFont mode), hands the file to
        the host-synced player with the loop length (0 or less: the player takes the file's whole
        bars) and sends "gmSetMidiFileForDawPlay". Message thread: the synthesizer's sound is
        switched there. */
    void setMidiFileForDawPlay(const juce::MidiFile& file, int loopLength, const juce::String& soundName);

    /** The loop of a patch: the latest end of the transformed progression's tracks, in ticks
        (0 without events). */
    int getChordProgressionLoopLength() const;

    /** Gives each patch the sound of the first rule of "automaticSoundsFromNames" whose words all
        occur in its name (ignoring case); patches without a matching rule keep theirs. */
    void setSoundNamesFromPatchNames();

    /** The preview output level: the synthesizer's, or the stored one without a synthesizer. */
    float getOutputGainValue() const;
    /** Sets the preview output level (brought into 0 to 1; a value that is no number is
        ignored): the synthesizer's level at once and the level stored with the state. Sends no
        message. Message thread. */
    void setOutputGainValue(float gain);

    //==============================================================================================
    // Library, filter and rendering (filled by the library reader, the tag filter and the
    // renderer)

    /** Builds the patch library: from the developer's page-file folder when developer mode is on
        and "loadPatchesInOdxDirectory" names a relative folder (without "..") holding "*.pge"
        files, else from the host's embedded generator script (empty without it). Replaces any library
        read before. Message thread, before any render. */
    void loadFullListOfPatches();
    /** Builds the library from the generator script `scriptText`, replacing any library, pattern
        collections and tags-for-name table read before; the library ends sorted by name.
        Message thread, while no render runs. */
    void loadPatchesFromScript(const juce::String& scriptText);
    /** Builds the library from the "*.pge" files in `folder` and its sub-folders, one patch per
        file, in the order found. False (library untouched) when the folder holds none. Message
        thread, while no render runs. */
    bool loadPatchesFromPageFileFolder(const juce::File& folder);

    /** Completes the tags: tags from the name rules, each tag's colours and cluster, the sorted
        list of all tags; writes the tags-for-name file when "generateTagsAndWriteThemToFile" is 1.
        Message thread, once after the library was read. */
    void prepareTags();
    /** Writes "tagsForName.txt" in the data folder: every patch's name and tags (sorted ignoring
        case) in the form the generator script reads back. True when written. Message thread. */
    bool writeTagsForNameFile() const;
    /** The text of the tags-for-name file: the block the generator script reads back at its
        top. Message thread. */
    juce::String getTagsForNameText() const;

    /** Marks the patches that pass the search text and selected tags as available, rebuilds
        `availableTags` and sends "gmFilterPatches". Message thread. */
    void filterPatches();
    /** Selects (true) or deselects (false) a tag; a deselection removes it ignoring case. Filters
        and sends "gmSelectTag" after a change; nothing otherwise. Message thread. */
    void selectTag(const juce::String& tag, bool select);
    /** Clears the tag selection, filters and sends "gmClearSelectedTags"; nothing without a
        selection. Message thread. */
    void clearSelectedTags();
    /** The first cluster (in table order) that lists `tag` as one of its tags (empty: none). */
    juce::String getTagClusterKeyForTag(const juce::String& tag) const;
    /** True when the cluster named `clusterName` (ignoring case) lists `tag` as one of its
        tags. */
    bool isTagPartOfCluster(const juce::String& tag, const juce::String& clusterName) const;
    /** True when the cluster text "a, b, c, " lists `tag` as a whole tag (exact, case-sensitive):
        "House" is not a member of a cluster that lists "Deep House". Any thread. */
    static bool clusterTextListsTag(const juce::String& clusterText, const juce::String& tag);
    /** A tag's background colour (aquamarine for an unknown tag) and text colour (white), as ARGB
        values. */
    juce::uint32 getTagColour(const juce::String& tag) const;
    juce::uint32 getTagTextColour(const juce::String& tag) const;
    /** The framework's named colours aquamarine and white, for tags without colours. */
    static constexpr juce::uint32 unknownTagColour = 0xff7fffd4;
    static constexpr juce::uint32 unknownTagTextColour = 0xffffffff;
    /** The patches that pass the filter, in library order; not owned. Message thread. */
    juce::Array<PatchModel*> getAvailablePatchModels() const;
    /** Asks for the patches that wait for their render (available, showing and not rendered, and
        the active patch without a current render, whether shown or not; every available patch
        with `regenerateAll`) to be rendered:
        - threaded, not invisible, with an export folder: a modal pass behind a progress window
          that renders every available patch and writes each into the folder (a background pass
          is stopped first);
        - threaded otherwise: a background pass on "GeneratorTaskInvisible", started once no
          request came for 240 ms; a request during a pass is served when the pass ends;
        - not threaded: a pass at once on this thread (a background pass is stopped first).
        Message thread. */
    void generatePatchesOutput(bool threaded, bool invisible, bool regenerateAll, const juce::String& exportFolder);
    /** The library name for a patch named `name`: the name itself the first time, then the name,
        a blank and its use count with at least three digits ("Groove 002"). Counts every use in
        `nameUseCounts`. Message thread (while the library is read). */
    juce::String generateUniqueNameForPatchModel(const juce::String& name);

    //==============================================================================================
    // Rendering and export

    /** Title of the export's progress window, after the product name. */
    static constexpr const char* progressTitleSuffix = ": Generating new content...";
    static constexpr const char* exportChooserTitle = "Select MIDI export directory...";
    static constexpr const char* lastExportFolderSetting = "lastMidiExportFolder";
    /** Exported file names are cut to this many characters before " (2)" and ".mid". */
    static constexpr int maxExportNameLength = 100;

    /** What one render pass did. */
    struct PassResult
    {
        int rendered = 0;
        /** Export: files written and files that could not be written. */
        bool exporting = false;
        bool exportFolderMissing = false;
        int written = 0;
        int failed = 0;
        juce::String exportFolder;
        /** The pass was stopped (abort or exit) before its end; nothing is activated. */
        bool aborted = false;
        PatchModel* firstRendered = nullptr;
        /** The settings generation the pass rendered with: once the settings have changed (a
            restore, an invalidation) the pass speaks of patches of another state. */
        juce::uint32 generation = 0;
    };

    /** A copy of everything a pass renders with, taken now. Message thread. */
    RenderSettings takeRenderSettings() const;

    /** One patch's render: its MIDI file with the loop length, time format and chord changes it
        was made with. */
    struct RenderedPatch
    {
        juce::MidiFile file;
        int loopLength = 0;
        int ticksPerQuarter = 0;
        juce::Array<ChordChangeInfo> chordChanges;
    };

    /** Renders one patch over `file` (its length and time format) and the chords of `sequence`
        through the page engine, with `settings` only (tempo, chord hash, scale, ...). Nothing when
        the file's time format is not in ticks, the progression is empty or the render was
        abandoned. The thread that holds `renderLock`. */
    std::optional<RenderedPatch> renderPatch(PatchModel* patch, juce::MidiFile file, juce::MidiMessageSequence sequence,
                                             const RenderSettings& settings);

    /** Stores `rendered` in the patch and marks it rendered, unless the generator's settings
        changed since `generation`: a render of replaced settings is never marked current. Any
        thread; the check and the store are one step against every invalidation. */
    bool storeRender(PatchModel& patch, const RenderedPatch& rendered, juce::uint32 generation);

    /** renderPatch, then storeRender with the settings' generation. Returns whether the result
        was stored. The thread that holds `renderLock`. */
    bool generateMidiDataForPatch(PatchModel* patch, juce::MidiFile file, juce::MidiMessageSequence sequence,
                                  const RenderSettings& settings);

    /** One render pass over the library in library order (see generatePatchesOutput), with
        `window` for progress and cancel (may be null). With `regenerateAll` it renders the patches
        that were available when `settings` was taken, else those that wait for their render (on
        screen or active). A patch keeps its render until the pass replaces it. With an export
        folder that names an existing folder it writes each patch's render of `settings` there
        (and only that: a patch that could not be rendered writes no file). Takes `renderLock`
        for its whole length. Any thread but the audio thread. */
    PassResult generatePatchesOutputTask(bool regenerateAll, ProgressTask* window, const juce::String& exportFolder,
                                         const RenderSettings& settings);

    /** Renders every available patch into `folder` behind a progress window, with the settings
        and patch list of this call. An empty folder asks the user for one first and returns at
        once: the export begins from the chooser's answer (the folder is remembered as
        "lastMidiExportFolder"); a chooser cancelled, closed or never opened exports nothing.
        Message thread. */
    void exportAllPatchesToDirectory(const juce::String& folder);

    /** Stops a running background pass (abort, wait for the worker); a pass cut short this way
        is asked for again, and what it stored is played when it is the active patch's. Message
        thread; returns once no background render runs. */
    void stopRendering();

    /** True once no render runs, none waits for its start and no pass that ended waits to be
        finished: what the patches hold and the player plays follow from the settings. Message
        thread. */
    bool isRenderingIdle() const
    {
        return !isGenerating.load() && !invisibleTask.isThreadRunning() && !taskTimer.isTimerRunning();
    }

    /** True while an export's pass runs behind its progress window: a host's state waits until
        it has ended. Any thread. */
    bool isExporting() const noexcept { return exporting.load(); }

    /** The debounce timer's work; returns whether the timer must keep running. Message thread. */
    bool serviceBackgroundRendering();

    /** The file name of an exported patch: a legal file name made from the patch name, at most
        `maxExportNameLength` characters, " (2)", " (3)" ... when `usedNames` (lower case) already
        holds it, and ".mid". Adds the result to `usedNames`. */
    static juce::String exportFileNameFor(const juce::String& patchName, std::set<juce::String>& usedNames);

    /** Stored by the worker when its pass ends; taken by the message thread. */
    void storeBackgroundResult(const PassResult& result);

    //==============================================================================================
    // Members

    /** Pattern collections of the generator script, by name. */
    std::map<juce::String, juce::StringArray> patternCollections;
    /** The user's chord progression. */
    ChordProgressionModel chordProgressionModel;
    /** The patch library in library order. */
    juce::OwnedArray<PatchModel> patchModels;
    /** Plays the active patch (or the chord progression) in time with the host; null: none. */
    std::unique_ptr<GeneratorPlayerSeam> dawSyncedMidiFilePlayer;
    /** The preview synthesizer; not owned; null: none. */
    PreviewSynthSeam* previewSynth = nullptr;
    /** The patch chosen in the patch list; not owned. */
    std::atomic<PatchModel*> activePatchModel{nullptr};
    /** While false neither this model, its chord progression model nor its patches send
        messages (only while a state is restored). */
    std::atomic<bool> messagesEnabled{true};
    /** Generator screen page, pageChoose to pagePatches. */
    int currentPageIndex = pageChoose;
    /** The page a restored state stored while the model waits for the chord progression's
        acceptance to switch to it (pagePatches), else noPendingPage; the next page switch ends
        the wait. Message thread. */
    int pendingRestoredPageIndex = noPendingPage;
    static constexpr int noPendingPage = -1;
    /** Counts the restores taken into this model. A chord progression message posted before the
        last one speaks of a state the restore replaced. (The menus and choosers that answer later
        check the instance's own count, `PluginModel::stateGeneration`.) Message thread. */
    juce::uint64 restoreCount = 0;
    /** Tempo used for rendering, minBpm to maxBpm. */
    double bpm = defaultBpm;
    /** Swing given to every page, 0 to 1. */
    double swing = defaultSwing;
    /** Swing grid given to every page, 16 or 8. */
    int swingType = defaultSwingType;
    /** Octave shift given to every page. */
    int octaveShift = 0;
    /** Root and scale given to every page. */
    ScaleModel scaleModel;
    /** Hash of the chord progression text with its scale; seeds the chord-dependent choices. */
    std::atomic<int> hashCodeForChordsAndScale{0};
    /** The owning plug-in model (what the generator uses of it goes through `host`). */
    PluginModel* pluginModel = nullptr;
    /** The plug-in instance as the generator sees it. */
    GeneratorHost& host;
    /** A render pass is running. */
    std::atomic<bool> isGenerating{false};
    /** The patch search text. */
    juce::String searchString;
    /** Every tag of the library. */
    juce::StringArray allTags;
    /** Tags of the patches that pass the filter. */
    juce::StringArray availableTags;
    /** Tags the user selected, in selection order. */
    juce::StringArray selectedTags;
    /** The selected tags grouped by cluster name. */
    std::map<juce::String, juce::StringArray> selectedTagsPerCluster;
    /** Cluster name to its tag list text; keys compared ignoring case, in order. */
    juce::StringPairArray tagClusters{true};
    /** Background and text colour of each tag, as ARGB values (`juce::Colour` takes them). */
    std::map<juce::String, juce::uint32> tagColours;
    std::map<juce::String, juce::uint32> tagTextColours;
    /** How often each patch name was used. */
    std::map<juce::String, int> nameUseCounts;
    /** Tags of each patch name from the generator script. */
    std::map<juce::String, juce::StringArray> tagsForName;
    /** What the library reader refused or cut (unsafe definitions, folders, counts), filled in
        developer mode only and also written to the log. */
    juce::StringArray libraryMessages;
    /** The one page that every patch's page scripts run on; built with the model. */
    std::unique_ptr<PageScriptScratchPage> pageScriptScratchPage;
    /** Advanced on the message thread by every change that makes rendered patches stale; a
        render of an older generation is not kept. */
    std::atomic<juce::uint32> settingsGeneration{0};
    /** Asks a running pass to stop after the current tick. Any thread. */
    std::atomic<bool> abortRequested{false};
    /** One render at a time through the page engine: every pass, and every render of the chord
        progression model, holds it. Never taken by the audio thread. */
    std::mutex renderLock;

private:
    /** Back to the defaults, without messages. */
    void resetToDefaults();
    /** Counts a change of the state and sends `message` while messages are on. */
    void sendMessage(const juce::String& message);
    /** Marks every patch as not rendered and hides all but the active one. */
    void invalidatePatches();
    /** Hands the tempo to the plug-in model's engine (an atomic; safe while a render runs). */
    void publishTempo();
    /** Adds `message` to `libraryMessages` and the log in developer mode. */
    void addLibraryMessage(const juce::String& message);
    /** Deletes the library and forgets the active patch and the names used. */
    void clearLibrary();
    /** Reads the "general" child of a state. Returns the stored page index. */
    int readGeneralSettings(const juce::XmlElement& general);

    /** The output level restored while no synthesizer is attached. */
    float outputGainWithoutSynth = defaultOutputGain;

    /** The patch has no current render and is the active patch or on screen (available and
        showing). */
    bool waitsForRender(const PatchModel& patch) const;
    /** True when some patch waits for its render. */
    bool anyPatchNeedsRendering() const;
    /** After a pass: an export reports what it could not write; the active patch's new render
        is played; the first rendered patch becomes active when none is (not in a restored
        state). Message thread. */
    void finishPass(const PassResult& result);
    /** On the patch list, hands the active patch's current render to the player unless it holds
        it already, and stops a render it holds that is no longer current; elsewhere nothing.
        Message thread. */
    void playActivePatchRender();
    /** A chord progression message arrives only after every one posted before the last restore:
        `restore` is the restore that posted it. Message thread. */
    void restoreMessagesHaveArrived(juce::uint64 restore);
    /** Writes a patch's pages' render settings (quietly) before it is rendered. */
    void applyRenderSettingsToPages(const RenderSettings& settings);
    /** The export's pass over `settings` behind its progress window (a background pass stops
        first); a host's state restored meanwhile waits until it has ended. */
    void exportPatches(bool regenerateAll, const juce::String& exportFolder, const RenderSettings& settings);
    /** The chooser's answer: an existing folder is remembered and exported into with `settings`,
        from a message of its own. */
    void exportToChosenFolder(const juce::String& chosen, const RenderSettings& settings);
    /** A pass should stop without activating: abort asked for, or (without a window) the thread
        asked to exit. */
    bool passShouldStop(const ProgressTask* window) const;

    // Background requests, message thread only.
    bool backgroundRequestPending = false;
    bool pendingRegenerateAll = false;
    juce::String pendingExportFolder;
    double lastRequestMs = 0.0;

    std::mutex backgroundResultLock;
    std::optional<PassResult> backgroundResult;

    /** The step from a finished render to its store, and every invalidation, take it: a render
        is stored only for the settings generation that is current while it is stored. Never
        taken by the audio thread. */
    std::mutex renderStoreLock;
    /** An export's pass runs (set by the message thread for its length). */
    std::atomic<bool> exporting{false};

    /** The last restore whose earlier chord progression messages have all arrived; messages
        delivered while it is behind `restoreCount` were posted before that restore. Message
        thread. */
    juce::uint64 restoreMessagesArrived = 0;
    /** The restore asked for the patch list through the chord progression's acceptance, which
        has not arrived yet. Message thread. */
    bool restoreAcceptancePending = false;
    /** A pass may make its first rendered patch the active one while none is: in a new instance
        and after the user accepted a chord progression, not in a restored state, whose active
        patch is the one it names or none. Message thread. */
    bool firstRenderedMayBecomeActive = true;

    /** The export's folder choosers whose answer may still come. One that has not answered is
        never closed by a new request. Message thread. */
    struct ExportChooser
    {
        std::unique_ptr<GeneratorHost::OpenChooser> chooser;
        bool answered = false;
    };
    std::vector<std::unique_ptr<ExportChooser>> exportChoosers;

    /** What the host-synced player was last given, so that a render is handed over once. */
    struct HeldByPlayer
    {
        const PatchModel* patch = nullptr; // null: silence or the chord progression
        juce::uint64 renderSerial = 0;
    };
    HeldByPlayer heldByPlayer;

    /** Declared last: stopped by the destructor before anything else goes. */
    GeneratorTaskInvisible invisibleTask{*this};
    GeneratorTaskTimer taskTimer{*this};

    JUCE_DECLARE_WEAK_REFERENCEABLE(GeneratorModel)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(GeneratorModel)
};
