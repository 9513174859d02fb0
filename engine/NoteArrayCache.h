#pragma once

#include <juce_core/juce_core.h>

#include <array>
#include <atomic>

class NoteArray;

/** The process-wide store of note arrays by cache key (see `NoteArray`). Entries are added and
    never removed, so a returned array stays valid for the life of the process. Lookups and
    insertions are lock-free, so several engines (plug-in instances, an offline render beside a
    live engine) may share it from their own threads; only an insertion allocates (its entry).
    The number of entries is bounded: once `maxEntries` are stored, new combinations are not
    cached.
*/
class NoteArrayCache
{
public:
    static constexpr int numSlots = 8192;
    static constexpr int maxEntries = 6144;

    NoteArrayCache() = default;
    ~NoteArrayCache();

    /** The array stored under the key, or null. Any thread; no allocation, no lock. */
    const NoteArray* find(const char* key, int keyLength) const noexcept;

    /** Stores a copy of the array under the key unless the key is present (then the stored array
        is returned) or the cache is full (then null). Any thread; lock-free; allocates the new
        entry.
    */
    const NoteArray* insert(const char* key, int keyLength, const NoteArray& array);

    /** Number of stored arrays. Any thread. */
    int size() const noexcept { return count.load(std::memory_order_relaxed); }

private:
    struct Entry;

    static juce::uint32 hashKey(const char* key, int keyLength) noexcept;
    static bool keyMatches(const Entry& entry, juce::uint32 hash, const char* key, int keyLength) noexcept;

    std::array<std::atomic<Entry*>, numSlots> slots{};
    std::atomic<int> count{0};

    JUCE_DECLARE_NON_COPYABLE(NoteArrayCache)
};
