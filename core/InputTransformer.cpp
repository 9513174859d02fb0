/*
 * Turns a chord of MIDI note numbers into another through a chain of numbered actions, one per
 * slot, and keeps that chain and a chord-change value as a data string such as "1,0,8_2": the
 * action codes, then the chord change after "_". transformChord snapshots the chain and the scale,
 * then takes one of three paths. A chord repeated since the last call gets the last output again.
 * Otherwise the result comes from a process-wide bounded cache, or the actions run in slot order
 * and the result is stored there. The actions share a closed-root chord table, filled once for all
 * instances and indexed by pitch-class set. Each instance also keeps its previous and first
 * chords; actions that read these make a chain uncacheable.
 */
#include "core/InputTransformer.h"

#include <cstdint>
#include <cstring>
#include <mutex>
#include <string>
#include <unordered_map>

namespace
{
    // Action codes; the names are what the chain editor shows.
    enum Action
    {
        // The codes are what data strings store and what indexes actionNames, so a code's number
        // is its meaning in any saved string.
        noAction = 0,
        removeBass = 1,
        openChord = 2,
        keepOnlyBass = 3,
        moveCloseToTonic = 4,
        moveAboveTonic = 5,
        closedRootPosition = 6,
        // Its name in actionNames is empty and editorActionOrder does not offer it, yet runAction
        // still runs it when a data string holds 7.
        addCalculatedRootBassWithoutScale = 7,
        addCalculatedRootBass = 8,
        invertAboveTonic = 9,
        octaveUp = 10,
        addOriginalBass = 11,
        removeBassIfNeeded = 12,
        moveBassCloseToTonic = 13,
        moveBassCloseToTonicOrPreviousBass = 14,
        notesCloseToPreviousChord = 15,
        moveBassCloseToRest = 16,
        invertRestCloseToBass = 17,
        addCalculatedRootBassOrFifth = 18,
        addBassThenMoveCloseToTonic = 19,
        addBassThenMoveCloseToTonicOrPreviousBass = 20,
        stackOnBass = 21,
        keepOnlyBassAndTop = 22,
        duplicateBass = 23
    };

    // Indexed by action code, one name per code from 0 up; getActionName checks the range before
    // indexing.
    const char* const actionNames[InputTransformer::highestActionCode + 1] = {
        "No action",
        "Remove bass",
        "Open chord",
        "Keep only bass",
        "Move everything close to tonic (4th oct.)",
        "Move everything to sit above tonic (4th oct.)",
        "Set to calculated closed root position",
        "",
        "Add calculated root bass",
        "Invert everything to sit above tonic (4th oct.)",
        "Move everything one octave up",
        "Add original bass",
        "Remove bass if needed",
        "Move bass close to tonic (3rd oct.)",
        "Move bass close to tonic (3rd oct.) or previous bass",
        "Set notes close to notes of previous chord",
        "Move bass close to rest",
        "Invert rest close to bass",
        "Add calculated root bass or fifth",
        "Add original or calculated bass if needed, then move bass close to tonic (3rd oct.)",
        "Add original or calculated bass if needed, then move bass close to tonic (3rd oct.) or previous bass",
        "Stack other notes on top of bass",
        "Keep only bass and top",
        "Duplicate bass"};

    // The order of the editor's list; each separatorCode becomes an editorSeparator row, grouping
    // the bass actions, opening the chord, and moves of the whole chord.
    constexpr int editorActionOrder[] = {noAction,
                                         InputTransformer::separatorCode,
                                         addCalculatedRootBass,
                                         addCalculatedRootBassOrFifth,
                                         addOriginalBass,
                                         addBassThenMoveCloseToTonic,
                                         addBassThenMoveCloseToTonicOrPreviousBass,
                                         duplicateBass,
                                         keepOnlyBass,
                                         keepOnlyBassAndTop,
                                         moveBassCloseToTonic,
                                         moveBassCloseToTonicOrPreviousBass,
                                         moveBassCloseToRest,
                                         removeBass,
                                         removeBassIfNeeded,
                                         stackOnBass,
                                         InputTransformer::separatorCode,
                                         openChord,
                                         InputTransformer::separatorCode,
                                         notesCloseToPreviousChord,
                                         invertAboveTonic,
                                         invertRestCloseToBass,
                                         moveAboveTonic,
                                         moveCloseToTonic,
                                         octaveUp,
                                         closedRootPosition};

    constexpr const char* editorSeparator = "--------";

    /** The interval templates of the chord table, in the order in which they are entered (a later
        template wins for a shared pitch-class set). */
    const std::initializer_list<int> chordTemplates[] = {{0, 3, 8, 10, 13},
                                                         {0, 4, 8, 10, 13},
                                                         {0, 10, 14},
                                                         {0, 3, 8, 10},
                                                         {0, 10, 13},
                                                         {0, 4, 8, 10},
                                                         {0, 4, 7, 10, 15},
                                                         {0, 3, 6, 10},
                                                         {0, 5, 7},
                                                         {0, 3, 7, 10, 13},
                                                         {0, 4, 6, 10},
                                                         {0, 2, 7},
                                                         {0, 3, 7, 10, 14, 17, 21},
                                                         {0, 4, 7, 10, 13},
                                                         {0, 5, 7, 10},
                                                         {0, 3, 8},
                                                         {0, 4, 7, 10, 14, 17, 21},
                                                         {0, 3, 7, 9, 14},
                                                         {0, 2, 7, 10},
                                                         {0, 4, 8},
                                                         {0, 3, 7, 10, 14, 18},
                                                         {0, 4, 7, 9, 14},
                                                         {0, 3, 7, 9},
                                                         {0, 3, 6},
                                                         {0, 4, 7, 10, 14, 18},
                                                         {0, 5, 7, 10, 14},
                                                         {0, 4, 7, 9},
                                                         {0, 3, 7},
                                                         {0, 4, 7, 11, 14, 17},
                                                         {0, 4, 7, 11, 14},
                                                         {0, 4, 7, 11},
                                                         {0, 4, 7},
                                                         {0, 3, 7, 10, 14, 17},
                                                         {0, 3, 7, 10, 14},
                                                         {0, 3, 7, 10},
                                                         {0, 7, 12},
                                                         {0, 4, 7, 10, 14, 17},
                                                         {0, 4, 7, 10, 14},
                                                         {0, 4, 7, 10}};

