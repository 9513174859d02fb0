/*
 * Implements a page's scale: a fixed table of named jump arrays built in the constructor, setters
 * that keep root, number, jump array, `stringID` and a two-copy shared state in step, and a
 * lock-free reader for the engine thread. A setter stores the field, counts it through `changed`,
 * recomputes `stringID` where the identity text changes, publishes root and jump array to the copy
 * that is not current, then posts its action message. `readState` and `writeStringID` let another
 * thread copy the scale and print its identity without allocating. `getSuggestedScalesForChords`
 * turns chords into candidate pitch-class sets and tests every root against every table entry to
 * rank the scales that fit.
 */
#include "core/ScaleModel.h"

#include "core/InputTransformer.h"
#include "core/Tools.h"

#include <algorithm>

#include <cstdio>
#include <cstring>

namespace
{
    // Indexed by pitch class, sharps only; used both to print and to parse note names.
    const char* const noteNames[ScaleModel::numberOfPitchClasses] = {"C",  "C#", "D",  "D#", "E",  "F",
                                                                     "F#", "G",  "G#", "A",  "A#", "B"};

    constexpr const char* rootNoteChange = "rootNoteChange";
    constexpr const char* scaleNumberChange = "scaleNumberChange";
    constexpr const char* scaleNoteJumpArrayChange = "scaleNoteJumpArrayChange";
}

ScaleModel::ScaleModel()
{
    // Each array starts with 0 for the root, then the semitone step to each next degree, without
    // the step back to the octave: Major from root 0 sums to 0, 2, 4, 5, 7, 9, 11. The order of
    // these calls fixes the scale numbers, so "Chromatic" is 2 and "User defined" is 3, matching
    // `defaultScaleNumber` and `userDefinedScaleNumber`.
    addToScaleNamesAndJumpArrays("Major", {0, 2, 2, 1, 2, 2, 2});
    addToScaleNamesAndJumpArrays("Minor", {0, 2, 1, 2, 2, 1, 2});
    addToScaleNamesAndJumpArrays("Chromatic", {0, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1});
    addToScaleNamesAndJumpArrays("User defined", {0});
    addToScaleNamesAndJumpArrays("Harmonic Minor", {0, 2, 1, 2, 2, 1, 3});
    addToScaleNamesAndJumpArrays("Melodic Minor", {0, 2, 1, 2, 2, 2, 2});
    addToScaleNamesAndJumpArrays("Major Pentatonic", {0, 2, 2, 3, 2});
    addToScaleNamesAndJumpArrays("Minor Pentatonic", {0, 3, 2, 2, 3});
    addToScaleNamesAndJumpArrays("Blues", {0, 3, 2, 1, 1, 3});
    addToScaleNamesAndJumpArrays("Ionian", {0, 2, 2, 1, 2, 2, 2});
    addToScaleNamesAndJumpArrays("Dorian", {0, 2, 1, 2, 2, 2, 1});
    addToScaleNamesAndJumpArrays("Phrygian", {0, 1, 2, 2, 2, 1, 2});
    addToScaleNamesAndJumpArrays("Lydian", {0, 2, 2, 2, 1, 2, 2});
    addToScaleNamesAndJumpArrays("Mixolydian", {0, 2, 2, 1, 2, 2, 1});
    addToScaleNamesAndJumpArrays("Aeolian", {0, 2, 1, 2, 2, 1, 2});
    addToScaleNamesAndJumpArrays("Locrian", {0, 1, 2, 2, 1, 2, 2});
    addToScaleNamesAndJumpArrays("Dorian Pentatonic", {0, 2, 1, 4, 2});
    addToScaleNamesAndJumpArrays("Mixolydian Pentatonic", {0, 4, 1, 2, 3});
    jassert(scaleNamesAndJumpArrays.size() == numberOfScales);

    init();
}

ScaleModel::~ScaleModel() = default;

void ScaleModel::addToScaleNamesAndJumpArrays(const juce::String& name, const juce::Array<int>& jumps)
{
    // The two lists stay parallel: an index into `scaleNames` is the scale number, which
    // `setFromScaleString` and `getScaleNameIncludingRoot` rely on.
    scaleNamesAndJumpArrays.add({name, jumps});
    scaleNames.add(name);
}

