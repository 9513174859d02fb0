#pragma once

#include "app/FileDialogs.h"
#include "app/MidiConverterServices.h"
#include "app/PreviewSynthServices.h"
#include "app/PublishedHostState.h"
#include "app/SettingsVariables.h"
#include "app/SubProjectServices.h"
#include "app/ThemedLookAndFeel.h"
#include "app/UserDialogs.h"
#include "app/VersionManager.h"
#include "core/InputTransformer.h"
#include "core/ModelContext.h"
#include "core/PageModel.h"
#include "core/PatternModel.h"
#include "core/PatternRegistry.h"
#include "core/StateGeneration.h"
#include "engine/ChannelNotePair.h"
#include "engine/FixedHashMap.h"
#include "engine/InputNote.h"
#include "engine/MidiMessageOwner.h"
#include "engine/PageEngine.h"
#include "generator/GeneratorHost.h"
#include "generator/GeneratorServices.h"
#include "persistence/LoadSave.h"
#include "persistence/TagBrowserDataModel.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_events/juce_events.h>

#include <array>
#include <atomic>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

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
class LateAnswer;
class MidiFileRecorder;
class PreviewNoteSink;
class RandomSource;
class Sequencer;

class PluginModel : public ModelContext,
                    public juce::ActionBroadcaster,
                    public juce::ActionListener,
                    public juce::Timer,
                    public EnginePages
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

    /** The registered pattern with that id, or null when there is none. Any thread, real-time
        safe (never waits, never allocates). */
    PatternModel* getPatternModelForId(int id) const noexcept override
    {
        return ModelContext::getPatternModelForId(id);
    }

    /** The chord-change code of the instance-wide input transformer. Engine thread. */
    int getInstanceChordChangeValue() const noexcept override { return inputTransformer.getChordChangeValue(); }
    unsigned getPagesContentGeneration() const noexcept override { return ModelContext::getPagesContentGeneration(); }

    //==============================================================================================
    // Pages and page switching

    /** The page with that number (0 to 11), or null for any other number. Any thread. */
    PageModel* getPage(int pageNumber) const noexcept override { return pages[pageNumber]; }

    /** The page shown and played. Any thread. */
    PageModel* getCurrentPage() const noexcept { return pages[currentPageNumber.load()]; }

    /** Switches the current page. A request for another page first notifies the host (even if
        the switch is then refused); with `force` false the current page is not switched again;
        while `pageChangeAllowed` is false nothing switches. A switch hard-stops the running
        sequencers and sends "pageChange"; a switch to a quiet page notifies and sends nothing.
        A number outside 0 to 11 is ignored. Any thread (the message is posted to the message
        thread). */
    void setCurrentPageNumber(int pageNumber, bool force);

    //==============================================================================================
    // Change notices to the host

    /** Advances the internal change number (cycling 0 to 997) and sends
        "internalChangeNumberChange"; nothing while the current page is quiet, during the quiet
        period after construction, or on the message thread while it restores a host's state and
        until the messages of that restore have been delivered (a restore is not a user's
        change). Any thread. */
    void informHostAboutChanges() override;

    /** Sets the internal change number from the host side; sends "internalChangeNumberChange"
        when it changed. Any thread. */
    void setInternalChangeNumber(int number);

    //==============================================================================================
    // Instance messages

    /** Sent when the current page changed (its sequencers were set up again). */
    static constexpr const char* pageChangeMessage = "pageChange";
    /** Sent after pages were replaced without messages of their own (a host restore, the page the
        pattern editor held put back): the views of the current page read all of it again. One
        message for the whole page: a page's patterns, loaded loudly, would post one per field and
        step. */
    static constexpr const char* repaintEverythingMessage = "repaintEverything";
    /** Sent when the main screen page (page view, preset browser, help) changed. */
    static constexpr const char* mainScreenPageChangeMessage = "mainScreenPageChange";
    /** Sent by the preset browser when a preset is double-clicked: show the page view. */
    static constexpr const char* tagBrowserDoubleclickMessage = "tagBrowserDoubleclick";
    /** Sent after the preset selected in the browser ("newPresetSelected") was loaded. */
    static constexpr const char* scrollSequencerPageToTopMessage = "scrollSequencerPageToTop";
    /** Sent after the factory content was installed while the window opened: the sounds folder
        may hold SoundFonts now where the preview synthesizer found none when it was built. */
    static constexpr const char* soundFontsInstalledMessage = "soundFontsInstalled";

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
        Built right after the factory-content installer; its first scan reads "fileData.xml". */
    std::unique_ptr<TagBrowserDataModel> tagBrowserDataModel;

    //==============================================================================================
    // Window hooks: the main screen's screens, the opening of the plug-in window, the first-start
    // dialog and the MIDI converter view. Message thread only.

    /** The generator's first-start picture in the data folder. */
    static constexpr const char* firstStartPictureFileName = "boardingInstructions.png";
    /** The page sequencer's first-start picture: its flavours share the product's data folder,
        so it has a name of its own beside the generator's. */
    static constexpr const char* pageSequencerFirstStartPictureFileName = "boardingInstructionsSequencer.png";

    /** The name of this flavour's first-start picture in the data folder: the generator's with a
        generator model, the page sequencer's in the flavours whose main screen shows pages, none
        (empty) where the converter is the main view. Any thread. */
    juce::String getFirstStartPictureFileName() const;
    /** The example chord progression's name when "demoFileName" is missing or empty. */
    static constexpr const char* missingExampleFileName = "fileNotFound";

    /** Switches the main screen to screen 0 (page view), 1 (preset browser) or 2 (settings) and
        sends "mainScreenPageChange"; the first switch to the preset browser first scans the
        preset database in a progress window, unless the window's opening scans it (the browser
        shows what that scan finds when it is done). Nothing happens for the screen already shown.
        Message thread. */
    void setMainScreenPage(int screen);

    /** Called by each new editor. Only the first call in the life of the model works: it installs
        due factory content (then sends "soundFontsInstalled") and, in variant "0", scans the
        preset database (its file read first): unseen behind the window when the file exists and
        no new content came, unless the scan finds more than `mostPresetsTaggedUnseen` presets to
        tag; otherwise, and then, behind a progress panel.
        The jobs run one after the other on threads of their own; this returns at once (without a
        display the jobs behind panels run here and now). Message thread. */
    void theUiOpens();

    /** The most presets the window's opening tags unseen (about half a second of reading and
        analysing); a scan with more to tag shows its progress panel. */
    static constexpr int mostPresetsTaggedUnseen = 1000;

    /** Called at every layout of the editor's full-size container: lets the generator scroll to
        its patch, shows the sub-project's instructions the first time and, once, the first-start
        dialog when the editor asked for it. Message thread. */
    void theUiOpensAndIsVisibleNow();

    /** Shows the first-start picture with "OK" and, when the example chord progression exists,
        "Start with example chords", which loads it into the generator when the user chooses it.
        Returns at once; the dialog stays open inside the editor. Waits for the jobs of
        `theUiOpens` (the picture is factory content). Nothing without the picture. Message
        thread. */
    void showFirstStartDialog();

    /** The first-start dialog while it is open inside the editor, else null. */
    juce::Component* getOpenFirstStartDialog() const { return firstStartDialog.get(); }
    /** True while a job of `theUiOpens` runs (behind its progress panel, or unseen). */
    bool isRunningWindowOpeningJob() const { return windowOpeningJobsRunning; }
    /** Closes what the model shows inside the editor (the editor is going), an import's save that
        asks there and a page's or a pattern's file dialog included. Message thread. */
    void closeDialogsInEditor();
    /** Closes, unanswered, the file dialog opened for `view` or a view inside it: the view ends.
        Message thread. */
    void closeDialogsOpenedIn(juce::Component& view);
    /** Tells the user inside the editor, with a notice that holds nothing up, why the current
        theme's picture is not shown, unless they were told before. Message thread. */
    void tellThemePictureNotice();
    /** The notice of `tellThemePictureNotice` while it is open inside the editor, else null. */
    juce::Component* getOpenThemePictureNotice() const { return themePictureNotice.get(); }
    /** Title of the notice of `tellFoldersListedInPart`. */
    static constexpr const char* foldersListedInPartTitle = "Folder listed in part";
    /** The text of that notice for `folders` (one or more). */
    static juce::String foldersListedInPartText(const juce::StringArray& folders);
    /** Tells the user inside the editor, with a notice that holds nothing up, which folders are
        listed in part because they hold more than a walk takes (FolderWalk::takeFoldersListedInPart;
        each folder once in the process, whichever instance shows it). Runs from the model's
        timer while an editor is open and no such notice is. Message thread. */
    void tellFoldersListedInPart();
    /** The notice of `tellFoldersListedInPart` while it is open inside the editor, else null. */
    juce::Component* getOpenFoldersListedInPartNotice() const { return foldersListedInPartNotice.get(); }
    /** Tells the user inside the editor, with a notice that holds nothing up, what the application
        around the plug-in (the Standalone) found as it started. Shown once what the window shows
        by itself as it opens is over (the jobs of `theUiOpens` behind their progress panels, the
        first-start dialog the editor asked for), so that it never lies under them; at once when
        none of that is due. A notice not shown yet is replaced by a later one; without an editor
        nothing is shown. Message thread. */
    void tellAfterTheWindowOpens(UserDialogs::Icon icon, const juce::String& title, const juce::String& message);
    /** The notice of `tellAfterTheWindowOpens` while it is open inside the editor, else null. */
    juce::Component* getOpenNoticeAfterOpening() const { return noticeAfterOpening.get(); }

    /** The example chord progression offered by the first-start dialog: product folder / "data" /
        "chord progressions" / the variable "demoFileName" (or "fileNotFound"). Message thread. */
    juce::File getExampleChordProgressionFile() const;
    /** Largest example file read: above the longest ".cps" text a progression can have (two
        texts of 100,000 events of at most 16 bytes each, ChordProgressionFiles::maxFileBytes);
        the shipped one takes a few hundred bytes. */
    static constexpr size_t maxExampleFileBytes = 4 * 1024 * 1024;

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

