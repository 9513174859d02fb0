#pragma once

#include "app/FileDialogs.h"
#include "app/MidiConverterServices.h"
#include "app/PreviewSynthServices.h"
#include "app/SettingsVariables.h"
#include "app/SubProjectServices.h"
#include "app/ThemedLookAndFeel.h"
#include "app/VersionManager.h"
#include "core/InputTransformer.h"
#include "core/ModelContext.h"
#include "core/PageModel.h"
#include "core/PatternModel.h"
#include "core/PatternRegistry.h"
#include "engine/ChannelNotePair.h"
#include "engine/FixedHashMap.h"
#include "engine/InputNote.h"
#include "engine/MidiMessageOwner.h"
#include "engine/TickBookkeeping.h"
#include "generator/GeneratorHost.h"
#include "generator/GeneratorServices.h"
#include "persistence/LoadSave.h"
#include "persistence/TagBrowserDataModel.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_events/juce_events.h>

#include <atomic>
#include <memory>
#include <thread>

/** The model of one plug-in instance and the composition root of everything that is not user
    interface: it builds and owns the pages, the registry of their patterns and the sub-models,
    keeps the current page number and the internal change number that tells the host that the
    project changed.

    It broadcasts short messages ("pageChange", "internalChangeNumberChange", ...) that are
    delivered asynchronously on the message thread, listens to instance-wide messages and runs
    the page engine's watchdog timer.

    Built and destroyed on the message thread. The registry is grown from any thread that builds
    pages and read by the page engine on its own thread without waiting.
*/
struct ChordChangeInfo;
class MidiFileRecorder;
class PreviewNoteSink;
class RandomSource;
class Sequencer;

class PluginModel : public ModelContext, public juce::ActionBroadcaster, public juce::ActionListener, public juce::Timer
{
public:
    //==============================================================================================
    // Limits and fixed values

    /** The pages the user edits and the page engine plays: numbers 0 to numberOfPages - 1. */
    static constexpr int numberOfPages = PageModel::numberOfPlayedPages;
    /** After construction no change is reported to the host until this many milliseconds have
        passed, so that loading a project does not mark it as modified. */
    static constexpr double hostNoticeQuietPeriodMs = 10500.0;
    /** The internal change number cycles through 0 to internalChangeNumberCycle - 1. */
    static constexpr int internalChangeNumberCycle = 998;
    /** What the first pattern of page 0 plays in a new instance. */
    static constexpr const char* firstPagePatternString = "0|-|1|-|2|-";

    //==============================================================================================
    // Construction and teardown

    /** Builds the whole model (pages, their patterns and the sub-models), first of all the
        preview synthesizer with `makePreviewSynth` (none without it). Message thread. */
    explicit PluginModel(const PreviewSynthServices::Factory& makePreviewSynth = {});
    /** Tears the model down: pages, patterns, then the sub-models. Message thread. */
    ~PluginModel() override;

    //==============================================================================================
    // Pattern registry: see ModelContext (getPatternModelForId, createNewPatternModelAndAddItToTheMap).

    /** The chord-change code of the instance-wide input transformer. Engine thread. */
    int getInstanceChordChangeValue() const noexcept override { return inputTransformer.getChordChangeValue(); }

    //==============================================================================================
    // Pages and page switching

    /** The page with that number (0 to 11), or null for any other number. Any thread. */
    PageModel* getPage(int pageNumber) const noexcept { return pages[pageNumber]; }

    /** The page shown and played. Any thread. */
    PageModel* getCurrentPage() const noexcept { return pages[currentPageNumber.load()]; }

    /** Switches the current page. A request for another page first notifies the host (even if
        the switch is then refused); with `force` false the current page is not switched again;
        while `pageChangeAllowed` is false nothing switches. A switch hard-stops the running
        sequencers and sends "pageChange". A number outside 0 to 11 is ignored. Any thread (the
        message is posted to the message thread). */
    void setCurrentPageNumber(int pageNumber, bool force);

    //==============================================================================================
    // Change notices to the host

    /** Advances the internal change number (cycling 0 to 997) and sends
        "internalChangeNumberChange"; nothing while the current page is quiet or during the quiet
        period after construction. Any thread. */
    void informHostAboutChanges() override;