ScaleModel& ScaleModel::operator=(const ScaleModel& other)
{
    if (this == &other)
        return *this;

    // Order matters: the number loads the table's array, then the other scale's own array
    // overwrites it; each setter skips equal values, so only changed fields send messages.
    setRootNote(other.rootNote);
    setScaleNumber(other.scaleNumber);
    // The steps are copied as well: a "User defined" scale (or any array set after the number)
    // would otherwise turn into the table's array.
    setScaleNoteJumpArray(other.scaleNoteJumpArray);
    return *this;
}

void ScaleModel::init()
{
    if (rootNote != 0)
    {
        storeRootNote(0);
        sendActionMessage(rootNoteChange);
    }
    // `scaleNumber` starts at -1, so in the constructor this always selects "Chromatic"; later it
    // does nothing when the number is already 2.
    setScaleNumber(defaultScaleNumber);
    // With the number already at the default, a page's own array would otherwise survive.
    setScaleNoteJumpArray(scaleNamesAndJumpArrays.getReference(defaultScaleNumber).jumps);
    // Keeps `stringID` in step even when neither the root nor the array changed above.
    calculateStringID();
}

void ScaleModel::changed() noexcept
{
    // Relaxed: the counter is only a count, and no other data is ordered by it.
    if (changeCounter != nullptr)
        changeCounter->fetch_add(1, std::memory_order_relaxed);
}

void ScaleModel::storeRootNote(int newRootNote)
{
    // No range check here; `setRootNote` checks it and `init` passes 0. The caller sends the
    // message.
    rootNote = newRootNote;
    changed();
    calculateStringID();
    publishState();
}

void ScaleModel::setRootNote(int newRootNote)
{
    if (newRootNote == rootNote || newRootNote < 0 || newRootNote >= numberOfPitchClasses)
        return;
    storeRootNote(newRootNote);
    sendActionMessage(rootNoteChange);
}

void ScaleModel::setScaleNumber(int newScaleNumber)
{
    // `isPositiveAndBelow` rejects negative numbers and any number past the table. Setting the
    // number and then the array can advance the change counter twice in one call.
    if (newScaleNumber == scaleNumber || !juce::isPositiveAndBelow(newScaleNumber, scaleNamesAndJumpArrays.size()))
        return;
    scaleNumber = newScaleNumber;
    changed();
    setScaleNoteJumpArray(scaleNamesAndJumpArrays.getReference(newScaleNumber).jumps);
    sendActionMessage(scaleNumberChange);
}

void ScaleModel::setScaleNoteJumpArray(const juce::Array<int>& newJumps)
{
    // Copies at most 64 entries, so longer input is cut before the comparison; the entries
    // themselves are not checked.
    juce::Array<int> bounded(newJumps.getRawDataPointer(), juce::jmin(newJumps.size(), maxJumpArrayLength));
    if (bounded == scaleNoteJumpArray)
        return;
    scaleNoteJumpArray = bounded;
    changed();
    calculateStringID();
    // Published before the message is posted, so the engine thread can read the new steps as soon
    // as they are stored.
    publishState();
    sendActionMessage(scaleNoteJumpArrayChange);
}

juce::String ScaleModel::getScaleNoteJumpArrayAsString() const
{
    juce::String text;
    for (auto jump : scaleNoteJumpArray)
        text << jump;
    return text;
}

void ScaleModel::setScaleNoteJumpArrayFromString(const juce::String& text)
{
    juce::Array<int> jumps;
    for (auto character : text)
    {
        if (jumps.size() >= maxJumpArrayLength)
            break;
        // Each character is one entry: "02x1" gives {0, 2, 0, 1}; reading stops after 64
        // characters.
        jumps.add(juce::CharacterFunctions::isDigit(character) ? (int) (character - '0') : 0);
    }
    setScaleNoteJumpArray(jumps);
}

void ScaleModel::calculateStringID()
{
    // Example: root 9 with the Minor steps gives "9" + "0212212" = "90212212".
    stringID = juce::String(rootNote) + getScaleNoteJumpArrayAsString();
}

juce::String ScaleModel::getScaleNameIncludingRoot() const
{
    return getNoteName(rootNote) + " " + scaleNames[scaleNumber];
}

