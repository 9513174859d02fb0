#pragma once

#include <juce_core/juce_core.h>

#include <array>
#include <type_traits>

/** An ordered list with a capacity fixed at compile time, stored inline. The page engine keeps
    its per-tick state in these so that nothing on the audio thread allocates: a full list refuses
    further entries (`add` returns false) and the caller decides what gives way.
    Not thread-safe; used by the one thread that runs a sequencer.
*/
template <typename Element, int Capacity> class FixedList
{
    static_assert(Capacity > 0, "a fixed list needs room for at least one element");
    static_assert(std::is_trivially_copyable_v<Element>, "elements are moved by plain copies");

public:
    static constexpr int capacity = Capacity;

    /** Number of elements held. */
    int size() const noexcept { return count; }
    bool isEmpty() const noexcept { return count == 0; }
    bool isFull() const noexcept { return count == Capacity; }

    /** Element at index (0 .. size-1, checked in debug builds). */
    Element& operator[](int index) noexcept
    {
        jassert(juce::isPositiveAndBelow(index, count));
        return items[(size_t) index];
    }
    const Element& operator[](int index) const noexcept
    {
        jassert(juce::isPositiveAndBelow(index, count));
        return items[(size_t) index];
    }

    Element* begin() noexcept { return items.data(); }
    Element* end() noexcept { return items.data() + count; }
    const Element* begin() const noexcept { return items.data(); }
    const Element* end() const noexcept { return items.data() + count; }

    /** Appends a copy; false (and nothing changes) when the list is full. */
    bool add(const Element& element) noexcept
    {
        if (count == Capacity)
            return false;
        items[(size_t) count++] = element;
        return true;
    }

    /** Inserts at index (clamped to 0..size), moving later elements up; false when full. */
    bool insert(int index, const Element& element) noexcept
    {
        if (count == Capacity)
            return false;
        index = juce::jlimit(0, count, index);
        for (int i = count; i > index; --i)
            items[(size_t) i] = items[(size_t) (i - 1)];
        items[(size_t) index] = element;
        ++count;
        return true;
    }

    /** Removes the element at index, keeping the order of the others. */
    void remove(int index) noexcept
    {
        if (!juce::isPositiveAndBelow(index, count))
            return;
        for (int i = index + 1; i < count; ++i)
            items[(size_t) (i - 1)] = items[(size_t) i];
        --count;
    }

    /** Removes every element for which the predicate is true, keeping the order of the others.
        Returns the number removed.
    */
    template <typename Predicate> int removeIf(Predicate&& shouldRemove) noexcept
    {
        int kept = 0;
        for (int i = 0; i < count; ++i)
            if (!shouldRemove(items[(size_t) i]))
                items[(size_t) kept++] = items[(size_t) i];
        const int removed = count - kept;
        count = kept;
        return removed;
    }

    /** Index of the first element equal to value, or -1. */
    int indexOf(const Element& value) const noexcept
    {
        for (int i = 0; i < count; ++i)
            if (items[(size_t) i] == value)
                return i;
        return -1;
    }

    bool contains(const Element& value) const noexcept { return indexOf(value) >= 0; }

    void clear() noexcept { count = 0; }

    /** Shortens the list to at most newSize elements. */
    void truncate(int newSize) noexcept { count = juce::jlimit(0, count, newSize); }

private:
    std::array<Element, (size_t) Capacity> items{};
    int count = 0;
};