    /** Sets the internal change number from the host side; sends "internalChangeNumberChange"
        when it changed. Any thread. */
    void setInternalChangeNumber(int number);

    //==============================================================================================
    // Instance messages

    /** Sent by the preset browser when a preset is double-clicked: show the page view. */
    static constexpr const char* tagBrowserDoubleclickMessage = "tagBrowserDoubleclick";
    /** Sent after the preset selected in the browser ("newPresetSelected") was loaded. */
    static constexpr const char* scrollSequencerPageToTopMessage = "scrollSequencerPageToTop";

    /** Receives the messages shared between instances ("updateSettingsInAllInstances": re-apply
        the theme, re-read the settings file, repaint the editor) and those of the preset browser
        ("newPresetSelected": load the selected preset into the current page;
        "tagBrowserDoubleclick": show the page view). Other texts are ignored. Message thread. */
    void actionListenerCallback(const juce::String& message) override;

    //==============================================================================================
    // Settings variables (read once by the constructor, only read afterwards)

    /** Fills the four variable maps from the product's variables text (with the built-in lines
        in the generator flavour). Called once, by the constructor. Message thread. */
    void loadVariables();

    /** The `intVariables` entry of `key`; 0 when there is none. Any thread after construction. */
    int getIntVariable(const juce::String& key) const;

    /** The `doubleVariables` entry of `key`; 0.0 when there is none. Any thread after
        construction. */
    double getDoubleVariable(const juce::String& key) const;

    /** The `colourVariables` entry of `key`; opaque black when there is none. Any thread after
        construction. */
    juce::Colour getColourVariable(const juce::String& key) const;

    /** Every variable's value text, plus the run-time keys other parts keep here
        ("lastMidiImportFolder", "lastMidiExportFolder", "lastMidiPatternImportFolder",
        "copyStringInputTransformer"; written on the message thread). */
    SettingsVariables::StringMap stringSettings{SettingsVariables::mapSlots};
    /** Variables typed "int ". */
    SettingsVariables::IntMap intVariables{SettingsVariables::mapSlots};
    /** Variables typed "double ". */
    SettingsVariables::DoubleMap doubleVariables{SettingsVariables::mapSlots};
    /** Variables typed "colour ". */
    SettingsVariables::ColourMap colourVariables{SettingsVariables::mapSlots};

    //==============================================================================================
    // Sub-models

    /** The factory-content installer over the product folder; this model listens to it. Built
        in the constructor, which also installs due content in every variant but "0". */
    std::unique_ptr<VersionManager> versionManager;

    /** The preset tag database over the presets folder, with `loadSave` as its tag generator.
        Built right after the factory-content installer; reads "fileData.xml" when built. */
    std::unique_ptr<TagBrowserDataModel> tagBrowserDataModel;

    //==============================================================================================
    // Window hooks: the main screen's screens, the opening of the plug-in window, the first-start
    // dialog and the MIDI converter view. Message thread only.

    /** The first-start picture in the data folder. */
    static constexpr const char* firstStartPictureFileName = "boardingInstructions.png";
    /** The example chord progression's name when "demoFileName" is missing or empty. */
    static constexpr const char* missingExampleFileName = "fileNotFound";

    /** Switches the main screen to screen 0 (page view), 1 (preset browser) or 2 (settings) and
        sends "mainScreenPageChange"; the first switch to the preset browser first scans the
        preset database in a progress window. Nothing happens for the screen already shown.
        Message thread. */
    void setMainScreenPage(int screen);

    /** Called by each new editor. Only the first call in the life of the model works: it installs
        due factory content in a progress window and, in variant "0", starts the preset database
        (read, scan or both). Message thread. */
    void theUiOpens();

    /** Called at every layout of the editor's full-size container: lets the generator scroll to
        its patch, shows the sub-project's instructions the first time and, once, the first-start
        dialog when the editor asked for it. Message thread. */
    void theUiOpensAndIsVisibleNow();

    /** Shows the first-start picture with "OK" and, when the example chord progression exists,
        "Start with example chords", which loads it into the generator. Nothing without the
        picture. Message thread. */
    void showFirstStartDialog();