    /** Most octave moves per note in one action. Notes are MIDI numbers, so real chords need
        far fewer; the bound only keeps absurd input (huge numbers from files) from spinning. */
    constexpr int maxOctaveMoves = 32;
    // What bestPlacement returns when no target accepts a placement.
    constexpr int notFound = -1;
    // Every input note is clamped to this MIDI range before any action runs.
    constexpr int lowestNote = 0;
    constexpr int highestNote = 127;

    /** Lowers the bass by octaves until it stands more than 5 semitones below the next note; a
        bass that falls below 0 is dropped (with every note of that value). Sorts. */
    template <typename Chord> void separateBass(Chord& chord)
    {
        // Lowering compares chord[0] with chord[1] only, so a bass just set above the second note
        // is also lowered until it lies at least 6 below it.
        if (chord.size() >= 2)
        {
            // Example with an octave of 12: {60, 62} has a gap of 2, so the bass goes to 48, the
            // gap is now 14 and the loop stops, giving {48, 62}.
            for (int move = 0; move < maxOctaveMoves && chord[1] - chord[0] <= 5; ++move)
            {
                const int lowered = chord[0] - ScaleModel::numberOfPitchClasses;
                chord.set(0, lowered);
                // A bass pushed below MIDI 0 is removed rather than kept, and lowering ends there.
                if (lowered < 0)
                {
                    chord.removeAllInstancesOf(lowered);
                    break;
                }
            }
        }
        // The lowered bass may no longer sit at index 0 in order, so the sort restores ascending
        // order for the caller.
        chord.sort();
    }

    /** Places a pitch class in the octave nearest to `target`; at a distance of 6 the lower
        candidate loses to the other one. */
    int placeNearest(int pitchClass, int target)
    {
        // candidate is the pitch class in target's own octave; other is one octave toward target.
        // Example: pitch class 11 near 60 gives candidate 71 and other 59, and 59 is nearer. On a
        // tie `other` is taken: pitch class 6 near 60 gives 54, pitch class 0 near 66 gives 72.
        const int candidate = (target - ScaleModel::pitchClassOf(target)) + pitchClass;
        const int other = candidate > target ? candidate - ScaleModel::numberOfPitchClasses
                                             : candidate + ScaleModel::numberOfPitchClasses;
        return std::abs(target - candidate) < std::abs(target - other) ? candidate : other;
    }

    template <typename Chord> void transpose(Chord& chord, int semitones)
    {
        for (int i = 0; i < chord.size(); ++i)
            chord.set(i, chord[i] + semitones);
    }

    /** Moves the bass (`fromTop` false) or the top of a sorted chord to `value`, dropping the
        notes that already have that value. Sorts. */
    template <typename Chord> void moveOuterNote(Chord& chord, bool fromTop, int value)
    {
        // Removing the target value first merges the moved note with any equal note. Example:
        // moving the bass of {48, 60, 64} to 60 leaves {60, 64}, not {60, 60, 64}.
        chord.removeAllInstancesOf(value);
        chord.set(fromTop ? chord.size() - 1 : 0, value);
        chord.sort();
    }

    // Reads an optional sign and then digits, stopping at the first other character. "12abc" gives
    // 12; "", "abc" and "-" give 0. The magnitude is capped at the largest int, so "99999999999"
    // gives 2147483647.
    int leadingInteger(const juce::String& text)
    {
        auto p = text.getCharPointer();
        bool negative = false;
        if (*p == '-' || *p == '+')
        {
            negative = (*p == '-');
            ++p;
        }
        juce::int64 value = 0;
        while (juce::CharacterFunctions::isDigit(*p))
        {
            value = juce::jmin<juce::int64>(value * 10 + (*p - '0'), (juce::int64) std::numeric_limits<int>::max());
            ++p;
        }
        return (int) (negative ? -value : value);
    }

    /** The first `maxParts` parts of `text` between the separators, empty ones kept: a text of a
        file may hold any number of them, and only the first few are read. One walk over the
        characters up to the last part taken. */
    juce::StringArray splitKeepingEmptyParts(const juce::String& text, juce::juce_wchar separator, int maxParts)
    {
        // Examples: "3,,5" with a maximum of 4 gives "3", "", "5"; "a," gives "a", ""; an empty
        // text gives one empty part. "a_b_c" with a maximum of 2 gives "a", "b", and the rest is
        // never scanned.
        juce::StringArray parts;
        auto start = text.getCharPointer();
        for (auto p = start; parts.size() < maxParts;)
        {
            if (p.isEmpty() || *p == separator)
            {
                parts.add(juce::String(start, p));
                if (p.isEmpty())
                    break;
                start = ++p;
            }
            else
            {
                ++p;
            }
        }
        return parts;
    }

    // Folds each byte into a 64-bit value by exclusive-or and then a wrapping multiply, so equal
    // texts always give equal hashes and the cache can look up a key without building a string.
    std::uint64_t hashOf(const char* text, int length)
    {
        std::uint64_t hash = 14695981039346656037ull;
        for (int i = 0; i < length; ++i)
        {
            hash ^= (unsigned char) text[i];
            hash *= 1099511628211ull;
        }
        return hash;
    }
}

//==============================================================================
struct InputTransformer::TransformationCache
{
    // The cached output for one key text; the text is compared on every hit because different
    // texts can share a hash.
    struct Entry
    {
        std::string key;
        juce::Array<int> result;
    };

    // Keyed by a hash of the key text; the full text is kept to reject a hash collision, which
    // then is simply not cached. Lookups therefore build no string and never allocate.
    std::unordered_map<std::uint64_t, Entry> entries;
    // transformChord only try-locks this, so a thread that finds it held skips the cache and
    // computes instead of waiting.
    juce::SpinLock lock;
};

// A table with one slot per set of pitch classes, each set a 12-bit mask. A slot holds the sorted
// notes of the last template and root entered for that set, with the root as the lowest note. A
// slot whose numberOfNotes is 0 matches no template.
struct InputTransformer::ClosedRootChordIndex
{
    static constexpr int numberOfSets = 1 << ScaleModel::numberOfPitchClasses;
    // The longest template has seven intervals, so each chord fits.
    static constexpr int maxNotes = 8;

