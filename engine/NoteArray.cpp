/*
 * Turns a request (scale root, scale jumps, chord, mode, trigger type, arp type) into a sorted
 * list of MIDI notes plus `zeroIndex`, the entry closest to the first chord note. `buildBase`
 * picks one octave's worth of base values and may arm a safe filter, `applySafeFilter` thins them,
 * and `build` then repeats that base up and down to fill 0..127. `getCached` turns the request
 * into a text key written into a fixed buffer without allocating, looks it up in the shared
 * `noteArrays` cache, and otherwise builds into the caller's scratch array and stores it when
 * non-empty.
 */
#include "engine/NoteArray.h"

#include "engine/FixedList.h"
#include "engine/MidiNumbers.h"

#include <cstdlib>

// Shared by every NoteArray; `getCached` reads and fills it.
NoteArrayCache NoteArray::noteArrays;

using namespace MidiNumbers;

namespace
{
    constexpr int maxEntriesPerDirection = 128;
    // Room for every scale value plus every chord note, with two to spare.
    constexpr int baseCapacity = NoteArray::maxScaleNotes + NoteArray::maxChordNotes + 2;

    using BaseList = FixedList<int, baseCapacity>;

    /** 0 for a unison, 1 for a semitone, up to 6 for a tritone. */
    int intervalClass(int pitchClassA, int pitchClassB) noexcept
    {
        // Pitch classes are 0..11, so the distance is 0..11 and folding it gives 0..6: 11 and 0
        // give a distance of 11, class 1.
        const int distance = std::abs(pitchClassA - pitchClassB);
        return juce::jmin(distance, 12 - distance);
    }

    void addIfMissing(BaseList& list, int value) noexcept
    {
        if (!list.contains(value))
            list.add(value);
    }

    void sortAscending(BaseList& list) noexcept
    {
        std::sort(list.begin(), list.end());
    }

    /** Which notes the safe filter must keep and where its walk starts. */
    struct SafeFilter
    {
        bool active = false;
        FixedList<int, 16> keep;
        int startValue = 0;
    };

    /** Drops the notes that clash by a semitone (or unison) with a kept note or with the last
        note taken, walking the sorted base from the start value round to it again.
    */
    void applySafeFilter(BaseList& base, const SafeFilter& filter) noexcept
    {
        const int n = base.size();
        if (n == 0)
            return;
        // If `indexOf` gives a negative result, the walk starts at index 0.
        const int startIndex = juce::jmax(0, base.indexOf(filter.startValue));
        auto isKept = [&filter](int pc)
        {
            for (int k : filter.keep)
                if (pitchClass(k) == pc)
                    return true;
            return false;
        };

        BaseList result;
        // The walk compares its first note against the start value, so a note a semitone from it
        // is dropped even when the start value is not in the base.
        int last = filter.startValue;
        for (int i = 0; i < n; ++i)
        {
            const int v = base[(i + startIndex) % n];
            const int u = pitchClass(v);
            if (isKept(u))
            {
                result.add(v);
                last = v;
                continue;
            }
            // A class below 2 means the same pitch class or a semitone apart. Example: base
            // {0,1,2,4}, keep {0}, start 0: 0 is kept, 1 is dropped (semitone from 0), 2 and 4 are
            // taken, giving {0,2,4}.
            bool clashes = intervalClass(u, pitchClass(last)) < 2;
            for (int k : filter.keep)
                clashes = clashes || intervalClass(u, pitchClass(k)) < 2;
            if (!clashes)
            {
                result.add(v);
                last = v;
            }
        }

        // The walk wraps round, so its last note also meets its first: a clash there drops the
        // last note unless its class is kept.
        if (result.size() >= 2)
        {
            const int lastPc = pitchClass(result[result.size() - 1]);
            if (intervalClass(lastPc, pitchClass(result[0])) < 2 && !isKept(lastPc))
                result.remove(result.size() - 1);
        }
        sortAscending(result);
        base = result;
    }