    /** The example chord progression offered by the first-start dialog: product folder / "data" /
        "chord progressions" / the variable "demoFileName" (or "fileNotFound"). Message thread. */
    juce::File getExampleChordProgressionFile() const;

    /** Hands `pattern` to the MIDI converter and makes the editor's converter view visible.
        Nothing happens without an editor with a converter view, without a converter or without a
        pattern: the converter must not change a pattern out of the user's sight. Message thread. */
    void showMidiConverterComponent(PatternModel* pattern);

    /** Which screen the main screen shows: 0 page view, 1 preset browser, 2 settings. */
    int mainScreenPage = 0;
    /** Set by the first `theUiOpens`. */
    bool uiOpened = false;
    /** Set by the first `theUiOpensAndIsVisibleNow`. */
    bool uiVisible = false;
    /** Set by the editor on the product's first start; the first-start dialog clears it. */
    bool boardingInstructionsPending = false;
    // `editor` (declared with the file flows) is the open editor window; dialogs are centred on it.
    /** The open editor's look and feel, set by the editor while it exists. */
    ThemedLookAndFeel* lookAndFeel = nullptr;

    /** The sub-project (variant "1"). Seam: null until the sub-project framework exists. */
    std::unique_ptr<SubProjectServices> subProject;
    /** What the generator model sees of this model; built before it (variant "2", else null). */
    std::unique_ptr<GeneratorHost> generatorHost;
    /** The generator model (variant "2", else null): a `GeneratorModel`, reached with
        `GeneratorModel::of`. */
    std::unique_ptr<GeneratorServices> generatorModel;
    /** The MIDI converter model (every flavour). Seam: null until the converter exists. */
    std::unique_ptr<MidiConverterServices> midiConverterModel;

    //==============================================================================================
    // Settings folder checks and flavour

    /** Written into the settings folder by the constructor to find out whether it is usable. */
    static constexpr const char* writeTestFileName = "testWrite";
    /** A file of this name in the settings folder switches developer mode on. */
    static constexpr const char* devModeFileName = "devMode.txt";
    /** Where a user whose settings folder is not writable finds help (a placeholder address). */
    static constexpr const char* supportWebAddress = "https://www.example.com/larkmoor/support";

    /** Developer mode: the settings folder held "devMode.txt" (a file) at construction. */
    bool devMode = false;
    /** The constructor could not write its test file into the settings folder. */
    bool settingsFolderNotWritable = false;
    /** What the views show when the settings folder is not writable; "" otherwise. */
    juce::String settingsErrorText;

    /** The object a product flavour adds to the model. */
    enum class FlavourObject
    {
        none,
        subProjectVrenn,
        subProjectZantiphon,
        generatorModel
    };

    /** Which flavour object the product of that name and variant builds: variant "1" the
        sub-project the name picks (none for other names), variant "2" the generator model,
        other variants none. Any thread. */
    static FlavourObject flavourObjectFor(const juce::String& productName, const juce::String& productVariant);

    //==============================================================================================
    // Page engine: block processing
    //
    // The engine runs on one thread at a time: the host's audio thread live, the generator's
    // worker thread offline (the "engine thread": the thread that last ran `processBlock`,
    // `calculateTickAdder` or `hostStopsPlaying`). The operations marked "any thread" may be called
    // from elsewhere while the engine runs: they are then handed to the engine thread, which
    // carries them out at its next block or tick, so its state is only ever touched by one thread
    // and the engine never waits. Before any engine thread exists they run at once.

    /** Pre-reserved sizes of the engine's working storage (see the members below). */
    static constexpr int maxHeldInputNotes = 128;
    /** (channel, note) pairs the engine tracks: channels 0 to 17 (what a pattern may carry) x 128
        notes. A note-on beyond that is left out rather than left without its note-off.
    */
    static constexpr int maxChannelNotePairs = 18 * 128;
    static constexpr int reservedSequencers = 512;
    static constexpr int reservedTickEvents = 4096;
    static constexpr int reservedOutputBytes = 16384;
    /** The watchdog looks every this many milliseconds ... */
    static constexpr int watchdogIntervalMs = 1000;
    /** ... and ends a free recording once no input came for longer than this. */
    static constexpr double freePhraseGapMs = 1500.0;
    /** Input note-ons this few ticks before a tick-clock reset start their sequencers again. */
    static constexpr int recentNoteOnTicks = 4;