    struct ChordEntry
    {
        int numberOfNotes = 0;
        std::array<int, maxNotes> notes{};
    };

    std::array<ChordEntry, numberOfSets> byPitchClassSet{};
    // Guards the one fill of chordMap and the index, so instances built on several threads fill
    // them exactly once.
    std::once_flag filled;
};

// These three are shared by every InputTransformer in the process.
InputTransformer::TransformationCache InputTransformer::alreadyPrecalculatedTransformations;
juce::HashMap<juce::String, juce::Array<int>> InputTransformer::chordMap;
InputTransformer::ClosedRootChordIndex InputTransformer::closedRootChordIndex;

//==============================================================================
InputTransformer::InputTransformer()
{
    // The table must be filled before any closedRootChord lookup; reset then sets the slots to no
    // action and announces the change.
    fillChordMapOnce();
    reset();
}

InputTransformer::~InputTransformer() = default;

void InputTransformer::fillChordMapOnce()
{
    // For each template and each of the 12 roots, this builds the notes root + interval, with
    // duplicates dropped and sorted. The string key lists the pitch classes in ascending order,
    // e.g. "0,4,7," for root 0 and {0, 4, 7}. A later template overwrites an earlier one: the set
    // {0, 4, 7, 9} is first entered by {0, 4, 7, 9} at root 0 and later by {0, 3, 7, 10} at root
    // 9, which leaves 9, 12, 16, 19.
    std::call_once(closedRootChordIndex.filled,
                   []
                   {
                       for (auto& intervals : chordTemplates)
                       {
                           for (int root = 0; root < ScaleModel::numberOfPitchClasses; ++root)
                           {
                               juce::Array<int> chord;
                               int pitchClassSet = 0;
                               for (auto interval : intervals)
                               {
                                   chord.addIfNotAlreadyThere(root + interval);
                                   pitchClassSet |= 1 << ScaleModel::pitchClassOf(root + interval);
                               }
                               chord.sort();

                               juce::String key;
                               for (int pc = 0; pc < ScaleModel::numberOfPitchClasses; ++pc)
                                   if ((pitchClassSet & (1 << pc)) != 0)
                                       key << pc << ",";
                               chordMap.set(key, chord);

                               auto& entry = closedRootChordIndex.byPitchClassSet[(size_t) pitchClassSet];
                               jassert(chord.size() <= ClosedRootChordIndex::maxNotes);
                               entry.numberOfNotes = chord.size();
                               for (int i = 0; i < chord.size(); ++i)
                                   entry.notes[(size_t) i] = chord.getUnchecked(i);
                           }
                       }
                   });
}

// Fills the table on first use, so the map is complete even before any instance exists.
const juce::HashMap<juce::String, juce::Array<int>>& InputTransformer::getChordMap()
{
    fillChordMapOnce();
    return chordMap;
}

int InputTransformer::getNumberOfCachedTransformations()
{
    const juce::SpinLock::ScopedLockType lock(alreadyPrecalculatedTransformations.lock);
    return (int) alreadyPrecalculatedTransformations.entries.size();
}

//==============================================================================
void InputTransformer::reset()
{
    // All slots become no action, so the chain needs no scale and is cacheable; the flags are set
    // to match.
    chordChangeValue.store(chordChangeNone, std::memory_order_relaxed);
    for (auto& slot : fxValues)
        slot.store(noAction, std::memory_order_relaxed);
    dataString.clear();
    fxDataString.clear();
    chordChangeDataString.clear();
    needsAScale.store(false, std::memory_order_relaxed);
    cacheable.store(true, std::memory_order_relaxed);
    announceChange();
}

// With firstInputChord empty, the next transformation becomes the first chord again, and no held
// chord can match the emptied previous input.
void InputTransformer::clearPreviousChord()
{
    previousInputChord.clearQuick();
    firstInputChord.clearQuick();
    previousOutputChord.clearQuick();
    firstOutputChord.clearQuick();
}

// Expects "<codes by comma>_<chord change>" with spaces ignored. For example, "1, 2, 0_3" sets
// slots 1, 2, 0, leaves the remaining slots at no action, and sets the chord change to 3.
// dataString keeps the whole compact text as given.
void InputTransformer::setValuesFromString(const juce::String& text)
{
    reset();
    const auto compact = text.removeCharacters(" ");
    // An empty or all-space text leaves the reset state.
    if (compact.isEmpty())
    {
        announceChange();
        return;
    }

    // The effects before the first "_", the chord change after it; a third part is not read.
    const auto parts = splitKeepingEmptyParts(compact, '_', 2);
    // A text without "_" yields one part and is not read at all.
    if (parts.size() >= 2)
    {
        fxDataString = parts[0];
        chordChangeDataString = parts[1];
        dataString = compact;

        if (fxDataString.isNotEmpty())
        {
            // Codes beyond numberOfSlots are dropped, and a token without leading digits becomes
            // 0, that is no action.
            const auto tokens = splitKeepingEmptyParts(fxDataString, ',', numberOfSlots);
            for (int i = 0; i < juce::jmin(tokens.size(), numberOfSlots); ++i)
                fxValues[(size_t) i].store(leadingInteger(tokens[i]), std::memory_order_relaxed);
        }
        // An empty chord-change part keeps chordChangeNone from reset.
        if (chordChangeDataString.isNotEmpty())
            chordChangeValue.store(leadingInteger(chordChangeDataString), std::memory_order_relaxed);
        calculateNeedsAScale();
    }
    announceChange();
}

// The actions that read the scale's root through the tonic or the closed-root limit;
// transformChord skips them when it has no scale.
bool InputTransformer::actionNeedsAScale(int code)
{
    switch (code)
    {
        case moveCloseToTonic:
        case moveAboveTonic:
        case closedRootPosition:
        case addCalculatedRootBass:
        case invertAboveTonic:
        case moveBassCloseToTonic:
        case moveBassCloseToTonicOrPreviousBass:
        case addCalculatedRootBassOrFifth:
        case addBassThenMoveCloseToTonic:
        case addBassThenMoveCloseToTonicOrPreviousBass: return true;
        default: return false;
    }
}

