#pragma once

#include "core/ScaleModel.h"
#include "generator/ChordProgressionModel.h"
#include "generator/GeneratorHost.h"
#include "generator/GeneratorPlayerSeam.h"
#include "generator/GeneratorServices.h"
#include "generator/PatchModel.h"
#include "generator/PreviewSynthSeam.h"

#include <juce_events/juce_events.h>

#include <atomic>
#include <map>
#include <memory>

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

    /** Stores the search text, filters the patches and sends "gmSetSearchString"; nothing when
        unchanged. */
    void setSearchString(const juce::String& newSearchString);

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
        nothing for the active patch or null. Message thread. */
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

    //==============================================================================================
    // Library, filter and rendering (filled by the library reader, the tag filter and the
    // renderer)

    /** Builds the patch library. */
    void loadFullListOfPatches();
    /** Builds the tag tables of the library. */
    void prepareTags();
    /** Marks the patches that pass the search text and selected tags as available. */
    void filterPatches();
    /** The cluster a tag belongs to (empty: none). */
    juce::String getTagClusterKeyForTag(const juce::String& tag) const;
    /** Renders the patches that need it (threaded, in a progress window, all of them, into an
        export folder). */
    void generatePatchesOutput(bool threaded, bool invisible, bool regenerateAll, const juce::String& exportFolder);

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
    int hashCodeForChordsAndScale = 0;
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

private:
    /** Back to the defaults, without messages. */
    void resetToDefaults();
    /** Sends `message` while messages are on. */
    void sendMessage(const juce::String& message);
    /** Marks every patch as not rendered and hides all but the active one. */
    void invalidatePatches();
    /** Hands the tempo to the plug-in model's engine (an atomic; safe while a render runs). */
    void publishTempo();
    /** Reads the "general" child of a state. Returns the stored page index. */
    int readGeneralSettings(const juce::XmlElement& general);

    /** The output level restored while no synthesizer is attached. */
    float outputGainWithoutSynth = defaultOutputGain;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(GeneratorModel)
};