    /** Processes one block: page switches by notes 0 to 11, input notes 12 to 127 start and feed
        sequencers (by the current page's trigger type), every sequencer runs once per tick, and
        their notes go to the output, the preview synth (live) and the recorder. Live, every sample
        position is visited and the host position (or, when the host is stopped, a sample clock)
        gives the ticks; offline (`offlineRender` set) one position per tick is visited and the
        input events since the previous tick are taken at that tick.

        `patchPluginModel` is the plug-in model of the patch being rendered offline (the generator
        passes its patch's model; null live): it selects its current page again at tick 0. The
        chord-change list is accepted for the generator's call and not read.

        Returns the output (valid until the next call) and empties `input`. When `abortRender` is
        found set at a tick, the render is abandoned: the playback ends quietly (no note-offs, the
        partial recording is dropped), `input` is left as it was and the returned buffer is a copy
        of it. Engine thread; real-time safe once running (no allocation, no lock, no file access),
        except where a sequencer is created or a playback or free recording starts or ends.
    */
    const juce::MidiBuffer& processBlock(int numSamples, juce::MidiBuffer& input, juce::AudioBuffer<float>* audio,
                                         PluginModel* patchPluginModel = nullptr,
                                         const juce::Array<ChordChangeInfo>* chordChanges = nullptr);

    /** Takes the timing from `hostPosition` (tempo, or 120 without one; the generator's tempo
        when there is one) and, with `followHost` while the host plays live, fixes the start
        position, detects a jump back of more than half a beat (which restarts the tick clock) and
        keeps the sample clock in step with the host. Engine thread (the audio processor calls it
        before every block after filling `hostPosition`).
    */
    void calculateTickAdder(bool followHost);

    /** Ends a playback: the input notes leave their sequencers, trigger-type-2 sequencers are
        asked to stop, the recording is finalized and the engine is ready for the next playback or
        free phrase. Engine thread (also called by the generator after an offline render).
    */
    void hostStopsPlaying();

    /** The watchdog: ends a free recording (notes played while the host is stopped) once nothing
        is held and no input came for more than 1500 ms. Message thread (the timer runs for the
        model's whole life and only acts while a free recording is open).
    */
    void timerCallback() override;

    /** Records a newly held input note (the sequencer argument is not used); a first note after a
        pause while the host is stopped starts a free recording. Engine thread.
    */
    void addInputNoteIfNeeded(int note, Sequencer* sequencer, juce::uint8 velocity);

    /** Takes ownership of a new sequencer and sets the recorder's start correction. Engine
        thread.
    */
    void addSequencer(Sequencer* sequencer);

    /** Forgets the sounding (channel, note), if it is listed. Engine thread. */
    void removeNoteFromPlayingNotes(int channel, int note);

    /** Stops every running sequencer at its next tick and lets the held input notes start new
        ones on the (new) current page. Any thread.
    */
    void hardStopAllSequencersAndReuseInputNotesToStartNewSequencers();

    /** Takes the held input notes away from the running sequencers (which then end at their next
        tick unless they hold other notes); with `clearHeldNotes` the notes are also forgotten,
        otherwise they start new sequencers at the next tick. Any thread.
    */
    void removeAllInputNotesFromRunningSequencers(bool clearHeldNotes) override;

    /** Lets running notes follow a change of pattern or page structure: the held input notes are
        dropped from the running sequencers and forgotten, every sequencer of trigger type 2 is
        asked to stop, and the engine looks for waiting notes at the next tick. Any thread.
    */
    void restartInputNotes() override;

    /** Puts the tick clock back to its start state (hard-stopping the sequencers when an input
        note came in the last 4 ticks) and asks trigger-type-2 sequencers to stop; the notes they
        held wait for a new sequencer. Any thread.
    */
    void resetTickClock() override;

    /** Makes every input chord transformer (the model's, each page's, each pattern's) forget its
        previous chord. Engine thread.
    */
    void cleanUpPreviousNotesInTransformers();

    //==============================================================================================
    // Instance-wide input chord transformer (built first of all members)

    /** Its text form is kept in the settings file. */
    InputTransformer inputTransformer;

    //==============================================================================================
    // Persistence service (built in step 9 of the construction, after the settings variables)