// These read previousOutputChord, directly or through the action they run, so their result depends
// on earlier chords and not only on the cache key.
bool InputTransformer::actionIsUncacheable(int code)
{
    switch (code)
    {
        case moveBassCloseToTonicOrPreviousBass:
        case notesCloseToPreviousChord:
        case addCalculatedRootBassOrFifth:
        case addBassThenMoveCloseToTonicOrPreviousBass: return true;
        default: return false;
    }
}

// Checks every slot, so one scale-needing or uncacheable code anywhere in the chain sets the flag
// for the whole chain.
bool InputTransformer::calculateNeedsAScale()
{
    bool scaleNeeded = false;
    bool canCache = true;
    for (auto& slot : fxValues)
    {
        const int code = slot.load(std::memory_order_relaxed);
        scaleNeeded = scaleNeeded || actionNeedsAScale(code);
        canCache = canCache && !actionIsUncacheable(code);
    }
    needsAScale.store(scaleNeeded, std::memory_order_relaxed);
    cacheable.store(canCache, std::memory_order_relaxed);
    return scaleNeeded;
}

// Writes one code per slot once any slot is set; the chord change is omitted when it is none. Only
// a chord change gives "_2", only slots give "<codes>_", and neither gives an empty string. Each
// form reads back the same through setValuesFromString.
void InputTransformer::recalculateDataStrings()
{
    fxDataString.clear();
    if (hasChain())
    {
        juce::StringArray codes;
        for (auto& slot : fxValues)
            codes.add(juce::String(slot.load(std::memory_order_relaxed)));
        fxDataString = codes.joinIntoString(",");
    }
    const int chordChange = getChordChangeValue();
    chordChangeDataString = chordChange != chordChangeNone ? juce::String(chordChange) : juce::String();
    dataString = (fxDataString.isNotEmpty() || chordChangeDataString.isNotEmpty())
                     ? fxDataString + "_" + chordChangeDataString
                     : juce::String();
    calculateNeedsAScale();
}

// An out-of-range slot or an unchanged code does nothing and announces nothing.
void InputTransformer::setFxValue(int slot, int code)
{
    if (!juce::isPositiveAndBelow(slot, numberOfSlots) || getFxValue(slot) == code)
        return;
    fxValues[(size_t) slot].store(code, std::memory_order_relaxed);
    recalculateDataStrings();
    announceChange();
}

// Out-of-range slots read as no action.
int InputTransformer::getFxValue(int slot) const
{
    if (!juce::isPositiveAndBelow(slot, numberOfSlots))
        return noAction;
    return fxValues[(size_t) slot].load(std::memory_order_relaxed);
}

// Any value is stored; only an unchanged one is ignored.
void InputTransformer::setChordChangeValue(int newValue)
{
    if (getChordChangeValue() == newValue)
        return;
    chordChangeValue.store(newValue, std::memory_order_relaxed);
    recalculateDataStrings();
    announceChange();
}

bool InputTransformer::hasChain() const
{
    for (auto& slot : fxValues)
        if (slot.load(std::memory_order_relaxed) != noAction)
            return true;
    return false;
}

// Read once per transformation, so the held-chord check, the cache key and the actions all see the
// same codes even if a slot is set meanwhile.
InputTransformer::Chain InputTransformer::readChain() const
{
    Chain chain{};
    for (int i = 0; i < numberOfSlots; ++i)
        chain[(size_t) i] = fxValues[(size_t) i].load(std::memory_order_relaxed);
    return chain;
}

// Copies of the sorted chords kept by rememberTransformation.
juce::Array<int> InputTransformer::getPreviousInputChord() const
{
    return juce::Array<int>(previousInputChord.begin(), previousInputChord.size());
}

juce::Array<int> InputTransformer::getFirstInputChord() const
{
    return juce::Array<int>(firstInputChord.begin(), firstInputChord.size());
}

juce::Array<int> InputTransformer::getPreviousOutputChord() const
{
    return juce::Array<int>(previousOutputChord.begin(), previousOutputChord.size());
}

juce::Array<int> InputTransformer::getFirstOutputChord() const
{
    return juce::Array<int>(firstOutputChord.begin(), firstOutputChord.size());
}

//==============================================================================
juce::String InputTransformer::getActionName(int code)
{
    // Out-of-range codes give an empty name, as code 7 does.
    if (!juce::isPositiveAndNotGreaterThan(code, highestActionCode))
        return {};
    return actionNames[code];
}

// Index for index parallel to getEditorActionCodes.
juce::StringArray InputTransformer::getEditorActionNames()
{
    juce::StringArray names;
    for (auto code : editorActionOrder)
        names.add(code == separatorCode ? juce::String(editorSeparator) : getActionName(code));
    return names;
}

juce::Array<int> InputTransformer::getEditorActionCodes()
{
    return juce::Array<int>(editorActionOrder, (int) std::size(editorActionOrder));
}

// Index for index parallel to getEditorChordChangeValues.
juce::StringArray InputTransformer::getEditorChordChangeNames()
{
    return {"No action", "Stop all playing notes", "Trigger a '0'", "Repeat last note trigger"};
}

juce::Array<int> InputTransformer::getEditorChordChangeValues()
{
    return {chordChangeNone, chordChangeStopAllNotes, chordChangeTriggerZero, chordChangeRepeatLastTrigger};
}

//==============================================================================
juce::Array<int> InputTransformer::getCalculatedClosedRootChord(const juce::Array<int>& chord, int base, int limit)
{
    // Empty when the chord has fewer than 3 notes or its pitch-class set matches no template.
    Chord input;
    input.addArray(chord);
    Chord closed;
    closedRootChord(input, base, limit, closed);
    return juce::Array<int>(closed.begin(), closed.size());
}