private:
    void startPresetDatabase(bool newContent);
    void runWindowOpeningJob(const juce::String& title, std::function<void(ProgressTask&)> job,
                             std::function<void()> then);
    void windowOpeningJobsFinished();
    /** The first-start dialog's answer: "Start with example chords" loads the example, unless a
        host restore replaced the state since the dialog opened (`stateAsOpened` false). */
    void closeFirstStartDialog(int result, const juce::File& exampleFile, bool stateAsOpened);
    /** Shows the notice of `tellAfterTheWindowOpens` that waits, once nothing of the window's
        opening is due or open any more. */
    void showNoticeAfterOpening();

    /** Starts the unseen job that makes the preset database's scans asked for, unless one of
        this model's runs: then it starts again when that one ends, since it may have listed the
        folder before the scan was asked for. A scan that runs elsewhere (the window opening's,
        one behind a progress window) makes them itself, and the job then ends at once. The
        browser shows what the scan found when it has ended ("tagDataChange"). Nothing once the
        application quits or the model goes. Message thread. */
    void startPresetScanJob();
    /** Called from the message loop once the job of `startPresetScanJob` has ended. */
    void presetScanJobEnded();

    std::unique_ptr<UserDialogs::RunningJob> windowOpeningJob;
    /** The job of `startPresetScanJob` while it runs; it is asked to stop when it goes. */
    std::unique_ptr<UserDialogs::RunningJob> presetScanJob;
    /** A scan was asked for while `presetScanJob` ran. */
    bool presetScanWanted = false;
    std::unique_ptr<juce::Component> firstStartDialog;
    std::unique_ptr<juce::Component> themePictureNotice;
    std::unique_ptr<juce::Component> foldersListedInPartNotice;
    std::unique_ptr<juce::Component> noticeAfterOpening;
    /** The notice of `tellAfterTheWindowOpens` until it is shown. */
    struct WaitingNotice
    {
        UserDialogs::Icon icon;
        juce::String title, message;
    };
    std::optional<WaitingNotice> noticeWaitingForOpening;
    bool windowOpeningJobsRunning = false;
    bool startingWindowOpeningJob = false;
    bool firstStartDialogWaiting = false;