    /** The base list and its safe filter for a request (before the extension over the range). */
    void buildBase(const NoteArray::Request& request, BaseList& base, SafeFilter& filter) noexcept
    {
        // The counts are clamped here, but `first` below reads `chord[0]` whenever the clamped
        // chord count is above 0.
        const int numChord = juce::jlimit(0, NoteArray::maxChordNotes, request.numChordNotes);
        const int numJumps = juce::jlimit(0, NoteArray::maxScaleNotes, request.numScaleJumps);
        const int first = numChord > 0 ? request.chord[0] : 0;
        const int pc0 = pitchClass(first);
        const int root = request.scaleRoot;

        BaseList scale;
        BaseList folded;
        int sum = 0;
        // Scale values are the root plus the running sum of the jumps. Folding lowers each value
        // at or above pc0 + 12 by an octave: root 0, jumps 2,12 and chord[0] 62 (pc0 2) give scale
        // {2,14} and folded {2,2}, so base values may repeat.
        for (int i = 0; i < numJumps; ++i)
        {
            sum += request.scaleJumps[i];
            const int s = root + sum;
            scale.add(s);
            folded.add(s < pc0 + 12 ? s : s - 12);
        }

        auto makeSafe = [&filter, root](int startValue)
        {
            filter.active = true;
            filter.keep.add(root);
            filter.startValue = startValue;
        };

        // Trigger type 0 always starts from the folded scale; the mode only decides whether the
        // chord's first pitch class joins it and whether the filter runs.
        if (request.triggerType == 0)
        {
            base = folded;
            if (request.mode != 3 && request.mode != 4)
                addIfMissing(base, pc0);
            if (request.mode == 4)
                makeSafe(root);
            else if (request.mode == 6 || request.mode == 8)
            {
                makeSafe(first);
                if (pc0 != root)
                    filter.keep.add(pc0);
            }
        }
        else
        {
            switch (request.mode)
            {
                case 1:
                    for (int i = 0; i < numChord; ++i)
                        addIfMissing(base, request.chord[i]);
                    break;
                case 3: base = scale; break;
                case 4:
                    base = scale;
                    makeSafe(root);
                    break;
                case 5:
                case 6:
                    base = folded;
                    for (int i = 0; i < numChord; ++i)
                        addIfMissing(base, pitchClass(request.chord[i]));
                    if (request.mode == 6)
                    {
                        makeSafe(first);
                        for (int i = 0; i < numChord; ++i)
                            if (!filter.keep.contains(pitchClass(request.chord[i])))
                                filter.keep.add(pitchClass(request.chord[i]));
                    }
                    break;
                case 7:
                case 8:
                    base = folded;
                    addIfMissing(base, pc0);
                    if (request.mode == 8)
                    {
                        makeSafe(pc0);
                        if (pc0 != root)
                            filter.keep.add(pc0);
                    }
                    break;
                default: break; // 2 plays the chord whole; unknown modes have no notes
            }
        }

        sortAscending(base);
    }

    /** Writes text at dest + length when it fits; returns the new length or -1. */
    int appendText(char* dest, int capacity, int length, const char* text) noexcept
    {
        if (length < 0)
            return -1;
        for (; *text != 0; ++text)
        {
            if (length >= capacity)
                return -1;
            dest[length++] = *text;
        }
        return length;
    }

    int appendNumber(char* dest, int capacity, int length, int value) noexcept
    {
        char digits[16];
        int n = 0;
        // Widened to 64 bits so that negating the lowest int does not overflow.
        auto magnitude = (juce::int64) value;
        const bool negative = magnitude < 0;
        if (negative)
            magnitude = -magnitude;
        do
        {
            // Digits come out least significant first and are reversed into `text` below.
            digits[n++] = (char) ('0' + (int) (magnitude % 10));
            magnitude /= 10;
        } while (magnitude > 0);
        if (negative)
            digits[n++] = '-';

        char text[17];
        for (int i = 0; i < n; ++i)
            text[i] = digits[n - 1 - i];
        text[n] = 0;
        return appendText(dest, capacity, length, text);
    }

    int appendNumbers(char* dest, int capacity, int length, const int* values, int count) noexcept
    {
        for (int i = 0; i < count; ++i)
        {
            if (i > 0)
                length = appendText(dest, capacity, length, ",");
            length = appendNumber(dest, capacity, length, values[i]);
        }
        return length;
    }
}

