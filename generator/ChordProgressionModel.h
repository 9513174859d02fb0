#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_events/juce_events.h>

#include <atomic>
#include <memory>
#include <optional>

class GeneratorModel;
class PluginModel;

/** The user's chord progression for the generator, kept twice, each as a MIDI file of one track at
    96 ticks per quarter note and as a note sequence with paired note-ons and note-offs: the
    original (imported from a MIDI file and cleaned up onto a grid of eighth notes, or loaded from
    a chord progression text) and the transformed progression, which the patches are rendered over,
    which plays while the user reviews it and which the display draws.

    It is a member of the generator model and keeps a pointer back to it (set before `init`). It
    broadcasts "cpm..." messages, only while the generator model's messages are on; the generator
    model listens to three of them. Everything runs on the message thread.
*/
class ChordProgressionModel : public juce::ActionBroadcaster
{
public:
    //==============================================================================================
    // Limits and fixed values

    /** Tick resolution of both progressions. */
    static constexpr int ticksPerQuarter = 96;
    /** Grid of the clean-up: eighth notes. */
    static constexpr int gridTicks = 48;
    /** Largest MIDI file that is imported, in bytes. */
    static constexpr juce::int64 maxMidiFileBytes = 4 * 1024 * 1024;
    /** Latest imported time stamp, in ticks at 96 per quarter (256 bars of 4/4). */
    static constexpr int maxProgressionTicks = 256 * 4 * 96;
    /** Time signatures accepted from files and texts: numerators 1 to maxNumerator, denominators
        powers of two from 1 to maxDenominator; anything else gives 4/4. */
    static constexpr int maxNumerator = 64;
    static constexpr int maxDenominator = 64;
    /** Velocity of the cleaned-up chords. */
    static constexpr int cleanVelocity = 100;
    /** Bass register the transformation aims at. */
    static constexpr int defaultTargetBassNote = 42;

    // Alert texts of the MIDI import.
    static constexpr const char* alertTitleError = "Error";
    static constexpr const char* couldNotLoadMessage = "Couldn't load MIDI file!";
    static constexpr const char* timeFormatMessage =
        "The MIDI file works with a time format that couldn't get recognized.";
    static constexpr const char* noTracksMessage = "The MIDI file doesn't contain any tracks.";
    static constexpr const char* noNotesMessage = "The MIDI file doesn't contain any notes.";
    /** The alert of a ".cps" text whose progression is beyond MidiDataModel::maxEvents. */
    static constexpr const char* tooManyNotesMessage = "The chord progression has too many notes.";
    static constexpr const char* alertTitleWarning = "Warning";
    static constexpr const char* noScaleMessage =
        "It was not possible to calculate a fitting scale. Please choose a scale manually.";

    // Messages.
    static constexpr const char* initMessage = "cpmInit";
    static constexpr const char* setModelFromXmlMessage = "cpmSetModelFromXml";
    static constexpr const char* updateMessage = "cpmChordProgressionUpdate";
    /** Notices of the transformation. */
    static constexpr const char* dedicatedBassNotice = "Added dedicated bass notes.";
    static constexpr const char* someBassNotice = "Added bass notes to some chords.";
    /** The instance transformer of the bass render: add a bass, keep it near the tonic. */
    static constexpr const char* bassRenderTransformer = "0,0,20,0,0,0,0_";
    static constexpr const char* availableMessage = "cpmChordProgressionAvailable";
    static constexpr const char* acceptedMessage = "cpmTransformedChordProgressionIsOK";
    static constexpr const char* updatePartialMessage = "cpmChordProgressionUpdatePartial";

    /** The XML element of the state and its attributes. */
    static constexpr const char* xmlTag = "chordProgression";
    static constexpr const char* xmlTransformedAttribute = "midiFile";
    static constexpr const char* xmlOriginalAttribute = "originalMidiFile";

    /** Separates the original and the transformed progression in a ".cps" text. */
    static constexpr const char* partSeparator = "^";

    //==============================================================================================
    // Construction and state

    /** Members at their initial values; the MIDI files keep the framework's default time format
        until `init`. Message thread. */
    explicit ChordProgressionModel(PluginModel* pluginModel);
    ~ChordProgressionModel() override;

    /** Empties both files and sequences, sets both time formats to 96 and the time signature to
        4/4; sends "cpmInit". Message thread. */
    void init();

    /** A new "chordProgression" element with the transformed ("midiFile") and the original
        ("originalMidiFile") progression as texts, each with the generator's tempo, the time
        signature, 96 ticks per quarter and a reset scale. Message thread. */
    std::unique_ptr<juce::XmlElement> getXmlFromModel() const;

    /** Restores both progressions and the time signature (when the texts carry a valid one) from
        an element of tag "chordProgression" (any case); other elements and null change nothing.
        Progressions beyond MidiDataModel::maxEvents are not restored (the model stays empty).
        Sends "cpmSetModelFromXml"; plays nothing. Message thread. */
    void setModelFromXml(const juce::XmlElement* element);

    //==============================================================================================
    // Loading

    /** Imports the chords of a standard MIDI file: the first track with notes, rescaled to 96
        ticks per quarter, cleaned up, transformed, given a scale; sends
        "cpmChordProgressionAvailable". A missing path does nothing; a file that cannot be read,
        is too large, has a frame-based time format, no tracks, no notes or time stamps beyond the
        limit shows an "Error" alert and leaves the model unchanged. Message thread. */
    void loadChordProgressionFromMidiFile(const juce::String& fullPath);