// The table entry is moved so that its root, the lowest note, lies at base plus its pitch class,
// raised an octave when below limit. Example: E G C at 64, 67, 72 is the set {0, 4, 7}, whose
// entry is {0, 4, 7}. With base 48 and limit 48 this gives {48, 52, 55}; with limit 50 the root 48
// is raised, giving {60, 64, 67}.
bool InputTransformer::closedRootChord(const Chord& chord, int base, int limit, Chord& result)
{
    fillChordMapOnce();
    result.clearQuick();
    if (chord.size() < 3)
        return false;

    int pitchClassSet = 0;
    // Notes are already clamped to 0..127, so each pitch class is in range and the mask indexes
    // the table.
    for (auto note : chord)
        pitchClassSet |= 1 << ScaleModel::pitchClassOf(note);
    const auto& entry = closedRootChordIndex.byPitchClassSet[(size_t) pitchClassSet];
    if (entry.numberOfNotes == 0)
        return false;

    const int first = entry.notes[0];
    int newFirst = base + ScaleModel::pitchClassOf(first);
    if (newFirst < limit)
        newFirst += ScaleModel::numberOfPitchClasses;
    for (int i = 0; i < entry.numberOfNotes; ++i)
        result.add(entry.notes[(size_t) i] + newFirst - first);
    return true;
}

//==============================================================================
void InputTransformer::reserveStorage()
{
    // Allocates once, on the first transformation. clearQuick keeps the storage, so later calls
    // reuse these arrays.
    if (storageReserved)
        return;
    for (auto* chord : {&previousInputChord, &firstInputChord, &previousOutputChord, &firstOutputChord, &inputScratch,
                        &workingScratch, &closedScratch})
        chord->ensureStorageAllocated(chordCapacity);
    storageReserved = true;
}

juce::Array<int> InputTransformer::transformChord(const juce::Array<int>& inputChord, const ScaleModel* scale)
{
    juce::Array<int> result;
    // Room for the clamped input plus two notes per slot, more than the one note an action can
    // add.
    result.ensureStorageAllocated(juce::jmin(inputChord.size(), maxChordNotes) + 2 * numberOfSlots);
    transformChord(inputChord, scale, result);
    return result;
}

// Compares note by note against the sorted copy rememberTransformation keeps, so an input only
// matches when its notes arrive in that order. The chain and every scale field must also be
// unchanged.
bool InputTransformer::sameAsPrevious(const Chord& input, const Chain& chain, const ScaleModel::State* scale) const
{
    if (input.size() != previousInputChord.size() || chain != previousChain || (scale != nullptr) != previousHadScale)
        return false;
    if (scale != nullptr &&
        (scale->rootNote != previousScale.rootNote || scale->numberOfJumps != previousScale.numberOfJumps ||
         !std::equal(scale->jumps.begin(), scale->jumps.begin() + scale->numberOfJumps, previousScale.jumps.begin())))
        return false;
    return std::equal(input.begin(), input.end(), previousInputChord.begin());
}

void InputTransformer::transformChord(const juce::Array<int>& inputChord, const ScaleModel* scale,
                                      juce::Array<int>& result)
{
    // An empty chord gives an empty result and leaves the remembered chords as they were.
    result.clearQuick();
    if (inputChord.isEmpty())
        return;
    reserveStorage();

    // Notes are MIDI note numbers; bounding them keeps every octave move below small.
    auto& input = inputScratch;
    input.clearQuick();
    // Only the first maxChordNotes notes are taken; 130 becomes 127 and -3 becomes 0.
    for (int i = 0; i < juce::jmin(inputChord.size(), maxChordNotes); ++i)
        input.add(juce::jlimit(lowestNote, highestNote, inputChord.getUnchecked(i)));

    const auto chain = readChain();
    // The scale is read once into a local state, so every action and the key see one scale.
    ScaleModel::State scaleState;
    const ScaleModel::State* scaleInUse = nullptr;
    if (scale != nullptr)
    {
        scale->readState(scaleState);
        scaleInUse = &scaleState;
    }

    // A held chord keeps its voicing, unless the chain or the scale changed since.
    if (sameAsPrevious(input, chain, scaleInUse))
    {
        result.addArray(previousOutputChord);
        return;
    }

    // Decided from this snapshot of the chain rather than the cacheable flag, which may describe a
    // newer chain.
    bool canCache = true;
    for (auto code : chain)
        canCache = canCache && !actionIsUncacheable(code);

    auto& working = workingScratch;
    working.clearQuick();

    bool fromCache = false;
    Key key;
    if (canCache)
    {
        buildKey(key, input, chain, scaleInUse);
        auto& cache = alreadyPrecalculatedTransformations;
        // A contended lock or a key too long for maxKeyLength just skips the cache. A hash hit
        // with different text is a miss.
        const juce::SpinLock::ScopedTryLockType lock(cache.lock);
        if (key.valid && lock.isLocked())
        {
            const auto found = cache.entries.find(hashOf(key.text.data(), key.length));
            if (found != cache.entries.end() && found->second.key.size() == (size_t) key.length &&
                std::memcmp(found->second.key.data(), key.text.data(), (size_t) key.length) == 0)
            {
                working.addArray(found->second.result);
                fromCache = true;
            }
        }
    }

    if (!fromCache)
    {
        // The actions run on a copy of the input in slot order; a scale-needing action without a
        // scale is skipped, and no action does nothing.
        working.addArray(input);
        for (auto code : chain)
        {
            if (scaleInUse == nullptr && actionNeedsAScale(code))
                continue;
            runAction(code, working, input, scaleInUse);
        }

        if (canCache && key.valid)
        {
            auto& cache = alreadyPrecalculatedTransformations;
            const juce::SpinLock::ScopedTryLockType lock(cache.lock);
            // The one allocation of a transformation: a new combination enters the bounded cache.
            if (lock.isLocked() && (int) cache.entries.size() < maxCachedTransformations)
                cache.entries.emplace(hashOf(key.text.data(), key.length),
                                      TransformationCache::Entry{std::string(key.text.data(), (size_t) key.length),
                                                                 juce::Array<int>(working.begin(), working.size())});
        }
    }

    result.addArray(working);
    // Remembered whether or not the result came from the cache, so the previous-chord actions and
    // the held-chord check see this chord next time.
    rememberTransformation(input, working, chain, scaleInUse);
}