public:
    // `editor` (declared with the file flows) is the open editor window; dialogs are centred on it.
    /** The open editor's look and feel, set by the editor while it exists. */
    ThemedLookAndFeel* lookAndFeel = nullptr;

    /** The sub-project (variant "1", else null): a `SubProject`, built by `subProjectFactory`. */
    std::unique_ptr<SubProjectServices> subProject;
    /** What the generator model sees of this model; built before it (variant "2", else null). */
    std::unique_ptr<GeneratorHost> generatorHost;
    /** The generator model (variant "2", else null): a `GeneratorModel`, reached with
        `GeneratorModel::of`. */
    std::unique_ptr<GeneratorServices> generatorModel;
    /** The MIDI converter model (every flavour): a `MidiConverterModel`, built by the constructor.
        Tests may put a fake in its place. */
    std::unique_ptr<MidiConverterServices> midiConverterModel;

    //==============================================================================================
    // Settings folder checks and flavour

    /** Written into the settings folder by the constructor to find out whether it is usable. */
    static constexpr const char* writeTestFileName = "testWrite";
    /** A file of this name in the settings folder switches developer mode on. */
    static constexpr const char* devModeFileName = "devMode.txt";
    /** The last line of the text shown when the settings folder is not writable. */
    static constexpr const char* supportLine = "Please contact the Ondrevox support.";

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

    /** Builds the sub-project `which` (`subProjectVrenn` or `subProjectZantiphon`) for `model`.
        The sub-projects live above this folder; the plug-in entry (or a test program) sets the
        factory before it builds a model. Without one a variant "1" model has no sub-project. */
    using SubProjectFactory = std::unique_ptr<SubProjectServices> (*)(PluginModel& model, FlavourObject which);
    /** Set once at start-up, before the first model is built; read by the constructor. Message
        thread. */
    static SubProjectFactory subProjectFactory;

    //==============================================================================================
    // The state the host keeps in its project
    //
    // Hosts save and restore on threads of their own as well as on the message thread, and may
    // do so while the message thread waits for them. Neither ever waits for the message thread:
    // a save reads only the state last published here (immutable, built by the message thread
    // from the models), a restore on another thread is handed over whole and taken into the
    // models by the message thread. The message thread builds the state only when something in
    // it changed, and then only the parts that changed: each page's element, the "general"
    // element, the generator's settings and its chord progression; the others are shared with
    // the state published before.

    /** True for an element that `restoreHostState` takes: the generator's element in the
        generator flavour, the page-engine state in the others (root tags in any letter case).
        Any thread. */
    bool acceptsHostState(const juce::XmlElement& state) const;

    /** Takes a state handed over (unless the models hold it already), builds the parts of the
        state that changed since they were last built, and publishes the result for saves on any
        thread. Returns what it published. The model's timer calls it at its next tick after any
        change of the state; a save on the message thread calls it too. While the generator's
        export runs it changes nothing and returns what is published: a state handed over is taken
        when the export has ended. Message thread (or the thread that builds the model, before any
        other uses it). */
    std::shared_ptr<const PublishedHostState> publishHostState();

    /** `publishHostState` for a host's save on the message thread: a sub-project's page that waits
        to be generated for a changed parameter is generated first. Message thread. */
    std::shared_ptr<const PublishedHostState> publishHostStateForHost();

    /** The state published last (or handed over last): what a save on any thread stores. Null
        only before the first publication. Any thread; never waits for the message thread. */
    std::shared_ptr<const PublishedHostState> getPublishedHostState() const;

    /** Restores a state that `acceptsHostState` and returns true; other elements change nothing
        (false). On the message thread the models take it at once and it is published; on any
        other thread it is published at once as the saved state and handed over whole: the
        models, the views and the engine take it at the timer's next tick (a later restore
        replaces one not yet taken). A state equal to the one the models hold when it is taken
        changes nothing (the pages are not reloaded, so held notes play on); it is compared with
        the state published from the models, and the state is built once for each restore that
        changes the models. A restore never advances the internal change number: the state's own
        number is the one it sets. Any thread; never waits for the message thread. */
    bool restoreHostState(std::unique_ptr<juce::XmlElement> state);

    /** True while a state restored on another thread waits for the message thread. Any thread. */
    bool hasPendingHostState() const;

    /** Counts the host restores taken into the models: a menu, chooser or question that answers
        later takes a ticket of it as it opens and acts only while that ticket is current (see
        LateAnswer). Advanced first thing when a restore is taken. */
    StateGeneration stateGeneration;

    /** A view that holds a copy of part of the instance's state while it is open, to put it back
        or hand it on as it closes: the pattern editor (the page as it was at opening), the MIDI
        converter (the pattern it writes into, and that pattern's text at opening), the chain
        editor (the chain it writes back on "OK"). A host restore replaces the state under it: the
        restore ends every such view first, without putting anything back and without a result,
        so that neither "Cancel" nor a close brings back what the restore replaced, and nothing
        the view holds lands on the restored state. */
    class StateCopyView
    {
    public:
        virtual ~StateCopyView() = default;
        /** Ends the view at once, without putting anything back or handing a result on. Message
            thread. */
        virtual void endForHostRestore() = 0;
    };
    /** Registers a view while it lives (not owned). Message thread. */
    void addStateCopyView(StateCopyView* view) { stateCopyViews.add(view); }
    /** Unregisters it. Message thread. */
    void removeStateCopyView(StateCopyView* view) { stateCopyViews.remove(view); }

    //==============================================================================================
    // The pattern editor's hold on the current page

    /** Holds the current page for the pattern editor: page switches are refused
        (`pageChangeAllowed`), a host's save gets the state as it is now
        (`LoadSave::takeStateSnapshot`), and the page is copied into the second page slot, to be
        put back when the hold ends. Message thread. */
    void holdCurrentPageForEditing();
    /** Ends the hold: with `putBack` the held page gets back what it held when the hold began,
        quietly, and then "repaintEverything" tells the views to show it again; the frozen state
        goes and pages switch again. A host restore ends the hold without putting anything back,
        so a later release puts back nothing. Message thread. */
    void releaseHeldPage(bool putBack);
    /** True from `holdCurrentPageForEditing` until the hold ends. Message thread. */
    bool isHoldingPageForEditing() const noexcept { return heldPage != nullptr; }

    //==============================================================================================
    // Page engine
    //
    // The page engine (engine/PageEngine.h) plays these pages; the operations and members below
    // hand over to it. It runs on one thread at a time: the host's audio thread live, a render
    // worker offline (the "engine thread"). The operations marked "any thread" are handed to the
    // engine thread when another thread runs the engine.

    /** Notices the engine thread leaves for the message thread (page switches by note, host
        notices from other threads) are posted within this many milliseconds, and the watchdog
        looks this often for a free recording to end. */
    static constexpr int noticeIntervalMs = 10;

    /** Processes one block (PageEngine::processBlock). `patchPluginModel` is the plug-in model of
        the patch being rendered offline (the generator passes its patch's model; null live): it
        selects its current page again at tick 0. The chord-change list is accepted for the
        generator's call and not read. Engine thread. */
    const juce::MidiBuffer& processBlock(int numSamples, juce::MidiBuffer& input, juce::AudioBuffer<float>* audio,
                                         PluginModel* patchPluginModel = nullptr,
                                         const juce::Array<ChordChangeInfo>* chordChanges = nullptr);

    /** PageEngine::calculateTickAdder. Engine thread (the audio processor calls it before every
        block after filling `hostPosition`). */
    void calculateTickAdder(bool followHost);

    /** PageEngine::hostStopsPlaying. Engine thread (also called by the generator after an
        offline render). */
    void hostStopsPlaying();

    /** Runs every `noticeIntervalMs`: posts the notices the engine thread left, lets the engine
        end a free recording that has gone quiet (nothing held, no input for more than 1500 ms),
        takes a state a host handed over and publishes the host state when something in it
        changed. Message thread. */
    void timerCallback() override;

    /** Records a newly held input note (the sequencer argument is not used). Engine thread. */
    void addInputNoteIfNeeded(int note, Sequencer* sequencer, juce::uint8 velocity);

    /** Takes a sequencer of the engine's pool into the running list. Engine thread. */
    void addSequencer(Sequencer* sequencer);

    /** Forgets the sounding (channel, note), if it is listed. Engine thread. */
    void removeNoteFromPlayingNotes(int channel, int note);

    /** PageEngine::hardStopAllSequencersAndReuseInputNotesToStartNewSequencers. Any thread. */
    void hardStopAllSequencersAndReuseInputNotesToStartNewSequencers();

    /** PageEngine::removeAllInputNotesFromRunningSequencers. Any thread. */
    void removeAllInputNotesFromRunningSequencers(bool clearHeldNotes) override;

    /** PageEngine::restartInputNotes. Any thread. */
    void restartInputNotes() override;

    /** PageEngine::restartInputNotesOfPage: a change of that page lets the notes that play it
        follow. Any thread. */
    void restartInputNotesOfPage(int pageNumber) override;

    /** PageEngine::resetTickClock. Any thread. */
    void resetTickClock() override;

    /** PageEngine::cleanUpPreviousNotesInTransformers. Engine thread. */
    void cleanUpPreviousNotesInTransformers();

    //==============================================================================================
    // What the page engine sees of this model (EnginePages)

    /** The current page number. Any thread. */
    int getCurrentPageNumber() const noexcept override { return currentPageNumber.load(); }
    /** The instance-wide input chord transformer. */
    InputTransformer& getInstanceInputTransformer() noexcept override { return inputTransformer; }
    /** A page-switch note: `setCurrentPageNumber(pageNumber, true)`, whose messages are posted
        by the timer when the engine runs on another thread than the message thread. Engine
        thread; real-time safe. */
    void pageSwitchNoteReceived(int pageNumber) noexcept override;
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

    //==============================================================================================
    // Page engine and its state (members of the engine, named here as the model's)

    /** Plays the pages; reads this model only as EnginePages. */
    PageEngine pageEngine{*this};

    /** Running sequencers, in creation order; they belong to the engine's pool. */
    juce::Array<Sequencer*>& sequencers = pageEngine.sequencers;
    /** Input notes held down, keyed by note number (input channel ignored). */
    FixedHashMap<int, InputNote>& heldInputNotes = pageEngine.heldInputNotes;
    /** True when some held note has no sequencer. Any thread. */
    std::atomic<bool>& inputNotesWaiting = pageEngine.inputNotesWaiting;
    /** Notes sounding at the output: the note-on that started each (channel, note) and its owner. */
    FixedHashMap<ChannelNotePair, MidiMessageOwner, ChannelNotePair::Hash>& playingNotes = pageEngine.playingNotes;
    /** Note-ons held back by one tick, with their velocity. */
    FixedHashMap<ChannelNotePair, int, ChannelNotePair::Hash>& deferredNoteOns = pageEngine.deferredNoteOns;
    /** The host's transport for the current block; every field zero until the host fills it. */
    juce::AudioPlayHead::CurrentPositionInfo& hostPosition = pageEngine.hostPosition;
    /** Ticks per quarter note. */
    int& ticksPerQuarter = pageEngine.ticksPerQuarter;
    /** Samples per second. */
    double& sampleRate = pageEngine.sampleRate;
    /** Beats per minute in use. */
    double& tempo = pageEngine.tempo;
    /** sampleRate x 60 / tempo / ticksPerQuarter. */
    double& samplesPerTick = pageEngine.samplesPerTick;
    /** tempo / (60 x sampleRate). */
    double& quartersPerSample = pageEngine.quartersPerSample;
    /** Number of the current tick; -1 = no tick yet. */
    juce::int64& tickCounter = pageEngine.tickCounter;
    /** Host position in quarters that counts as tick 0; negative = not fixed yet. */
    double& startPosition = pageEngine.startPosition;
    /** Samples processed before the current block since the last tick-clock reset. */
    juce::uint64& blockStartSample = pageEngine.blockStartSample;
    /** Sample position (same origin) of the next tick of the free-running sample clock. */
    double& nextTickSample = pageEngine.nextTickSample;
    /** Ticks since the last input note-on; -1 = none since the last reset. */
    juce::int64& ticksSinceNoteOn = pageEngine.ticksSinceNoteOn;
    /** Host jumps back (loops) in the current playback. */
    int& jumpBackCount = pageEngine.jumpBackCount;
    /** The current playback started at a position that is not a whole beat. */
    bool& startedOffBeat = pageEngine.startedOffBeat;
    /** A playback (host playing, or an offline render) is under way. */
    bool& playbackStarted = pageEngine.playbackStarted;
    /** Time of the last input note event, milliseconds on `Clock::nowMs()`. */
    double& lastInputTime = pageEngine.lastInputTime;
    /** Set by the generator for the duration of an offline render. Any thread. */
    std::atomic<bool>& offlineRender = pageEngine.offlineRender;
    /** Set by another thread to abandon a running offline render; cleared when a block starts. */
    std::atomic<bool>& abortRender = pageEngine.abortRender;
    /** Where new sequencers take their random numbers from; null lets each seed a generator of
        its own. Set it (tests, repeatable renders) while no sequencer runs; not owned. */
    RandomSource*& engineRandomSource = pageEngine.engineRandomSource;
    /** Records the generated notes as a MIDI file. */
    std::unique_ptr<MidiFileRecorder>& midiFileRecorder = pageEngine.midiFileRecorder;
    /** Where live notes are sounded; the preview synthesizer plugs in here. Null: not sounded.
        Not owned; set it while no block runs. */
    PreviewNoteSink*& previewNoteSink = pageEngine.previewNoteSink;
    /** The generator's tempo in beats per minute while a generator model exists (variant "2");
        0 lets the host's tempo rule. The generator model keeps it up to date. */
    std::atomic<double>& generatorTempo = pageEngine.generatorTempo;
    /** Set first thing in teardown; sequencers then leave the pages' steps alone. */
    std::atomic<bool>& shuttingDown = pageEngine.shuttingDown;
    //==============================================================================================
    // Page and pattern file and clipboard flows (in-memory clipboard slots, file dialogs)

    /** Largest ".odx" file (in bytes) that the page load imports. */
    static constexpr juce::int64 maxOdxFileBytes = 8 * 1024 * 1024;
    /** The reason shown for a chosen file beyond its limit (maxOdxFileBytes for a container,
        LoadSave::maxXmlDocumentBytes for a page or a pattern), counted while reading. */
    static constexpr const char* fileTooLargeMessage = LoadSave::fileTooLargeMessage;
    /** The reason shown for a named pipe, a device or a link to one under a file's name. */
    static constexpr const char* notAFileMessage = LoadSave::notAFileMessage;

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
        host, and shows "Attention" with the reason when the file was refused, was too large or
        was no regular file (a pipe, a device). A missing, unreadable or unparsable file does
        nothing. Returns true when the page was loaded. Message thread. */
    bool loadPageFromFilename(PageModel* page, const juce::String& fullPath);

    /** Takes `page` as page XML now (no preset name; `pageIndex` -1: the current page number) and
        opens "Save as..." at the last presets folder. The chosen name gets ".pge" unless it ends
        in it (any case) and only legal file-name characters; a location that is not a local file
        is a cancel. After a successful write the folder is remembered (a folder below the presets
        folder, else the presets folder), the current page announces "thePresetListHasChanged" and
        `page` takes the file's preset name, unless a host restore came while the dialog was open
        (the file holds the page as it was at the click; the restored page keeps its own name); a
        failed write shows "Error" and changes nothing. The dialog closes with the editor.
        Message thread. */
    void savePage(PageModel* page, int pageIndex);

    /** Copies `pattern` as pattern XML text into `patternClipboard` and sends
        "pastePatternIsPossibleNow". Message thread. */
    void copyPattern(PatternModel* pattern);

    /** Loads the length and steps of `patternClipboard` into `pattern` (with its channel); an
        empty slot or text that does not parse does nothing. Message thread. */
    void pasteToPattern(PatternModel* pattern);

    /** Takes `pattern` as pattern XML now and opens "Save as..." on the patterns folder for
        `openedFrom` (a view of the window; none: the window); the text is written to exactly the
        chosen local file, whenever the answer comes while that view lives (a host restore
        meanwhile changes nothing of what was asked); a failed write shows "Error". The dialog
        closes with the view (`closeDialogsOpenedIn`) and with the editor. Message thread. */
    void savePattern(PatternModel* pattern, juce::Component* openedFrom = nullptr);

    /** Opens "Choose a file to open..." on the patterns folder for "*.ptn", for `openedFrom` as
        `savePattern` does, and loads the chosen file's length and steps into `pattern`, unless a
        host restore came meanwhile; a refused file, one too large or one that is no regular file
        shows "Attention" with the reason, a missing, unreadable or unparsable one does nothing.
        Message thread. */
    void loadPattern(PatternModel* pattern, juce::Component* openedFrom = nullptr);

    /** Page XML document text of the user's page copy; empty at first. */
    juce::String pageClipboard;
    /** Page XML document text of a second page slot (a backup of the current page). */
    juce::String pageBackupClipboard;
    /** Pattern XML document text of the user's pattern copy. */
    juce::String patternClipboard;
    /** The file dialog that is open; replacing it closes the previous one, as does the editor's
        closing (`closeDialogsInEditor`) and the end of the view it was opened for
        (`closeDialogsOpenedIn`). */
    std::unique_ptr<FileDialogs::OpenDialog> activeFileChooser;
    /** The view `activeFileChooser` was opened for (the window itself for most). */
    juce::Component::SafePointer<juce::Component> activeFileChooserView;
    /** Opens the model's one file dialog for `request`, closing the one open before. */
    void openFileChooser(const FileDialogs::Request& request, FileDialogs::ResultCallback onAnswer);
    /** The open editor window, set by the editor while it exists; questions appear inside it. */
    juce::Component* editor = nullptr;
    /** The open editor's full-window container, which holds every screen; set by the editor while
        it exists, null otherwise. */
    juce::Component* fullScreenComponent = nullptr;

    /** The preview synthesizer, built first of the sub-models by the constructor's factory (null
        without one) and deleted last; the page engine sounds through it (`previewNoteSink`) and
        the page-engine state records its sound (`LoadSave::previewSound`). */
    std::unique_ptr<PreviewSynthServices> previewSynth;

