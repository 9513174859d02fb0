#include "core/ScaleModel.h"

#include "core/Tools.h"

#include <cstdio>
#include <cstring>

namespace
{
    const char* const noteNames[ScaleModel::numberOfPitchClasses] = {"C",  "C#", "D",  "D#", "E",  "F",
                                                                     "F#", "G",  "G#", "A",  "A#", "B"};

    constexpr const char* rootNoteChange = "rootNoteChange";
    constexpr const char* scaleNumberChange = "scaleNumberChange";
    constexpr const char* scaleNoteJumpArrayChange = "scaleNoteJumpArrayChange";
}

ScaleModel::ScaleModel()
{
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
    scaleNamesAndJumpArrays.add({name, jumps});
    scaleNames.add(name);
}

ScaleModel& ScaleModel::operator=(const ScaleModel& other)
{
    if (this == &other)
        return *this;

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
    setScaleNumber(defaultScaleNumber);
    // With the number already at the default, a page's own array would otherwise survive.
    setScaleNoteJumpArray(scaleNamesAndJumpArrays.getReference(defaultScaleNumber).jumps);
    calculateStringID();
}

void ScaleModel::storeRootNote(int newRootNote)
{
    rootNote = newRootNote;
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
    if (newScaleNumber == scaleNumber || !juce::isPositiveAndBelow(newScaleNumber, scaleNamesAndJumpArrays.size()))
        return;
    scaleNumber = newScaleNumber;
    setScaleNoteJumpArray(scaleNamesAndJumpArrays.getReference(newScaleNumber).jumps);
    sendActionMessage(scaleNumberChange);
}

void ScaleModel::setScaleNoteJumpArray(const juce::Array<int>& newJumps)
{
    juce::Array<int> bounded(newJumps.getRawDataPointer(), juce::jmin(newJumps.size(), maxJumpArrayLength));
    if (bounded == scaleNoteJumpArray)
        return;
    scaleNoteJumpArray = bounded;
    calculateStringID();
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
        jumps.add(juce::CharacterFunctions::isDigit(character) ? (int) (character - '0') : 0);
    }
    setScaleNoteJumpArray(jumps);
}

void ScaleModel::calculateStringID()
{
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
    const int number = scaleNames.indexOf(scaleName, false);
    if (root < 0 || number < 0)
        return;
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
    // Single writer (the message thread): odd sequence while writing, even when consistent.
    const auto sequence = stateSequence.load(std::memory_order_relaxed);
    stateSequence.store(sequence + 1, std::memory_order_relaxed);
    std::atomic_thread_fence(std::memory_order_release);
    sharedRootNote.store(rootNote, std::memory_order_relaxed);
    sharedNumberOfJumps.store(scaleNoteJumpArray.size(), std::memory_order_relaxed);
    for (int i = 0; i < scaleNoteJumpArray.size(); ++i)
        sharedJumps[(size_t) i].store(scaleNoteJumpArray.getUnchecked(i), std::memory_order_relaxed);
    stateSequence.store(sequence + 2, std::memory_order_release);
}

void ScaleModel::readState(State& state) const
{
    // A writer is done within microseconds; should it be preempted mid-write, the reader gives
    // up after a bounded number of tries and takes the mix it read (every value stays in range).
    static constexpr int maxAttempts = 64;
    for (int attempt = 0; attempt < maxAttempts; ++attempt)
    {
        const auto before = stateSequence.load(std::memory_order_acquire);
        if ((before & 1u) != 0 && attempt + 1 < maxAttempts)
            continue;
        state.rootNote = sharedRootNote.load(std::memory_order_relaxed);
        state.numberOfJumps = juce::jlimit(0, maxJumpArrayLength, sharedNumberOfJumps.load(std::memory_order_relaxed));
        for (int i = 0; i < state.numberOfJumps; ++i)
            state.jumps[(size_t) i] = sharedJumps[(size_t) i].load(std::memory_order_relaxed);
        std::atomic_thread_fence(std::memory_order_acquire);
        if (stateSequence.load(std::memory_order_relaxed) == before)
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
    for (int i = 0; i < numberOfPitchClasses; ++i)
        if (name.equalsIgnoreCase(noteNames[i]))
            return i;
    return -1;
}

juce::StringArray ScaleModel::getSuggestedScalesForChords(const juce::StringArray& chordNames,
                                                          const juce::Array<juce::Array<int>>& chords,
                                                          bool appendAllFittingScales) const
{
    juce::ignoreUnused(chordNames, chords, appendAllFittingScales);
    return {};
}