    /** What the persistence service sees of this model; built right before it. */
    std::unique_ptr<LoadSaveHost> loadSaveHost;
    /** Page and pattern XML, the host state, the settings file; its folder tree is static. */
    std::unique_ptr<LoadSave> loadSave;

    //==============================================================================================
    // Pages, current page and host notice state

    /** The clipboard page, built before the 12 pages, so its patterns hold ids 0 to 29. */
    std::unique_ptr<PageModel> clipboardPage;
    /** Pages 0 to 11; page n holds the pattern ids 30 * (n + 1) to 30 * (n + 1) + 29. */
    juce::OwnedArray<PageModel> pages;
    /** The page shown and played, 0 to 11. */
    std::atomic<int> currentPageNumber{0};
    /** While false, `setCurrentPageNumber` switches nothing (the pattern editor of a
        sub-project holds the page). */
    std::atomic<bool> pageChangeAllowed{true};
    /** Advanced on every user-visible change, 0 to 997; mirrored to the host. */
    std::atomic<int> internalChangeNumber{0};
    /** Milliseconds on `Clock::nowMs()` at construction; starts the host notice quiet period. */
    double constructionTime = 0.0;
    /** Becomes true, once and for good, with the first change notice after the quiet period. */
    std::atomic<bool> hostNoticesEnabled{false};
    /** Set first thing in teardown; sequencers destroyed while it is set skip their clean-up. */
    std::atomic<bool> shuttingDown{false};

    //==============================================================================================
    // Page engine state
    //
    // Written by the thread that runs the block processing (the audio thread live, the generator's
    // worker thread offline); the flags marked "any thread" are also set from other threads.

    /** Slots of the engine's hash maps. */
    static constexpr int engineMapSlots = 101;
    /** Tick resolution of all MIDI work. */
    static constexpr int defaultTicksPerQuarter = 96;
    /** Timing without host information. */
    static constexpr double defaultSampleRate = 44100.0;
    static constexpr double defaultTempo = 120.0;
    /** The last input note counts as long past at construction (milliseconds before it). */
    static constexpr double initialInputAgeMs = 2000.0;

    /** Running sequencers, in creation order; owned. */
    juce::OwnedArray<Sequencer> sequencers;
    /** Input notes held down, keyed by note number (input channel ignored). */
    FixedHashMap<int, InputNote> heldInputNotes{maxHeldInputNotes, engineMapSlots};
    /** True when some held note has no sequencer. Any thread. */
    std::atomic<bool> inputNotesWaiting{false};
    /** Notes sounding at the output: the note-on that started each (channel, note) and its owner. */
    FixedHashMap<ChannelNotePair, MidiMessageOwner, ChannelNotePair::Hash> playingNotes{maxChannelNotePairs,
                                                                                        engineMapSlots};
    /** Note-ons held back by one tick, with their velocity. */
    FixedHashMap<ChannelNotePair, int, ChannelNotePair::Hash> deferredNoteOns{maxChannelNotePairs, engineMapSlots};
    /** The host's transport for the current block; every field zero until the host fills it. */
    juce::AudioPlayHead::CurrentPositionInfo hostPosition;
    /** Ticks per quarter note. */
    int ticksPerQuarter = defaultTicksPerQuarter;
    /** Samples per second. */
    double sampleRate = defaultSampleRate;
    /** Beats per minute in use. */
    double tempo = defaultTempo;
    /** sampleRate x 60 / tempo / ticksPerQuarter. */
    double samplesPerTick = defaultSampleRate * 60.0 / defaultTempo / defaultTicksPerQuarter;
    /** tempo / (60 x sampleRate). */
    double quartersPerSample = defaultTempo / (60.0 * defaultSampleRate);
    /** Number of the current tick; -1 = no tick yet. */
    juce::int64 tickCounter = -1;
    /** Host position in quarters that counts as tick 0; negative = not fixed yet. */
    double startPosition = -1.0;
    /** Samples processed before the current block since the last tick-clock reset. */
    juce::uint64 blockStartSample = 0;
    /** Sample position (same origin) of the next tick of the free-running sample clock. */
    double nextTickSample = 0.0;
    /** Ticks since the last input note-on; -1 = none since the last reset. */
    juce::int64 ticksSinceNoteOn = -1;
    /** Host jumps back (loops) in the current playback. */
    int jumpBackCount = 0;
    /** The current playback started at a position that is not a whole beat. */
    bool startedOffBeat = false;
    /** A playback (host playing, or an offline render) is under way. */
    bool playbackStarted = false;
    /** Time of the last input note event, milliseconds on `Clock::nowMs()`. */
    double lastInputTime = 0.0;
    /** Set by the generator for the duration of an offline render. Any thread. */
    std::atomic<bool> offlineRender{false};
    /** Set by another thread to abandon a running offline render; cleared when a block starts. */
    std::atomic<bool> abortRender{false};
    /** Where new sequencers take their random numbers from; null lets each seed a generator of
        its own. Set it (tests, repeatable renders) while no sequencer runs; not owned.
    */
    RandomSource* engineRandomSource = nullptr;

