#pragma once

#include "core/ScaleModel.h"

#include <juce_events/juce_events.h>

#include <array>
#include <atomic>

/** Turns the chord the player holds into the chord the page engine uses, by running a chain of
    up to seven voicing actions over it, and carries the chord-change action that a pattern
    applies when the chord changes.

    Text form: the seven slot codes joined by ",", "_", the chord-change value
    ("9,20,0,0,0,0,0_1001"); an empty text is an empty transformer.

    The chain is edited on the message thread (every change sends "setInputTransformerValues"
    asynchronously); `transformChord` runs on the page engine's thread and reads the chain
    without locking. One transformer must not be used by two engine threads at once.
*/
class InputTransformer : public juce::ActionBroadcaster
{
public:
    /** Chain slots 0..numberOfSlots-1. */
    static constexpr int numberOfSlots = 7;
    /** The chain editor edits slots 0..numberOfEditorSlots-1; the rest only via the text form. */
    static constexpr int numberOfEditorSlots = 5;
    /** Highest action code with a meaning; other codes are stored but do nothing. */
    static constexpr int highestActionCode = 23;
    /** Most notes of an input chord that are transformed; further notes are ignored. */
    static constexpr int maxChordNotes = 128;
    /** Most results kept by the process-wide transformation cache. */
    static constexpr int maxCachedTransformations = 8192;

    /** Chord-change values. */
    static constexpr int chordChangeNone = 0;
    static constexpr int chordChangeStopAllNotes = 1000;
    static constexpr int chordChangeTriggerZero = 1001;
    static constexpr int chordChangeRepeatLastTrigger = 1002;
    static constexpr int chordChangeStopNonChordNotes = 1003;

    /** Code of a separator line in the editor's action list. */
    static constexpr int separatorCode = -1;

    /** Message sent after every change of chain or chord-change value. */
    static constexpr const char* valuesChangedMessage = "setInputTransformerValues";

    /** Builds an empty transformer; the first one in the process fills `chordMap`. Any thread. */
    InputTransformer();
    ~InputTransformer() override;
    InputTransformer(const InputTransformer&) = delete;
    InputTransformer& operator=(const InputTransformer&) = delete;

    /** Empties chain, chord-change value and texts (the text becomes empty); keeps the chord
        memory. Sends "setInputTransformerValues". Message thread. */
    void reset();

    /** Forgets the previous and first input and output chords; no message. Engine thread (or
        any thread while the engine is not transforming). */
    void clearPreviousChord();

    /** Loads the text form (blanks ignored); a text without "_" leaves the transformer reset.
        Always ends with "setInputTransformerValues". Message thread. */
    void setValuesFromString(const juce::String& text);

    /** Recomputes the needs-a-scale and cacheable flags from the slots; returns needs-a-scale.
        Message thread. */
    bool calculateNeedsAScale();

    /** Rebuilds the three texts from slots and chord-change value, then the flags. Message thread. */
    void recalculateDataStrings();

    /** Stores `code` in chain slot `slot` (0..6); nothing when out of range or equal. Sends
        "setInputTransformerValues" on a change. Message thread. */
    void setFxValue(int slot, int code);

    /** The code of chain slot `slot`, 0 for a slot outside 0..6. Any thread. */
    int getFxValue(int slot) const;

    /** Stores the chord-change value; nothing when equal. Sends "setInputTransformerValues" on a
        change. Message thread. */
    void setChordChangeValue(int newValue);

    /** The chord-change value. Any thread. */
    int getChordChangeValue() const { return chordChangeValue.load(std::memory_order_relaxed); }

    /** Runs the chain over `inputChord` (MIDI notes; values outside 0..127 are clamped, notes
        beyond `maxChordNotes` ignored) with `scale` (or none: actions that need a
        scale are skipped) and returns the transformed chord. Allocates for the result; the
        engine uses the overload below. Engine thread. */
    juce::Array<int> transformChord(const juce::Array<int>& inputChord, const ScaleModel* scale);

    /** As above, writing the transformed chord into `result`. Without allocation when `result`
        holds storage for the chord, except the first time a chord/chain/scale combination is
        stored in the process-wide cache (bounded by `maxCachedTransformations`). Engine thread. */
    void transformChord(const juce::Array<int>& inputChord, const ScaleModel* scale, juce::Array<int>& result);

    /** The chord table's closed root-position chord for `chord` (3 or more notes whose pitch
        classes are in the table), its root moved to `base` + root pitch class, one octave up
        when that is below `limit`; empty otherwise. Any thread. */
    static juce::Array<int> getCalculatedClosedRootChord(const juce::Array<int>& chord, int base, int limit);

    /** The whole text form. Message thread. */
    const juce::String& getDataString() const { return dataString; }
    /** The chain part of the text (before "_"). Message thread. */
    const juce::String& getFxDataString() const { return fxDataString; }
    /** The chord-change part of the text (after "_"). Message thread. */
    const juce::String& getChordChangeDataString() const { return chordChangeDataString; }

    /** True when some slot holds a non-zero code, i.e. the chain takes part in the voicing.
        Any thread; no allocation. */
    bool hasChain() const;
    /** True when a slot holds an action that uses the scale. Any thread. */
    bool getNeedsAScale() const { return needsAScale.load(std::memory_order_relaxed); }
    /** False when a slot holds an action that depends on the previous chord. Any thread. */
    bool isCacheable() const { return cacheable.load(std::memory_order_relaxed); }

