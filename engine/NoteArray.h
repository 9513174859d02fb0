#pragma once

#include "engine/NoteArrayCache.h"

#include <juce_core/juce_core.h>

/** The notes a pattern may play for the current input chord: an ascending list over the MIDI
    range (the chord's notes, the page's scale, or a mixture, by the pattern's mode) and the index
    of the entry that a step's note value 0 selects. A step's note value counts positions from
    that entry.

    The same request always gives the same array, so arrays are built once per combination and
    kept for the life of the process in `noteArrays`, shared by every sequencer.
*/
class NoteArray
{
public:
    /** Upper bound of `notes`: 128 upward and 128 downward entries with arpeggio type 1. */
    static constexpr int maxNotes = 256;
    /** Chord notes and scale steps beyond these counts are ignored (real chords and scales are
        far smaller; the bounds keep the build free of allocation).
    */
    static constexpr int maxChordNotes = 256;
    static constexpr int maxScaleNotes = 128;
    /** Room for a cache key; a request whose key does not fit is built but not cached. */
    static constexpr int maxKeyLength = 2048;

    /** What an array depends on. The pointers are read only during the call. */
    struct Request
    {
        /** The sequencer's trigger type: 0 single notes, otherwise chords. */
        int triggerType = 1;
        /** The pattern's mode, 1..8. */
        int mode = 1;
        /** The page's arpeggio type: 1 repeats every pitch in every octave, any other value repeats
            the whole base shape.
        */
        int arpType = 0;
        /** The page scale's root note (pitch class) and its jump array (first entry 0). */
        int scaleRoot = 0;
        const int* scaleJumps = nullptr;
        int numScaleJumps = 0;
        /** The transformed input chord. */
        const int* chord = nullptr;
        int numChordNotes = 0;
    };

    /** MIDI notes, ascending (with arpeggio type 1 a value may repeat). */
    juce::Array<int> notes;
    /** Index of the entry nearest the chord's first note; 0 when the array is empty. */
    int zeroIndex = 0;

    /** Replaces the contents with the array for the request. Allocation-free once `notes` has
        room for `maxNotes` (the first build on an object reserves it). Any thread.
    */
    void build(const Request& request);

    /** Writes the cache key of the request into dest (not terminated): trigger type, scale (root,
        ":", the jumps joined by ","), the chord notes joined by ",", mode and arpeggio type, the
        five parts joined by "_", for example "1_0:0,2,2,1,2,2,2_60,64,67_5_0". The separators keep
        [10,11,12] and [101,112] apart. Returns the length, or -1 when it does not fit. Any thread,
        no allocation.
    */
    static int writeCacheKey(const Request& request, char* dest, int capacity) noexcept;

    /** The cache key as text (allocates; for diagnostics and tests). */
    static juce::String getCacheKey(const Request& request);

    /** The array for the request: the cached one, or built now and cached. A combination met for
        the first time allocates its cache entry; a request that cannot be cached (key too long,
        cache full, empty array) is built into scratch, which is then returned. Any thread; the
        returned reference stays valid for the life of the process, or of scratch.
    */
    static const NoteArray& getCached(const Request& request, NoteArray& scratch);

    /** The process-wide cache, filled as combinations are met and never emptied. */
    static NoteArrayCache noteArrays;
};