    //==============================================================================================
    // Page and pattern file and clipboard flows (in-memory clipboard slots, file dialogs)

    /** Largest ".odx" file (in bytes) that the page load imports. */
    static constexpr juce::int64 maxOdxFileBytes = 8 * 1024 * 1024;
    /** The reason shown for a larger one. */
    static constexpr const char* fileTooLargeMessage = "The file is too large.";

    /** Copies `page` as page XML text, preset name included, with `pageIndex` as its index (-1:
        the current page number) into `pageBackupClipboard` when `toBackupSlot` is set, otherwise
        into `pageClipboard`, which then sends "pastePageIsPossibleNow". Message thread. */
    void copyPage(PageModel* page, int pageIndex, bool toBackupSlot);

    /** Loads the slot's page text into `page` with all page settings and channels and notifies
        the host; an empty slot or text that does not parse does nothing. Message thread. */
    void pasteToPage(PageModel* page, bool fromBackupSlot);

    /** Opens "Choose a file to open..." on the presets folder for "*.pge; *.odx"; a chosen page
        file is loaded (loadPageFromFilename), a container file ("odx" at the end in any case) is
        imported with alerts (DatastringImportFlow::handleOdxString). The index is not used. Returns at once;
        the rest runs when the dialog closes. Message thread. */
    void loadPage(PageModel* page, int unusedIndex);

    /** Loads the page file at `fullPath` into `page` without its page-wide settings, notifies the
        host, and shows "Attention" with the reason when the file was refused. A missing or
        unparsable file does nothing. Returns true when the page was loaded. Message thread. */
    bool loadPageFromFilename(PageModel* page, const juce::String& fullPath);

    /** Takes `page` as page XML now (no preset name; `pageIndex` -1: the current page number) and
        opens "Save as..." at the last presets folder. The chosen name gets ".pge" unless it ends
        in it (any case) and only legal file-name characters; a location that is not a local file
        is a cancel. After a successful write the folder is remembered (a folder below the presets
        folder, else the presets folder), the current page announces "thePresetListHasChanged" and
        `page` takes the file's preset name; a failed write shows "Error" and changes nothing.
        Message thread. */
    void savePage(PageModel* page, int pageIndex);

    /** Copies `pattern` as pattern XML text into `patternClipboard` and sends
        "pastePatternIsPossibleNow". Message thread. */
    void copyPattern(PatternModel* pattern);

    /** Loads the length and steps of `patternClipboard` into `pattern` (with its channel); an
        empty slot or text that does not parse does nothing. Message thread. */
    void pasteToPattern(PatternModel* pattern);

    /** Takes `pattern` as pattern XML now and opens "Save as..." on the patterns folder; the text
        is written to exactly the chosen local file; a failed write shows "Error". Message
        thread. */
    void savePattern(PatternModel* pattern);

    /** Opens "Choose a file to open..." on the patterns folder for "*.ptn" and loads the chosen
        file's length and steps into `pattern`; a refused file shows "Attention" with the reason, a
        missing or unparsable one does nothing. Message thread. */
    void loadPattern(PatternModel* pattern);