void ScaleModel::setFromScaleString(const juce::String& scaleText)
{
    const auto rootText = Tools::getBaseNoteFromScaleName(scaleText);
    if (rootText.isEmpty())
        return;
    const auto scaleName = Tools::getScaleFromScaleName(scaleText).trim();
    const int root = getPitchClassForNoteName(rootText);
    // Case-sensitive, exact match against the table names.
    const int number = scaleNames.indexOf(scaleName, false);
    if (root < 0 || number < 0)
        return;
    // Selecting "User defined" this way loads the table's {0}, unless that number was already
    // selected.
    setRootNote(root);
    setScaleNumber(number);
}

juce::Array<int> ScaleModel::getTableJumpArray(int index) const
{
    if (!juce::isPositiveAndBelow(index, scaleNamesAndJumpArrays.size()))
        return {};
    return scaleNamesAndJumpArrays.getReference(index).jumps;
}

void ScaleModel::publishState()
{
    // Single writer: only the message thread publishes, so a relaxed read of the index is enough.
    // The copy not current is written while its sequence is odd (for example 4, then 5 while
    // writing, then 6), and the release fence makes the odd value visible before any data store.
    const int next = 1 - currentSharedState.load(std::memory_order_relaxed);
    auto& shared = sharedStates[(size_t) next];
    const auto sequence = shared.sequence.load(std::memory_order_relaxed);
    shared.sequence.store(sequence + 1, std::memory_order_relaxed);
    std::atomic_thread_fence(std::memory_order_release);
    shared.rootNote.store(rootNote, std::memory_order_relaxed);
    shared.numberOfJumps.store(scaleNoteJumpArray.size(), std::memory_order_relaxed);
    for (int i = 0; i < scaleNoteJumpArray.size(); ++i)
        shared.jumps[(size_t) i].store(scaleNoteJumpArray.getUnchecked(i), std::memory_order_relaxed);
    shared.sequence.store(sequence + 2, std::memory_order_release);
    currentSharedState.store(next, std::memory_order_release);
}

void ScaleModel::readState(State& state) const
{
    // A retry is needed only when the message thread made the other copy current and began to
    // rewrite this one during the read. The reader never waits for a writer: after this many
    // retries (the message thread would have to change the scale as often during one read) it
    // takes what it read; every value is still in range.
    static constexpr int maxAttempts = 1000;
    for (int attempt = 0; attempt < maxAttempts; ++attempt)
    {
        // Readers take the current copy; an odd sequence there means the writer has flipped twice
        // and is rewriting this copy, so the attempt is retried.
        const auto& shared = sharedStates[(size_t) currentSharedState.load(std::memory_order_acquire)];
        const auto before = shared.sequence.load(std::memory_order_acquire);
        if ((before & 1u) != 0)
            continue;
        state.rootNote = shared.rootNote.load(std::memory_order_relaxed);
        // Bounding the count keeps a torn value from indexing past `jumps`.
        state.numberOfJumps = juce::jlimit(0, maxJumpArrayLength, shared.numberOfJumps.load(std::memory_order_relaxed));
        for (int i = 0; i < state.numberOfJumps; ++i)
            state.jumps[(size_t) i] = shared.jumps[(size_t) i].load(std::memory_order_relaxed);
        // The acquire fence orders the data loads before the second sequence load; an unchanged
        // even sequence proves no write overlapped the read. If every attempt saw an odd sequence,
        // `state` keeps what the caller passed in.
        std::atomic_thread_fence(std::memory_order_acquire);
        if (shared.sequence.load(std::memory_order_relaxed) == before)
            return;
    }
}

int ScaleModel::writeStringID(const State& state, char* buffer, int capacity)
{
    int length = 0;
    auto append = [&](int value)
    {
        char digits[16];
        const int n = std::snprintf(digits, sizeof(digits), "%d", value);
        // One byte is always left for the terminator: with capacity 9, "00221222" (8 characters)
        // fits, while with capacity 8 the last digit fails. On -1 the buffer may hold a partial
        // text without a terminator.
        if (n < 0 || length + n >= capacity)
            return false;
        std::memcpy(buffer + length, digits, (size_t) n);
        length += n;
        return true;
    };
    if (capacity <= 0)
        return -1;
    if (!append(state.rootNote))
        return -1;
    for (int i = 0; i < state.numberOfJumps; ++i)
        if (!append(state.jumps[(size_t) i]))
            return -1;
    buffer[length] = 0;
    return length;
}

