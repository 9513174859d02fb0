#pragma once

#include <juce_core/juce_core.h>

#include <memory>

/** A hash map whose storage is reserved once, at construction, so that setting and removing
    entries never allocates. The page engine keeps its held notes and sounding notes in these on
    the audio thread.

    Entries are visited in the order of a `juce::HashMap` with the same number of slots: slots in
    ascending order (slot = the hash function's value for the slot count), and within a slot the
    most recently added key first; setting a key that is present keeps its place. (Unlike a
    `juce::HashMap`, the slot count never grows.) When every entry is taken, `set` refuses new keys.

    Not thread-safe: used by one thread at a time.
*/
template <typename KeyType, typename ValueType, typename HashFunctionType = juce::DefaultHashFunctions>
class FixedHashMap
{
public:
    /** Slots of the maps the page engine uses. */
    static constexpr int defaultNumSlots = 101;

    struct Entry
    {
        KeyType key{};
        ValueType value{};
        int next = -1;
    };

    /** Reserves room for `capacity` entries (at least 1) spread over `numSlots` slots. Allocates. */
    explicit FixedHashMap(int capacity, int numSlots = defaultNumSlots)
        : maxEntries(juce::jmax(1, capacity)), slotCount(juce::jmax(1, numSlots)),
          entries(new Entry[(size_t) maxEntries]), slots(new int[(size_t) slotCount])
    {
        for (int i = 0; i < slotCount; ++i)
            slots[(size_t) i] = -1;
        for (int i = 0; i < maxEntries; ++i)
            entries[(size_t) i].next = i + 1 < maxEntries ? i + 1 : -1;
        firstFree = 0;
    }

    int size() const noexcept { return count; }
    bool isEmpty() const noexcept { return count == 0; }
    bool isFull() const noexcept { return count == maxEntries; }
    int getNumSlots() const noexcept { return slotCount; }
    int getCapacity() const noexcept { return maxEntries; }

    bool contains(const KeyType& key) const noexcept { return indexOf(key) >= 0; }

    /** The value of the key, or null when the key is absent. */
    ValueType* find(const KeyType& key) noexcept
    {
        const int index = indexOf(key);
        return index >= 0 ? &entries[(size_t) index].value : nullptr;
    }

    const ValueType* find(const KeyType& key) const noexcept
    {
        const int index = indexOf(key);
        return index >= 0 ? &entries[(size_t) index].value : nullptr;
    }

    /** A copy of the key's value, or a default value when the key is absent. */
    ValueType operator[](const KeyType& key) const
    {
        const auto* value = find(key);
        return value != nullptr ? *value : ValueType();
    }

    /** Sets the key's value, adding the key at the front of its slot when it is new. Returns false
        (and changes nothing) when the key is new and the map is full.
    */
    bool set(const KeyType& key, const ValueType& value)
    {
        if (auto* existing = find(key))
        {
            *existing = value;
            return true;
        }
        if (firstFree < 0)
            return false;

        const int index = firstFree;
        auto& entry = entries[(size_t) index];
        firstFree = entry.next;
        const int slot = slotOf(key);
        entry.key = key;
        entry.value = value;
        entry.next = slots[(size_t) slot];
        slots[(size_t) slot] = index;
        ++count;
        return true;
    }

    /** Removes the key; returns false when it was absent. */
    bool remove(const KeyType& key) noexcept
    {
        const int slot = slotOf(key);
        int previous = -1;
        for (int index = slots[(size_t) slot]; index >= 0; index = entries[(size_t) index].next)
        {
            if (entries[(size_t) index].key == key)
            {
                unlink(slot, previous, index);
                return true;
            }
            previous = index;
        }
        return false;
    }

    /** Removes every entry; its cost grows with the number of entries, not the capacity. */
    void clear() noexcept
    {
        if (count == 0)
            return;
        for (int slot = 0; slot < slotCount; ++slot)
        {
            int index = slots[(size_t) slot];
            while (index >= 0)
            {
                const int next = entries[(size_t) index].next;
                entries[(size_t) index].next = firstFree;
                firstFree = index;
                index = next;
            }
            slots[(size_t) slot] = -1;
        }
        count = 0;
    }

    /** Calls visit(key, value) for every entry in the map's order. The visit may change values but
        must not add or remove keys.
    */
    template <typename Visit> void forEach(Visit&& visit)
    {
        if (count == 0)
            return;
        for (int slot = 0; slot < slotCount; ++slot)
            for (int index = slots[(size_t) slot]; index >= 0; index = entries[(size_t) index].next)
                visit(static_cast<const KeyType&>(entries[(size_t) index].key), entries[(size_t) index].value);
    }

    template <typename Visit> void forEach(Visit&& visit) const
    {
        if (count == 0)
            return;
        for (int slot = 0; slot < slotCount; ++slot)
            for (int index = slots[(size_t) slot]; index >= 0; index = entries[(size_t) index].next)
                visit(entries[(size_t) index].key, entries[(size_t) index].value);
    }

    /** Like forEach, stopping at (and returning true for) the first entry the visit answers true. */
    template <typename Visit> bool anyOf(Visit&& visit) const
    {
        if (count == 0)
            return false;
        for (int slot = 0; slot < slotCount; ++slot)
            for (int index = slots[(size_t) slot]; index >= 0; index = entries[(size_t) index].next)
                if (visit(entries[(size_t) index].key, entries[(size_t) index].value))
                    return true;
        return false;
    }

private:
    int slotOf(const KeyType& key) const noexcept
    {
        const int slot = hashFunction.generateHash(key, slotCount);
        jassert(juce::isPositiveAndBelow(slot, slotCount));
        return juce::isPositiveAndBelow(slot, slotCount) ? slot : 0;
    }

    int indexOf(const KeyType& key) const noexcept
    {
        for (int index = slots[(size_t) slotOf(key)]; index >= 0; index = entries[(size_t) index].next)
            if (entries[(size_t) index].key == key)
                return index;
        return -1;
    }

    void unlink(int slot, int previous, int index) noexcept
    {
        auto& entry = entries[(size_t) index];
        if (previous < 0)
            slots[(size_t) slot] = entry.next;
        else
            entries[(size_t) previous].next = entry.next;
        entry.next = firstFree;
        firstFree = index;
        --count;
    }

    const int maxEntries;
    const int slotCount;
    std::unique_ptr<Entry[]> entries;
    std::unique_ptr<int[]> slots;
    int firstFree = -1;
    int count = 0;
    HashFunctionType hashFunction;

    JUCE_DECLARE_NON_COPYABLE(FixedHashMap)
};
