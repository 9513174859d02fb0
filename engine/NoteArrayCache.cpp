/*
 * Keeps note arrays in a fixed open-addressing table of atomic entry pointers, probing linearly
 * from the key's FNV-1a hash. find walks the probe sequence until it meets the key or an empty
 * slot; insert walks the same sequence and publishes a new entry into the first empty slot with a
 * compare-and-swap. Entries are never removed, so an empty slot ends every search.
 */
#include "engine/NoteArrayCache.h"

#include "engine/NoteArray.h"

#include <cstring>
#include <memory>

struct NoteArrayCache::Entry
{
    juce::uint32 hash = 0;
    juce::HeapBlock<char> key;
    int keyLength = 0;
    NoteArray array;
};

NoteArrayCache::~NoteArrayCache()
{
    for (auto& slot : slots)
        delete slot.exchange(nullptr);
}

juce::uint32 NoteArrayCache::hashKey(const char* key, int keyLength) noexcept
{
    juce::uint32 hash = 2166136261u; // FNV-1a
    for (int i = 0; i < keyLength; ++i)
    {
        // Cast to uint8 so bytes above 127 are not sign-extended.
        hash ^= (juce::uint8) key[i];
        hash *= 16777619u;
    }
    return hash;
}

bool NoteArrayCache::keyMatches(const Entry& entry, juce::uint32 hash, const char* key, int keyLength) noexcept
{
    return entry.hash == hash && entry.keyLength == keyLength &&
           std::memcmp(entry.key.get(), key, (size_t) keyLength) == 0;
}

const NoteArray* NoteArrayCache::find(const char* key, int keyLength) const noexcept
{
    const auto hash = hashKey(key, keyLength);
    for (int probe = 0; probe < numSlots; ++probe)
    {
        // The index wraps: a hash landing on slot 8191 probes slot 0 next.
        const auto* entry = slots[(size_t) ((hash + (juce::uint32) probe) % numSlots)].load(std::memory_order_acquire);
        if (entry == nullptr)
            return nullptr;
        if (keyMatches(*entry, hash, key, keyLength))
            return &entry->array;
    }
    return nullptr;
}

const NoteArray* NoteArrayCache::insert(const char* key, int keyLength, const NoteArray& array)
{
    const auto hash = hashKey(key, keyLength);
    std::unique_ptr<Entry> fresh;
    for (int probe = 0; probe < numSlots; ++probe)
    {
        auto& slot = slots[(size_t) ((hash + (juce::uint32) probe) % numSlots)];
        auto* entry = slot.load(std::memory_order_acquire);
        if (entry == nullptr)
        {
            if (fresh == nullptr)
            {
                if (count.load(std::memory_order_relaxed) >= maxEntries)
                    return nullptr;
                fresh = std::make_unique<Entry>();
                fresh->hash = hash;
                // At least one byte, so an empty key still gets a valid allocation.
                fresh->key.malloc((size_t) juce::jmax(1, keyLength));
                std::memcpy(fresh->key.get(), key, (size_t) keyLength);
                fresh->keyLength = keyLength;
                fresh->array.notes = array.notes;
                fresh->array.zeroIndex = array.zeroIndex;
            }
            // On failure `entry` receives the slot's current entry; if it holds the same key it is
            // returned below and `fresh` is freed, otherwise `fresh` waits for the next empty
            // slot.
            if (slot.compare_exchange_strong(entry, fresh.get(), std::memory_order_acq_rel))
            {
                count.fetch_add(1, std::memory_order_relaxed);
                // Ownership passes to the table; the destructor deletes it.
                return &fresh.release()->array;
            }
            // Another thread filled the slot first; `entry` now holds its entry.
        }
        if (keyMatches(*entry, hash, key, keyLength))
            return &entry->array;
    }
    return nullptr;
}