void NoteArray::build(const Request& request)
{
    // Storage for `maxNotes` is reserved before clearing, so later adds can reuse it.
    notes.ensureStorageAllocated(maxNotes);
    notes.clearQuick();
    zeroIndex = 0;

    BaseList base;
    SafeFilter filter;
    buildBase(request, base, filter);
    if (filter.active)
        applySafeFilter(base, filter);

    const int n = base.size();
    if (n == 0)
        return;

    // The note that `zeroIndex` aims at; 0 when the request has no chord notes.
    const int first = request.numChordNotes > 0 ? request.chord[0] : 0;
    const int b0 = base[0];
    const int bl = base[n - 1];

    if (request.arpType == 1)
    {
        // Every pitch of the base in every octave; values may repeat.
        FixedList<int, maxEntriesPerDirection> below;
        for (int k = 0; below.size() < maxEntriesPerDirection; ++k)
        {
            // Walks the base downwards one octave lower each round: k = 0 gives base[n-1] - 12, k
            // = n gives base[n-1] - 24. The walk stops at the first value below note 0.
            const int v = base[n - 1 - (k % n)] - 12 * (k / n + 1);
            if (v < lowestNote)
                break;
            below.add(v);
        }
        // `below` was filled from high to low, so it is added reversed to keep `notes` ascending.
        for (int i = below.size() - 1; i >= 0; --i)
            notes.add(below[i]);
        for (int j = 0; j < maxEntriesPerDirection; ++j)
        {
            const int v = base[j % n] + 12 * (j / n);
            if (v > highestNote)
                break;
            notes.add(v);
        }

        // When the lowest base value is the chord note itself, it sits right after the `below`
        // entries.
        if (b0 == first)
            zeroIndex = below.size();
        else
        {
            int best = std::numeric_limits<int>::max();
            for (int i = 0; i < notes.size(); ++i)
            {
                const int distance = std::abs(notes.getUnchecked(i) - first);
                // With `<=`, a tie goes to the later entry: for notes 60,64 and first 62,
                // zeroIndex is 1.
                if (distance <= best)
                {
                    best = distance;
                    zeroIndex = i;
                }
            }
        }
        return;
    }

    // The whole base shape repeats every `period` semitones, so wide voicings stay intact.
    const int span = bl - b0;
    // The period is the smallest multiple of 12 above the base's span: span 7 gives 12, span 14
    // gives 24.
    const int period = juce::jmax(12, (span / 12 + 1) * 12);
    auto addIfNew = [this](int v)
    {
        if (!notes.contains(v))
            notes.add(v);
    };
    // The base is sorted ascending, so the first value above 127 ends the upward walk.
    for (int j = 0; j < maxEntriesPerDirection; ++j)
    {
        const int v = base[j % n] + period * (j / n);
        if (v > highestNote)
            break;
        addIfNew(v);
    }
    // Starts at j = n, so the first copy below is base[0] - period; the unshifted base was already
    // added above.
    for (int j = n; j < maxEntriesPerDirection; ++j)
    {
        const int v = base[j % n] - period * (j / n);
        if (v < lowestNote)
            break;
        addIfNew(v);
    }
    notes.sort();

    if (notes.isEmpty())
        return;
    // `notes` is sorted and duplicate-free, so the distance to `first` falls and then rises. The
    // scan stops at the first entry no closer than the best, and a tie keeps the lower note.
    // Example: notes 60,64,67 and first 65 give distances 5,1,2, so zeroIndex is 1.
    int best = std::abs(notes.getUnchecked(0) - first);
    for (int i = 1; i < notes.size(); ++i)
    {
        const int distance = std::abs(notes.getUnchecked(i) - first);
        if (distance >= best)
            break;
        best = distance;
        zeroIndex = i;
    }
}

// Each field is written in order, and `appendText` passes -1 through once the buffer is full. A
// key that does not fit therefore yields -1 and no partial key.
int NoteArray::writeCacheKey(const Request& request, char* dest, int capacity) noexcept
{
    const int numJumps = juce::jlimit(0, maxScaleNotes, request.numScaleJumps);
    const int numChord = juce::jlimit(0, maxChordNotes, request.numChordNotes);
    int length = appendNumber(dest, capacity, 0, request.triggerType);
    length = appendText(dest, capacity, length, "_");
    length = appendNumber(dest, capacity, length, request.scaleRoot);
    length = appendText(dest, capacity, length, ":");
    length = appendNumbers(dest, capacity, length, request.scaleJumps, numJumps);
    length = appendText(dest, capacity, length, "_");
    length = appendNumbers(dest, capacity, length, request.chord, numChord);
    length = appendText(dest, capacity, length, "_");
    length = appendNumber(dest, capacity, length, request.mode);
    length = appendText(dest, capacity, length, "_");
    return appendNumber(dest, capacity, length, request.arpType);
}

juce::String NoteArray::getCacheKey(const Request& request)
{
    juce::HeapBlock<char> key((size_t) maxKeyLength);
    const int length = writeCacheKey(request, key.get(), maxKeyLength);
    // A key that does not fit in `maxKeyLength` gives an empty string.
    return length < 0 ? juce::String() : juce::String(key.get(), (size_t) length);
}

const NoteArray& NoteArray::getCached(const Request& request, NoteArray& scratch)
{
    char key[maxKeyLength];
    const int keyLength = writeCacheKey(request, key, maxKeyLength);
    // A request whose key does not fit is never looked up or stored; it is built into `scratch`
    // every time.
    if (keyLength >= 0)
        if (const auto* cached = noteArrays.find(key, keyLength))
            return *cached;

    scratch.build(request);
    // Empty results are never cached. When `insert` returns null, the caller gets `scratch`, which
    // is only valid while that array lives and is not rebuilt.
    if (keyLength >= 0 && !scratch.notes.isEmpty())
        if (const auto* cached = noteArrays.insert(key, keyLength, scratch))
            return *cached;
    return scratch;
}