// The first chords are set only while firstInputChord is empty, that is after construction or
// clearPreviousChord. The previous ones are replaced on every call, sorted so that index 0 is the
// bass.
void InputTransformer::rememberTransformation(const Chord& input, const Chord& output, const Chain& chain,
                                              const ScaleModel::State* scale)
{
    previousOutputChord.clearQuick();
    previousOutputChord.addArray(output);
    previousOutputChord.sort();
    previousInputChord.clearQuick();
    previousInputChord.addArray(input);
    previousInputChord.sort();
    if (firstInputChord.isEmpty())
    {
        firstInputChord.addArray(previousInputChord);
        firstOutputChord.clearQuick();
        firstOutputChord.addArray(previousOutputChord);
    }
    previousChain = chain;
    previousHadScale = scale != nullptr;
    if (scale != nullptr)
        previousScale = *scale;
}

//==============================================================================
void InputTransformer::appendToKey(Key& key, const char* text)
{
    const int length = (int) std::strlen(text);
    if (key.length + length > maxKeyLength)
    {
        key.valid = false;
        return;
    }
    std::memcpy(key.text.data() + key.length, text, (size_t) length);
    key.length += length;
}

// Digits are produced last first and written back reversed; the magnitude is widened to 64 bits so
// the lowest int negates without overflow. Example: -37 collects '7', '3', '-' and appends "-37".
void InputTransformer::appendToKey(Key& key, int value)
{
    char digits[16];
    int n = 0;
    juce::int64 magnitude = value < 0 ? -(juce::int64) value : (juce::int64) value;
    do
    {
        digits[n++] = (char) ('0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude > 0);
    if (value < 0)
        digits[n++] = '-';

    if (key.length + n > maxKeyLength)
    {
        key.valid = false;
        return;
    }
    for (int i = n - 1; i >= 0; --i)
        key.text[(size_t) key.length++] = digits[i];
}

// Example: input {60, 64, 67}, a chain starting with 1 and then no actions, and no scale give
// "60,64,67,|1,0,...|-", with one code per slot.
void InputTransformer::buildKey(Key& key, const Chord& input, const Chain& chain, const ScaleModel::State* scale)
{
    // Notes as given, then the whole chain and the scale identity, each field delimited, so that
    // no two different inputs can share a key.
    key.length = 0;
    key.valid = true;
    for (auto note : input)
    {
        appendToKey(key, note);
        appendToKey(key, ",");
    }
    appendToKey(key, "|");
    for (int i = 0; i < numberOfSlots; ++i)
    {
        if (i > 0)
            appendToKey(key, ",");
        appendToKey(key, chain[(size_t) i]);
    }
    appendToKey(key, "|");
    if (scale == nullptr)
    {
        appendToKey(key, "-");
        return;
    }
    // The scale's identity: root, then the steps back to back (as `ScaleModel::stringID`).
    appendToKey(key, scale->rootNote);
    // The steps follow the root with no separator.
    for (int i = 0; i < scale->numberOfJumps; ++i)
        appendToKey(key, scale->jumps[(size_t) i]);
}

//==============================================================================
void InputTransformer::runAction(int code, Chord& chord, const Chord& input, const ScaleModel::State* scale)
{
    constexpr int octave = ScaleModel::numberOfPitchClasses;
    // Every action that needs a scale is only run with one (see transformChord).
    const int root = scale != nullptr ? scale->rootNote : 0;
    // Example: root 2 gives tonic3 38 and tonic4 50.
    const int tonic3 = root + 3 * octave;
    const int tonic4 = root + 4 * octave;
    // Taken before any change; sorting does not alter it, and each case reads it before removing
    // notes.
    const int size = chord.size();

    switch (code)
    {
        // A single note is kept, so the chord never empties here.
        case removeBass:
            chord.sort();
            if (size >= 2)
                chord.remove(0);
            break;

        case openChord:
        {
            chord.sort();
            if (size < 2)
                break;
            // The note raised is the second one when the bass is close to it (gap under 6) or the
            // chord has two notes, else the third. Example: {60, 64, 67} gives {60, 67, 76}; {48,
            // 60, 64, 67} gives {48, 60, 67, 76}.
            const int k = (size == 2 || chord[1] - chord[0] < 6) ? 1 : 2;
            // 115 plus an octave is 127, so a raised note stays in the MIDI range.
            static constexpr int highestNoteToOpen = 115;
            if (chord[k] > highestNoteToOpen)
                break;
            const int raised = chord[k] + octave;
            chord.removeAllInstancesOf(raised); // all of them lie above note k
            chord.set(k, raised);
            chord.sort();
            break;
        }

        case keepOnlyBass:
            chord.sort();
            // removeRange(1, size - 1) leaves only the lowest note.
            if (size >= 1)
                chord.removeRange(1, size - 1);
            break;

        case moveCloseToTonic:
            chord.sort();
            // The whole chord shifts by the bass's move. Example with root 0: bass 67 (pitch class
            // 7) lands nearest to 48, at 43, so {67, 71, 74} becomes {43, 47, 50}.
            if (size >= 1)
                transpose(chord, placeNearest(ScaleModel::pitchClassOf(chord[0]), tonic4) - chord[0]);
            break;

        case moveAboveTonic:
        {
            chord.sort();
            if (size < 1)
                break;
            const int pitchClass = ScaleModel::pitchClassOf(chord[0]);
            // The bass lands in [root + 48, root + 60). Example: root 4 and bass pitch class 2
            // give 62.
            const int bass = pitchClass < root ? pitchClass + 5 * octave : pitchClass + 4 * octave;
            transpose(chord, bass - chord[0]);
            break;
        }

        case closedRootPosition:
            // The chord is left as it is with fewer than 3 notes or an unknown pitch-class set.
            if (size >= 3 && closedRootChord(chord, 4 * octave, tonic4, closedScratch))
            {
                chord.clearQuick();
                chord.addArray(closedScratch);
            }
            break;

        // The root lands at 36 plus its pitch class, whatever the scale.
        case addCalculatedRootBassWithoutScale: addCalculatedRootBassTo(chord, input, 3 * octave, 3 * octave); break;

        // As above, but the root is raised an octave when it falls below the scale's tonic3.
        case addCalculatedRootBass: addCalculatedRootBassTo(chord, input, 3 * octave, tonic3); break;

        case invertAboveTonic:
            chord.sort();
            if (size < 1)
                break;
            // Raises the bass an octave at a time while it is below tonic4, then lowers the top
            // while it stays at or above tonic4. Example with root 0: {40, 43, 47} becomes {52,
            // 55, 59}. The moves are bounded by size * maxOctaveMoves.
            for (int move = 0; move < size * maxOctaveMoves && chord[0] < tonic4; ++move)
                moveOuterNote(chord, false, chord[0] + octave);
            for (int move = 0; move < size * maxOctaveMoves && chord.getLast() - octave >= tonic4; ++move)
                moveOuterNote(chord, true, chord.getLast() - octave);
            break;

        case octaveUp:
            chord.sort();
            transpose(chord, octave);
            break;

        case addOriginalBass:
        {
            // input[0] is the first note as given, after clamping, not necessarily the lowest.
            int bass = input[0];
            if (size < 2)
            {
                chord.add(bass);
                break;
            }
            chord.sort();
            if (bass > chord[0])
            {
                // The number of whole octaves, rounded up, that bring the bass to or below the
                // current lowest note. Example: bass 64 over {55, 60} drops 1 octave to 52, and
                // separateBass then lowers it to 40.
                const juce::int64 octavesDown = (((juce::int64) bass - chord[0]) + octave - 1) / octave;
                bass = (int) juce::jmax<juce::int64>(0, bass - octavesDown * octave);
            }
            chord.add(juce::jmax(0, bass));
            chord.sort();
            separateBass(chord);
            break;
        }

        case removeBassIfNeeded:
            chord.sort();
            // The bass goes only when it already stands 6 or more below the next note: {48, 60,
            // 64} loses 48, while {60, 64, 67} is unchanged.
            if (size >= 2 && chord[1] - chord[0] >= 6)
                chord.remove(0);
            break;

        case moveBassCloseToTonic:
            chord.sort();
            if (size < 1)
                break;
            // Example with root 0: bass 67 becomes 31, the placement of pitch class 7 nearest to
            // 36.
            chord.set(0, placeNearest(ScaleModel::pitchClassOf(chord[0]), tonic3));
            separateBass(chord);
            break;

        case moveBassCloseToTonicOrPreviousBass:
        {
            chord.sort();
            if (size < 1)
                break;
            int targets[2];
            // The targets are tonic3 and, when usable, the previous output's bass.
            const int numberOfTargets = previousBassTargets(root, targets);
            // Starts above any possible distance, so the first acceptable placement passes.
            int best = 1000;
            const int bass = bestPlacement(ScaleModel::pitchClassOf(chord[0]), targets, numberOfTargets, tonic3, best);
            // When no target accepts, the bass keeps its place but is still separated.
            if (bass != notFound)
                chord.set(0, bass);
            separateBass(chord);
            break;
        }

        case notesCloseToPreviousChord: setNotesCloseToPreviousChord(chord); break;

        case moveBassCloseToRest:
        {
            chord.sort();
            if (size < 2)
                break;
            // Raises the bass by whole octaves so that it stays below the second note, leaving a
            // gap of 1 to 12. Example: {36, 64} has gap 28 and gets 2 octaves, giving {60, 64}; a
            // gap of exactly 12 is left alone.
            const juce::int64 gap = (juce::int64) chord[1] - chord[0];
            if (gap > octave)
                chord.set(0, (int) (chord[0] + ((gap - 1) / octave) * octave));
            break;
        }

        case invertRestCloseToBass:
            chord.sort();
            if (size < 2)
                break;
            // Lowers the top an octave at a time while it would still stay above the bass.
            // Example: {48, 67, 76} becomes {48, 52, 55}.
            for (int move = 0; move < size * maxOctaveMoves && chord.getLast() - octave > chord[0]; ++move)
                moveOuterNote(chord, true, chord.getLast() - octave);
            break;

        case addCalculatedRootBassOrFifth: addRootBassOrFifth(chord, input, root); break;

        case addBassThenMoveCloseToTonic:
        case addBassThenMoveCloseToTonicOrPreviousBass:
        {
            // A chord that already has a bass more than 5 below the next note only gets the move.
            const bool chordHasSeparateBass = size >= 2 && chord[1] - chord[0] > 5;
            if (!chordHasSeparateBass)
            {
                const bool inputHasSeparateBass = input.size() >= 2 && input[1] - input[0] > 5;
                // The input's first note is added when the input had its own bass, else the
                // calculated root. Both combined actions need a scale, so scale is set here.
                runAction(inputHasSeparateBass ? addOriginalBass : addCalculatedRootBass, chord, input, scale);
            }
            runAction(code == addBassThenMoveCloseToTonic ? moveBassCloseToTonic : moveBassCloseToTonicOrPreviousBass,
                      chord, input, scale);
            break;
        }

        case stackOnBass:
        {
            chord.sort();
            if (size < 2)
                break;
            const int bass = chord[0];
            // Each upper note is moved into the bass's octave, raised an octave when it would fall
            // below the bass, so all notes lie within 12 above it. Example: {48, 64, 74} becomes
            // {48, 50, 52}. A note of the bass's pitch class lands on the bass itself.
            const int bassOctave = bass - ScaleModel::pitchClassOf(bass);
            for (int i = 1; i < size; ++i)
            {
                int note = bassOctave + ScaleModel::pitchClassOf(chord[i]);
                if (note < bass)
                    note += octave;
                chord.set(i, note);
            }
            chord.sort();
            break;
        }

        case keepOnlyBassAndTop:
            chord.sort();
            // removeRange(1, size - 2) leaves only the first and last notes.
            if (size >= 2)
                chord.removeRange(1, size - 2);
            break;

        case duplicateBass:
            chord.sort();
            // Only a bass of 12 or more is doubled, so the copy stays at or above 0.
            if (size >= 1 && chord[0] >= octave)
            {
                chord.add(chord[0] - octave);
                chord.sort();
            }
            break;

        default: break;
    }
}

void InputTransformer::addCalculatedRootBassTo(Chord& chord, const Chord& input, int base, int limit)
{
    // The calculated root comes from the chain's input, not from the chord as earlier actions left
    // it. Example: input {64, 67, 72} with base 36 and limit 38 gives root 36, raised to 48.
    int bass = input[0];
    if (input.size() >= 3 && closedRootChord(input, base, limit, closedScratch))
        bass = closedScratch[0];
    chord.insert(0, bass);
    separateBass(chord);
}

int InputTransformer::previousBassTargets(int root, int* targets) const
{
    constexpr int octave = ScaleModel::numberOfPitchClasses;
    // targets[0] is always tonic3; the caller's array must hold two entries.
    targets[0] = root + 3 * octave;
    if (previousOutputChord.isEmpty())
        return 1;
    const int previousBass = previousOutputChord[0];
    // The previous output is sorted, so index 0 is its bass. It counts only strictly between root
    // + 24 and root + 48: with root 0, a previous bass of 40 gives targets {36, 40}.
    if (previousBass > root + 2 * octave && previousBass < root + 4 * octave)
    {
        targets[1] = previousBass;
        return 2;
    }
    return 1;
}

int InputTransformer::bestPlacement(int pitchClass, const int* targets, int numberOfTargets, int tonic3, int& best)
{
    // Accepts a placement when it is no farther from its target than the best so far, lies within
    // 11 of tonic3, and is no farther from the last target than from its own. best is shared by
    // reference, so later calls must beat earlier ones. Example: targets {36, 40} and pitch class
    // 7: 31 near 36 lies 9 from 40 and is rejected, while 43 near 40 is accepted.
    int accepted = notFound;
    const int lastTarget = targets[numberOfTargets - 1];
    for (int i = 0; i < numberOfTargets; ++i)
    {
        const int placed = placeNearest(pitchClass, targets[i]);
        const int distance = std::abs(targets[i] - placed);
        if (distance <= best && std::abs(placed - tonic3) < ScaleModel::numberOfPitchClasses &&
            std::abs(lastTarget - placed) <= distance)
        {
            best = distance;
            accepted = placed;
        }
    }
    return accepted;
}

void InputTransformer::addRootBassOrFifth(Chord& chord, const Chord& input, int root)
{
    const int tonic3 = root + 3 * ScaleModel::numberOfPitchClasses;
    chord.sort();
    int bass = input[0];
    if (input.size() >= 3 && closedRootChord(input, 3 * ScaleModel::numberOfPitchClasses, tonic3, closedScratch))
    {
        int targets[2];
        const int numberOfTargets = previousBassTargets(root, targets);
        const int calculatedRoot = closedScratch[0];
        int options[2] = {calculatedRoot, calculatedRoot};
        int numberOfOptions = 1;
        // With a previous output, the third note of the closed chord (the fifth of a triad such as
        // 0, 4, 7) is tried before the root. Because best is shared, the root replaces it when its
        // placement is at least as close.
        if (closedScratch.size() >= 3 && !previousOutputChord.isEmpty())
        {
            options[0] = closedScratch[2]; // the fifth first, then the root
            numberOfOptions = 2;
        }

        int best = 1000;
        int accepted = notFound;
        for (int i = 0; i < numberOfOptions; ++i)
        {
            const int placed =
                bestPlacement(ScaleModel::pitchClassOf(options[i]), targets, numberOfTargets, tonic3, best);
            if (placed != notFound)
                accepted = placed;
        }
        // Nothing fits both the tonic and the previous bass: the calculated root near the tonic.
        bass = accepted != notFound ? accepted : placeNearest(ScaleModel::pitchClassOf(calculatedRoot), tonic3);
    }
    // Fewer than 3 input notes or an unknown set leave input[0] as the bass.
    chord.insert(0, bass);
    separateBass(chord);
}

void InputTransformer::setNotesCloseToPreviousChord(Chord& chord)
{
    if (previousOutputChord.isEmpty() || chord.isEmpty())
        return;

    // When the previous output's top has drifted 6 or more semitones from the first output's top,
    // the first output becomes the reference, which pulls the voicing back toward where it began.
    const int firstTop = firstOutputChord.isEmpty() ? 0 : firstOutputChord.getLast();
    const auto& reference =
        std::abs(firstTop - previousOutputChord.getLast()) >= 6 ? firstOutputChord : previousOutputChord;
    const auto hasSeparateBass = [](const Chord& c) { return c.size() >= 4 && c[1] - c[0] >= 6; };
    // The bass is kept apart only when both chords have at least 4 notes and a bass 6 or more
    // below the next note; it is then re-added at the end.
    const int start = (hasSeparateBass(reference) && hasSeparateBass(chord)) ? 1 : 0;

    auto& result = closedScratch;
    result.clearQuick();
    if (reference.size() > start)
    {
        for (int i = start; i < chord.size(); ++i)
        {
            const int pitchClass = ScaleModel::pitchClassOf(chord[i]);
            int nearest = start;
            int distance = 1000;
            for (int j = start; j < reference.size(); ++j)
            {
                // A plain difference of pitch classes, without wrapping round the octave.
                const int d = std::abs(pitchClass - ScaleModel::pitchClassOf(reference[j]));
                if (d < distance)
                {
                    distance = d;
                    nearest = j;
                }
            }
            // The note goes above or below the nearest reference note by the pitch-class
            // difference, whichever side has the right pitch class. Example: against {60, 64, 67},
            // pitch class 11 is nearest to 67 (difference 4) and becomes 71, while pitch class 5
            // tries 69, then takes 65.
            int note = reference[nearest] + distance;
            if (ScaleModel::pitchClassOf(note) != pitchClass)
                note = reference[nearest] - distance;
            // Notes landing on the same value merge, so the chord can lose notes.
            result.addIfNotAlreadyThere(note);
        }
    }
    if (start == 1)
        result.add(chord[0]);
    chord.clearQuick();
    chord.addArray(result);
    chord.sort();
}

void InputTransformer::announceChange()
{
    // Every change is counted when a counter is attached. The action message is left out only
    // while a quiet flag is attached and set.
    if (changeCounter != nullptr)
        changeCounter->fetch_add(1, std::memory_order_relaxed);
    if (quietFlag == nullptr || !quietFlag->load(std::memory_order_relaxed))
        sendActionMessage(valuesChangedMessage);
}