    /** Copies of the chord memory (sorted ascending). Engine thread. */
    juce::Array<int> getPreviousInputChord() const;
    juce::Array<int> getFirstInputChord() const;
    juce::Array<int> getPreviousOutputChord() const;
    juce::Array<int> getFirstOutputChord() const;

    /** The editor's name of an action code; empty for codes without a name. */
    static juce::String getActionName(int code);
    /** The chain editor's list of action names, separator lines of eight "-" included. */
    static juce::StringArray getEditorActionNames();
    /** The codes that go with `getEditorActionNames` (`separatorCode` for a separator). */
    static juce::Array<int> getEditorActionCodes();
    /** The editor's chord-change names: "No action", "Stop all playing notes", ... */
    static juce::StringArray getEditorChordChangeNames();
    /** The chord-change values that go with `getEditorChordChangeNames`. */
    static juce::Array<int> getEditorChordChangeValues();

    /** True when `code` is an action that uses the scale. */
    static bool actionNeedsAScale(int code);
    /** True when `code` is an action that depends on the previous chord. */
    static bool actionIsUncacheable(int code);

    /** The process-wide chord table: pitch-class key ("0,4,7,") to closed root-position chord.
        Filled by the first transformer; read-only afterwards. Any thread. */
    static const juce::HashMap<juce::String, juce::Array<int>>& getChordMap();

    /** Number of results in the process-wide transformation cache. Any thread. */
    static int getNumberOfCachedTransformations();

    /** While `*flag` is true (the owning page is quiet) the transformer sends no message of its
        changes; set by the page or pattern that owns it (null: it always sends). Thread of the
        owner. */
    void setQuietFlag(const std::atomic<bool>* flag) noexcept { quietFlag = flag; }

    /** Every change of chain or chord-change value counts up `counter` (null: nothing counts):
        the owning page's count of what its element of the host state holds. Thread of the owner. */
    void setChangeCounter(std::atomic<unsigned>* counter) noexcept { changeCounter = counter; }

private:
    /** Counts the change and sends `valuesChangedMessage` unless the owner is quiet. */
    void announceChange();

    const std::atomic<bool>* quietFlag = nullptr;
    std::atomic<unsigned>* changeCounter = nullptr;
    /** Storage that never shrinks below the capacity the engine needs, so chord edits on the
        engine thread do not allocate. */
    static constexpr int chordCapacity = maxChordNotes + 4 * numberOfSlots;
    using Chord = juce::Array<int, juce::DummyCriticalSection, chordCapacity>;
    using Chain = std::array<int, numberOfSlots>;

    /** Room for the cache key: notes, chain and scale identity in decimal. */
    static constexpr int maxKeyLength = 4 * maxChordNotes + 12 * numberOfSlots + 16 * ScaleModel::maxJumpArrayLength;
    struct Key
    {
        std::array<char, maxKeyLength> text; // only the first `length` characters are set
        int length = 0;
        bool valid = true;
    };

    Chain readChain() const;
    void reserveStorage();
    bool sameAsPrevious(const Chord& input, const Chain& chain, const ScaleModel::State* scale) const;
    void runAction(int code, Chord& chord, const Chord& input, const ScaleModel::State* scale);
    void rememberTransformation(const Chord& input, const Chord& output, const Chain& chain,
                                const ScaleModel::State* scale);

    static void buildKey(Key& key, const Chord& input, const Chain& chain, const ScaleModel::State* scale);
    static void appendToKey(Key& key, const char* text);
    static void appendToKey(Key& key, int value);
    void addCalculatedRootBassTo(Chord& chord, const Chord& input, int base, int limit);
    void addRootBassOrFifth(Chord& chord, const Chord& input, int root);
    void setNotesCloseToPreviousChord(Chord& chord);
    int previousBassTargets(int root, int* targets) const;
    static int bestPlacement(int pitchClass, const int* targets, int numberOfTargets, int tonic3, int& best);
    static bool closedRootChord(const Chord& chord, int base, int limit, Chord& result);
    static void fillChordMapOnce();

    struct TransformationCache;
    struct ClosedRootChordIndex;

    /** Process-wide results of cacheable chains, keyed by input notes, chain and scale. */
    static TransformationCache alreadyPrecalculatedTransformations;
    /** Process-wide chord table, pitch-class key to closed root-position chord. */
    static juce::HashMap<juce::String, juce::Array<int>> chordMap;
    /** The chord table by pitch-class set, for lookups without allocation. */
    static ClosedRootChordIndex closedRootChordIndex;

    std::array<std::atomic<int>, numberOfSlots> fxValues{};
    std::atomic<int> chordChangeValue{chordChangeNone};

    Chord previousInputChord;
    Chord firstInputChord;
    Chord previousOutputChord;
    Chord firstOutputChord;

    // What the previous output was computed with, so a held chord is recomputed after the chain
    // or the scale changed.
    Chain previousChain{};
    bool previousHadScale = false;
    ScaleModel::State previousScale;

    juce::String dataString;
    juce::String fxDataString;
    juce::String chordChangeDataString;
    std::atomic<bool> needsAScale{false};
    std::atomic<bool> cacheable{true};

    // Scratch storage of the engine thread, reserved at the first transformation so that
    // transformers that never transform (most patterns) cost no memory.
    Chord inputScratch;
    Chord workingScratch;
    Chord closedScratch;
    bool storageReserved = false;

    JUCE_LEAK_DETECTOR(InputTransformer)
};