juce::String ScaleModel::getNoteName(int pitchClass)
{
    if (!juce::isPositiveAndBelow(pitchClass, numberOfPitchClasses))
        return {};
    return noteNames[pitchClass];
}

int ScaleModel::getPitchClassForNoteName(const juce::String& name)
{
    // Linear, case-insensitive search; flat names such as "Db" give -1.
    for (int i = 0; i < numberOfPitchClasses; ++i)
        if (name.equalsIgnoreCase(noteNames[i]))
            return i;
    return -1;
}

namespace
{
    using PitchClassSet = juce::Array<int>;

    // Reduces notes to pitch classes, drops duplicates and sorts: {64, 60, 72, 67} gives {0, 4,
    // 7}.
    PitchClassSet sortedPitchClasses(const juce::Array<int>& notes)
    {
        PitchClassSet set;
        for (auto note : notes)
            set.addIfNotAlreadyThere(ScaleModel::pitchClassOf(note));
        set.sort();
        return set;
    }

    /** Adds the root and the top of the chord's closed root position; nothing for a chord that
        the chord table does not know. */
    void addRootAndTop(const juce::Array<int>& chord, PitchClassSet& set)
    {
        // An empty result means the chord table does not know the chord, and nothing is added.
        const auto closed = InputTransformer::getCalculatedClosedRootChord(sortedPitchClasses(chord), 24, 24);
        if (closed.isEmpty())
            return;
        set.addIfNotAlreadyThere(ScaleModel::pitchClassOf(closed.getFirst()));
        set.addIfNotAlreadyThere(ScaleModel::pitchClassOf(closed.getLast()));
    }

    bool isMajorOrMinorName(const juce::String& name)
    {
        // "Harmonic Minor" joins the major and minor group; "Melodic Minor" does not.
        return name == "Major" || name == "Minor" || name == "Harmonic Minor";
    }

    bool isModeName(const juce::String& name)
    {
        static const juce::StringArray modes{"Ionian",     "Dorian",  "Phrygian", "Lydian",
                                             "Mixolydian", "Aeolian", "Locrian"};
        return modes.contains(name);
    }

    void sortByCharacterCodes(juce::StringArray& texts)
    {
        // Ascending by `juce::String`'s case-sensitive `operator<`.
        std::sort(texts.begin(), texts.end(), [](const juce::String& a, const juce::String& b) { return a < b; });
    }

    /** The tonic triad or seventh chord of a "Major" or "Minor" scale text equals the chord's
        pitch classes. */
    bool tonicMatches(const juce::String& scaleText, const PitchClassSet& chord)
    {
        const int e = ScaleModel::getPitchClassForNoteName(Tools::getBaseNoteFromScaleName(scaleText));
        const auto scaleName = Tools::getScaleFromScaleName(scaleText);
        int third = 0;
        int seventh = 0;
        // "Harmonic Minor" contains "Minor" and so takes the minor third and seventh. Example: "A
        // Minor" has e = 9, so the triad is {0, 4, 9} and the seventh chord {0, 4, 7, 9};
        // `sortedPitchClasses` folds sums above 11.
        if (scaleName.contains("Major"))
        {
            third = 4;
            seventh = 11;
        }
        else if (scaleName.contains("Minor"))
        {
            third = 3;
            seventh = 10;
        }
        else
            return false;
        const auto triad = sortedPitchClasses({e, e + third, e + 7});
        const auto seventhChord = sortedPitchClasses({e, e + third, e + 7, e + seventh});
        return chord == triad || chord == seventhChord;
    }
}