    /** Page XML document text of the user's page copy; empty at first. */
    juce::String pageClipboard;
    /** Page XML document text of a second page slot (a backup of the current page). */
    juce::String pageBackupClipboard;
    /** Pattern XML document text of the user's pattern copy. */
    juce::String patternClipboard;
    /** The file dialog that is open; replacing it closes the previous one. */
    std::unique_ptr<FileDialogs::OpenDialog> activeFileChooser;
    /** The open editor window, set by the editor while it exists; questions appear inside it. */
    juce::Component* editor = nullptr;

    //==============================================================================================
    // Page engine: recorder, preview and block-processing state

    /** Records the generated notes as a MIDI file; built after the tag database and before the
        pages, deleted after the patterns.
    */
    std::unique_ptr<MidiFileRecorder> midiFileRecorder;
    /** Where live notes are sounded: the preview synthesizer, or a test's sink. Null: not
        sounded. Not owned; set it while no block runs.
    */
    PreviewNoteSink* previewNoteSink = nullptr;
    /** The preview synthesizer, built first of the sub-models by the constructor's factory (null
        without one) and deleted last; the page engine sounds through it (`previewNoteSink`) and
        the page-engine state records its sound (`LoadSave::previewSound`). */
    std::unique_ptr<PreviewSynthServices> previewSynth;
    /** The generator's tempo in beats per minute while a generator model exists (variant "2");
        0 lets the host's tempo rule. The generator model keeps it up to date.
    */
    std::atomic<double> generatorTempo{0.0};

private:
    /** Writes the test file into the settings folder; on failure sets
        `settingsFolderNotWritable` and `settingsErrorText`. */
    void testSettingsFolder();

    /** Re-reads what another instance (or this one) saved in the settings file. */
    void reloadSharedSettings();

    /** The rest of the page load and save flows, run when their dialog closes. */
    void loadChosenPageFile(PageModel* page, const juce::URL& chosen);
    void saveChosenPageFile(PageModel* page, const juce::String& text, const juce::URL& chosen);
    /** Brings the preset tag database up to date after a page save (builds of variant "0"). */
    void rescanPresetDatabaseAfterSave();

    // Page engine (engine/PluginModelBlockProcessing.cpp, engine/PluginModelEngineControl.cpp)
    enum EngineRequest
    {
        requestDetachInputNotes = 1 << 0,
        requestDetachAndClearInputNotes = 1 << 1,
        requestRestartInputNotes = 1 << 2,
        requestHardStop = 1 << 3,
        requestResetTickClock = 1 << 4,
        requestWatchdog = 1 << 5
    };

    template <typename Work> void runOnEngineThread(int request, Work&& work);
    void takeEngineThread();
    void applyPendingEngineRequests();

    void updateTiming();
    void fixStartPosition(double hostQuarters);
    void startPlayback(bool offline);
    void endPlaybackQuietly();
    void clearEngineStateQuietly();
    bool processTick(int position, PluginModel* patchPluginModel);
    void startFreeRunningSequencerIfNeeded(PageModel* page);
    void startSequencersForWaitingNotes(PageModel* page);
    void removeFinishedSequencers();
    void forgetSequencer(Sequencer* sequencer);
    void sendTickOutput(int position);
    void addToOutput(const juce::uint8* bytes, int size, int position);
    void sendToPreview(const juce::MidiMessage& message, int position);
    void inputNoteOff(int note);
    void updateInputNotesWaiting();

    void removeAllInputNotesNow(bool clearHeldNotes);
    void hardStopNow();
    void restartInputNotesNow();
    void resetTickClockNow();
    void watchdogNow();

    /** The thread that runs the engine; none until a block ran. */
    std::atomic<std::thread::id> engineThread{};
    /** Held while a thread other than the engine thread changes engine state before any engine
        thread exists.
    */
    std::atomic_flag directEditBusy = ATOMIC_FLAG_INIT;
    /** `EngineRequest` bits waiting for the engine thread. */
    std::atomic<int> pendingEngineRequests{0};
    /** A free recording is open and the watchdog should end it. */
    std::atomic<bool> watchdogArmed{false};

    /** The sequencers' events of the tick being processed. */
    juce::Array<MidiMessageOwner> tickEvents;
    TickBookkeeping tickBookkeeping{maxChannelNotePairs};
    juce::MidiBuffer outputBuffer;
    /** The latest sample position in `outputBuffer`. */
    int latestOutputPosition = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(PluginModel)
};
