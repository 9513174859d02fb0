#pragma once

#include <juce_events/juce_events.h>

#include <array>
#include <atomic>

/** One musical scale of a page: a root note and one entry of a fixed table of 18 named scales,
    held as a jump array of semitone steps, with a text identity of the pair (`stringID`) that
    caches use as a key.

    The setters run on the message thread and send their change messages asynchronously
    ("rootNoteChange", "scaleNumberChange", "scaleNoteJumpArrayChange"). The page engine reads
    the scale from its own thread through `readState`, which is lock-free and never allocates.
*/
class ScaleModel : public juce::ActionBroadcaster
{
public:
    /** Pitch classes per octave; a root note lies in 0..numberOfPitchClasses-1. */
    static constexpr int numberOfPitchClasses = 12;
    /** The pitch class (0 to numberOfPitchClasses - 1) of a note, below 0 too. Any thread. */
    static constexpr int pitchClassOf(int note)
    {
        return ((note % numberOfPitchClasses) + numberOfPitchClasses) % numberOfPitchClasses;
    }
    /** Number of entries of the scale table. */
    static constexpr int numberOfScales = 18;
    /** The table entry a new or reset scale selects ("Chromatic"). */
    static constexpr int defaultScaleNumber = 2;
    /** The table entry under which a page keeps a jump array of its own ("User defined"). */
    static constexpr int userDefinedScaleNumber = 3;
    /** Longest jump array kept; longer arrays (from files) are cut to this length. */
    static constexpr int maxJumpArrayLength = 64;
    /** Text of the separator entry in lists of scale texts. */
    static constexpr const char* separatorEntry = "------------";

    /** Root and jump array copied together, for readers on another thread. */
    struct State
    {
        int rootNote = 0;
        int numberOfJumps = 0;
        std::array<int, maxJumpArrayLength> jumps{};
    };

    /** Builds the scale table and the name list, then `init`: root 0, "Chromatic". Message thread. */
    ScaleModel();
    ~ScaleModel() override;
    ScaleModel(const ScaleModel&) = delete;

    /** Makes this scale equal to `other`: root, number and jump array (a "User defined" array
        is copied too). Sends the change messages of the fields that changed. Message thread. */
    ScaleModel& operator=(const ScaleModel& other);

    /** Back to root 0 and "Chromatic" with the chromatic jump array, whatever was set before.
        Message thread. */
    void init();

    /** Sets the root pitch class (0 = C .. 11 = B); a value outside that range is ignored.
        Sends "rootNoteChange" when it changed. Message thread. */
    void setRootNote(int newRootNote);

    /** Selects a table entry and takes over its jump array; nothing when equal or not a valid
        index. Sends "scaleNoteJumpArrayChange" (only when the steps differ), then
        "scaleNumberChange". Message thread. */
    void setScaleNumber(int newScaleNumber);

    /** Sets the jump array (first entry 0, then semitone steps), cut to `maxJumpArrayLength`;
        never changes the number. Sends "scaleNoteJumpArrayChange" when it changed. Message thread. */
    void setScaleNoteJumpArray(const juce::Array<int>& newJumps);

    /** The entries of the jump array in decimal written back to back ("0221222" for Major). */
    juce::String getScaleNoteJumpArrayAsString() const;

    /** One entry per character: a digit gives its value, anything else 0; then as
        `setScaleNoteJumpArray`. Message thread. */
    void setScaleNoteJumpArrayFromString(const juce::String& text);

    /** Recomputes `stringID`: the root in decimal followed by the jump array text. */
    void calculateStringID();

    /** "C Major", "F# Dorian Pentatonic": root name, one blank, scale name. Message thread. */
    juce::String getScaleNameIncludingRoot() const;

    /** Reads "root name, blank, scale name" ("c# Dorian"): the root ignoring case (sharps only),
        the scale name exactly after trimming. Changes nothing unless both are found. Message thread. */
    void setFromScaleString(const juce::String& scaleText);

    /** Ranked scale texts that fit a chord progression: the fitting "Major", "Minor" and
        "Harmonic Minor" scales (those whose tonic chord is the first or last chord first), a
        separator, the fitting modes, and, when `appendAllFittingScales` is set, a separator and
        every fitting scale. `chordNames` has one entry per chord; only its size is read.
        `chords` holds the MIDI notes of each chord in time order. Changes nothing. Any thread. */
    juce::StringArray getSuggestedScalesForChords(const juce::StringArray& chordNames,
                                                  const juce::Array<juce::Array<int>>& chords,
                                                  bool appendAllFittingScales) const;

    /** Root pitch class 0..11. Message thread. */
    int getRootNote() const { return rootNote; }
    /** Selected table entry. Message thread. */
    int getScaleNumber() const { return scaleNumber; }
    /** The current jump array. Message thread. */
    const juce::Array<int>& getScaleNoteJumpArray() const { return scaleNoteJumpArray; }
    /** The identity text (root then jump array text, "00221222" for C Major). Message thread. */
    const juce::String& getStringID() const { return stringID; }
    /** The scale names in table order; choosers use index + 1 as item id. */
    const juce::StringArray& getScaleNames() const { return scaleNames; }
    /** The jump array of table entry `index` (empty for an invalid index). */
    juce::Array<int> getTableJumpArray(int index) const;

    /** Copies root and jump array consistently while the message thread may change them.
        Any thread; lock-free, no allocation. */
    void readState(State& state) const;

    /** Every change of root, number or jump array counts up `counter` (null: nothing counts): the
        owner's count of what its element of the host state holds. Thread of the owner. */
    void setChangeCounter(std::atomic<unsigned>* counter) noexcept { changeCounter = counter; }

    /** Writes the identity text of `state` (as `stringID`) into `buffer`, zero-terminated.
        Returns its length, or -1 when it does not fit. Any thread; no allocation. */
    static int writeStringID(const State& state, char* buffer, int capacity);

    /** "C", "C#", ... "B" for pitch classes 0..11 (sharps only); empty outside that range. */
    static juce::String getNoteName(int pitchClass);
    /** The pitch class of a note name ("c#" and "C#" give 1), -1 when it is none. */
    static int getPitchClassForNoteName(const juce::String& name);

private:
    struct TableEntry
    {
        juce::String name;
        juce::Array<int> jumps;
    };

    void addToScaleNamesAndJumpArrays(const juce::String& name, const juce::Array<int>& jumps);
    void storeRootNote(int newRootNote);
    void publishState();
    void changed() noexcept;

    int rootNote = 0;
    int scaleNumber = -1;
    juce::Array<int> scaleNoteJumpArray;
    juce::String stringID;
    juce::Array<TableEntry> scaleNamesAndJumpArrays;
    juce::StringArray scaleNames;
    std::atomic<unsigned>* changeCounter = nullptr;

    // Root and jump array for other threads, in two copies: the message thread writes the copy
    // that is not current and then makes it current, so a reader finds a complete copy even while
    // a write is under way. Each copy's sequence number is odd while it is written.
    struct SharedState
    {
        std::atomic<unsigned> sequence{0};
        std::atomic<int> rootNote{0};
        std::atomic<int> numberOfJumps{0};
        std::array<std::atomic<int>, maxJumpArrayLength> jumps{};
    };
    std::array<SharedState, 2> sharedStates;
    std::atomic<int> currentSharedState{0};

    JUCE_LEAK_DETECTOR(ScaleModel)
};