juce::StringArray ScaleModel::getSuggestedScalesForChords(const juce::StringArray& chordNames,
                                                          const juce::Array<juce::Array<int>>& chords,
                                                          bool appendAllFittingScales) const
{
    const int numberOfChords = chordNames.size();
    // A chord the list does not hold, or beyond the number of chords, counts as an empty chord.
    auto chordAt = [&](int index)
    {
        // Bounded by both counts, so a mismatch between the two lists never reads past `chords`.
        return juce::isPositiveAndBelow(index, juce::jmin(numberOfChords, chords.size())) ? chords.getReference(index)
                                                                                          : juce::Array<int>();
    };

    juce::Array<PitchClassSet> candidates;
    {
        // Three candidate sets, from the most complete to the sparsest: every pitch class; the
        // whole first chord plus the root and top of each later chord; the root and top of every
        // chord. Sets with fewer than 3 pitch classes are dropped.
        PitchClassSet allNotes;
        for (int i = 0; i < numberOfChords; ++i)
            for (auto note : chordAt(i))
                allNotes.addIfNotAlreadyThere(ScaleModel::pitchClassOf(note));

        PitchClassSet firstChordThenRootsAndTops;
        for (auto note : chordAt(0))
            firstChordThenRootsAndTops.addIfNotAlreadyThere(ScaleModel::pitchClassOf(note));
        for (int i = 1; i < numberOfChords; ++i)
            addRootAndTop(chordAt(i), firstChordThenRootsAndTops);

        PitchClassSet rootsAndTops;
        for (int i = 0; i < numberOfChords; ++i)
            addRootAndTop(chordAt(i), rootsAndTops);

        static constexpr int minimumPitchClasses = 3;
        for (auto* set : {&allNotes, &firstChordThenRootsAndTops, &rootsAndTops})
            if (set->size() >= minimumPitchClasses)
                candidates.add(*set);
    }

    juce::StringArray all;
    juce::StringArray majorMinor;
    juce::StringArray modes;
    // Candidates are tried in order until one yields a fitting major or minor scale. `majorMinor`
    // and `modes` collect across every candidate tried, while `all` takes only the first candidate
    // kept.
    for (int candidate = 0; candidate < candidates.size(); ++candidate)
    {
        const auto& set = candidates.getReference(candidate);
        for (int root = 0; root < numberOfPitchClasses; ++root)
        {
            for (const auto& entry : scaleNamesAndJumpArrays)
            {
                PitchClassSet scalePitchClasses;
                // Sums the steps from the root: root 2 with the Major steps gives 2, 4, 6, 7, 9,
                // 11, 1.
                int running = root;
                for (auto jump : entry.jumps)
                {
                    running = ScaleModel::pitchClassOf(running + jump);
                    scalePitchClasses.add(running);
                }
                // "User defined" holds only {0} and gives the root alone, so against candidates of
                // at least three pitch classes it never fits.
                bool fits = !scalePitchClasses.isEmpty();
                for (auto pitchClass : set)
                    fits = fits && scalePitchClasses.contains(pitchClass);
                if (!fits)
                    continue;

                const auto text = getNoteName(root) + " " + entry.name;
                if (candidate == 0)
                    all.add(text);
                if (isMajorOrMinorName(entry.name))
                    majorMinor.add(text);
                if (isModeName(entry.name))
                    modes.add(text);
            }
        }
        if (!majorMinor.isEmpty())
            break;
    }

    sortByCharacterCodes(all);
    sortByCharacterCodes(majorMinor);
    sortByCharacterCodes(modes);

    // With no chords, index -1 gives an empty chord through `chordAt`; there are then no
    // candidates, so the result is empty.
    const auto firstChord = sortedPitchClasses(chordAt(0));
    const auto lastChord = sortedPitchClasses(chordAt(numberOfChords - 1));
    juce::StringArray ranked;
    for (const auto& text : majorMinor)
    {
        // Matches are inserted at the front, so they come out in reverse sorted order, ahead of
        // the others, which keep their sorted order.
        if (tonicMatches(text, firstChord) || tonicMatches(text, lastChord))
            ranked.insert(0, text);
        else
            ranked.add(text);
    }

    juce::StringArray result;
    if (!ranked.isEmpty())
    {
        result.addArray(ranked);
        result.add(separatorEntry);
    }
    // The full list is appended only when some mode fits as well.
    if (!modes.isEmpty())
    {
        result.addArray(modes);
        if (appendAllFittingScales)
        {
            result.add(separatorEntry);
            result.addArray(all);
        }
    }
    return result;
}