    /** Loads a ".cps" text (original "^" transformed). With `accept` the progression is taken
        for rendering (the chord hash goes to the generator, "cpmTransformedChordProgressionIsOK");
        without, the transformed progression plays and waits for review
        ("cpmChordProgressionUpdate", "cpmChordProgressionAvailable"). A text without two
        non-empty parts does nothing; a progression of more than MidiDataModel::maxEvents events
        (paired note-offs included) shows an "Error" alert and changes nothing. Message thread. */
    void loadChordProgressionFromDataString(const juce::String& text, bool accept);

    /** Turns imported notes into block chords on a grid of eighth notes, starting at 0, each
        lasting until the next different chord and the last until the end of its bar. A sequence
        without note-ons comes back sorted and otherwise unchanged. Uses the model's time
        signature. Any thread that owns the model. */
    juce::MidiMessageSequence sanitizeChordProgression(juce::MidiMessageSequence sequence) const;

    /** Sets the generator's scale to the first suggestion for the original progression; without
        a suggestion shows a "Warning" alert and keeps the scale. Message thread. */
    void setScaleForOriginalChordProgressionAutomatically();

    /** Scale texts ("A Minor", separators) that fit the chords of `sequence`, or of the original
        progression when null; empty without notes. Message thread. */
    juce::StringArray getSuggestedScaleNamesForChordProgression(const juce::MidiMessageSequence* sequence) const;

    /** Sends "cpmTransformedChordProgressionIsOK": the user accepted the progression. Message
        thread. */
    void transformedChordProgressionIsOK();

    /** Derives the transformed progression from the original one, plays it and sends
        "cpmChordProgressionUpdate". Message thread. */
    void transformOriginalWithPotentialMovements();

    /** Applies the chord display's edit `item` (ChordProgressionEdits; `none` changes nothing) to
        the chord of the transformed progression at `cursorFraction` (0 to 1) of its length: the
        adjustment notices go, the progression is played and "cpmChordProgressionUpdatePartial"
        sent. Message thread. */
    void applyEdit(int item, double cursorFraction);

    //==============================================================================================
    // Texts and files

    /** The ".cps" text of the current progression: original "^" transformed, each with the
        generator's tempo and scale and the model's time signature. Message thread. */
    juce::String getChordProgressionDataString() const;

    /** The file names in the recent chord progressions folder, oldest first; keeps the folder at
        its newest `ChordProgressionFiles::maxRecentFiles` files. Message thread. */
    static juce::StringArray getListOfLastChordProgressions();

    /** Files the progression (`getChordProgressionDataString`) in the recent chord progressions
        folder under the name `ChordProgressionFiles::getRecentFileName` gives for `now`, the
        generator's scale and the number of chords of the transformed progression; nothing is
        written when the newest file there already holds the same text. A file of that name with
        another text is kept: the progression then takes the name with " 2", " 3", ... before the
        extension (nothing is written when one of those already holds the same text). Returns
        false when the folder is missing or the write failed (an earlier file is then kept).
        Message thread. */
    bool fileInRecentChordProgressions(const juce::Time& now);

    /** Ticks of one bar of the model's time signature (384 for 4/4). */
    int getBarLengthInTicks() const;

    /** True for the time signatures the model accepts (see maxNumerator). Any thread. */
    static bool isAcceptedTimeSignature(int numerator, int denominator);

    //==============================================================================================
    // Members

    /** The transformed progression as a MIDI file of one track. */
    juce::MidiFile midiFile;
    /** The transformed progression: paired notes, ticks at 96 per quarter. */
    juce::MidiMessageSequence midiFileSequence;
    /** The original progression as a MIDI file of one track. */
    juce::MidiFile originalMidiFile;
    /** The original progression. */
    juce::MidiMessageSequence originalMidiFileSequence;
    /** Short sentences on what the import changed, for the display. */
    juce::StringArray adjustmentNotices;
    /** The note around which the transformation places the basses. */
    int targetBassNote = defaultTargetBassNote;
    /** Time signature of the progression. */
    int numerator = 4;
    int denominator = 4;
    /** The ".cps" text when the patch page sent the user back to review the chords. */
    juce::String dataStringBeforeEditing;
    /** Counts up with every change of what the state's "chordProgression" element holds (both
        progressions and the time signature): every change the model announces, also while its
        messages are switched off, and `progressionChanged`. Any thread may read it. */
    std::atomic<unsigned> stateGeneration{0};
    /** Counts a change made to the members from outside (the chord display's edits). Message
        thread. */
    void progressionChanged() noexcept { stateGeneration.fetch_add(1, std::memory_order_relaxed); }
    /** Not owned. */
    PluginModel* pluginModel = nullptr;
    /** The owner; set by the generator model before it calls `init`. */
    GeneratorModel* generatorModel = nullptr;

private:
    /** Counts a change of the state and sends `message` unless the generator model has its
        messages switched off. */
    void sendMessage(const juce::String& message);
    /** The bass render of the transformation over `chords`: the first track of the built-in bass
        page's render, or nothing when no render could run. */
    std::optional<juce::MidiMessageSequence> renderDedicatedBass(const juce::MidiMessageSequence& chords);
    /** Hands a copy of the transformed file to the host-synced player (whole file, no sound). */
    void playTransformedProgression();
    /** Empties both files and sequences, both time formats 96, 4/4. */
    void clearProgressions();
    /** Puts each sequence as the only track of its file. */
    void rebuildFilesFromSequences();
    /** The generator's tempo, or its default without a generator. */
    double getTempo() const;
    /** Shows a notice with one OK button through the generator's host, without waiting; nothing
        without a generator model. */
    void showNotice(bool warningIcon, const juce::String& title, const juce::String& message) const;
    /** An "Error" notice with the warning icon. */
    void showImportError(const juce::String& message) const;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(ChordProgressionModel)
};