private:
    /** Restores `state` into the models, the sub-project and the engine. Message thread. */
    void applyHostState(const juce::XmlElement& state);
    /** Publishes the state again when something in it changed since it was last built, or a
        state was handed over. Message thread (the timer). */
    void refreshPublishedHostState();

    /** What the state is built from, as far as the message thread can tell cheaply whether it
        changed: the generations the models count and the few plain values of "general". */
    struct HostStateSignature
    {
        /** Per page: its state generation and its sub-project's element's generation. */
        std::array<unsigned, numberOfPages> pages{};
        /** Per page: the generation of its name and tags, which only its own attributes hold. */
        std::array<unsigned, numberOfPages> pageNames{};
        int currentPage = 0;
        int internalChange = 0;
        int soundNumber = 0;
        juce::String soundName;
        unsigned snapshot = 0;
        unsigned generatorSettings = 0;
        unsigned progression = 0;
        double generatorTempo = 0.0;
        bool operator==(const HostStateSignature& other) const noexcept;
        bool operator!=(const HostStateSignature& other) const noexcept { return !(*this == other); }
    };
    /** The signature of the models now. Message thread. */
    HostStateSignature hostStateSignature() const;
    /** The state as the models hold it now: the parts whose signature moved since they were last
        built are built again, the others are shared. Message thread. */
    std::shared_ptr<const PublishedHostState> stateFromModels();

    /** Holds the message thread's change notices from now until the messages the restore of a
        host's state sends (now, and those they send in turn) have been delivered. Returns the
        restore's number (`stateGeneration`, advanced by the restore) for the release. Message
        thread. */
    std::uint64_t holdHostNoticesWhileRestoring();
    /** Posts the message that ends the hold when it arrives: the message queue is first in,
        first out. A round in which notices were held is followed by another, up to
        `maxRestoreMessageRounds`. Message thread. */
    void releaseHostNoticesAfterRestoreMessages(std::uint64_t restore, int round);
    /** A restore's messages reach the notices through a model's message to another (a
        transformer tells its page) and on to a view (a pattern tells its row): two rounds; a few
        more are allowed, a chain that never ends is not waited for. */
    static constexpr int maxRestoreMessageRounds = 4;
    /** The page held by `holdCurrentPageForEditing`, null while none is. */
    PageModel* heldPage = nullptr;
    /** The views that hold a copy of part of the state (see StateCopyView). */
    juce::ListenerList<StateCopyView> stateCopyViews;
    /** Ends what holds a copy of the state being replaced by a restore. Message thread. */
    void endStateCopiesForHostRestore();

    /** The number of the restore whose messages are on their way, or 0. */
    std::uint64_t restoreHoldingHostNotices = 0;
    /** Notices held in the current round. */
    int hostNoticesHeldThisRound = 0;

    /** Guards the three members below; held only to swap or copy pointers. */
    mutable std::mutex hostStateLock;
    std::shared_ptr<const PublishedHostState> publishedHostState;
    std::shared_ptr<const juce::XmlElement> pendingHostState;
    /** Counts the hand-overs: a state built from the models is published only when none came
        while it was built. */
    juce::uint64 hostStateHandOvers = 0;

    /** The parts last built from the models and the signature they were built from (message
        thread). In the page-engine flavours: "general" and the twelve pages, each its own
        attributes and its children apart; in the generator flavour: "general" and
        "chordProgression". */
    struct BuiltHostState
    {
        bool built = false;
        HostStateSignature signature;
        PublishedHostState::Element general;
        std::array<PublishedHostState::Part, numberOfPages> pages;
        PublishedHostState::Element progression;
        /** The state assembled from the parts, or the frozen state. */
        std::shared_ptr<const PublishedHostState> state;
    };
    BuiltHostState builtHostState;

    /** Writes the test file into the settings folder; on failure sets
        `settingsFolderNotWritable` and `settingsErrorText`. */
    void testSettingsFolder();

    /** Re-reads what another instance (or this one) saved in the settings file. */
    void reloadSharedSettings();

    /** The rest of the page load and save flows, run when their dialog closes. */
    void loadChosenPageFile(PageModel* page, const juce::URL& chosen);
    void saveChosenPageFile(PageModel* page, const juce::String& text, const juce::URL& chosen,
                            const LateAnswer& answer);
    /** Brings the preset tag database up to date after a page save (builds of variant "0"): asks
        for a scan and returns at once (see startPresetScanJob). */
    void rescanPresetDatabaseAfterSave();

    /** Sends "pageChange" now on the message thread; from another thread it is left for the
        timer. */
    void postPageChange();
    /** Builds the sub-project through `subProjectFactory` and lets it fill every page it never
        filled, ending on page 0. Called by the constructor in variant "1". */
    void buildSubProject(FlavourObject which);
    /** True on the message thread. */
    static bool isMessageThread() noexcept;
    /** Page switches and host notices left by other threads for the timer to post. */
    std::atomic<int> pendingPageChanges{0};
    std::atomic<int> pendingHostNotices{0};
    /** Switches the steps' lights to the newest lit steps the engine published (timer). */
    void showActivityLights();
    /** The lit steps as the steps' lights show them, sorted (message thread). */
    std::vector<StepData*> litStepsShown;

    JUCE_DECLARE_WEAK_REFERENCEABLE(PluginModel)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(PluginModel)
};
