#pragma once

#include <array>
#include <atomic>
#include <memory>
#include <mutex>

class PatternModel;

/** The instance-wide map from pattern id to pattern. Owns every registered pattern until it is
    cleared (the plug-in model's teardown). Ids are handed out in creation order from 0 and are
    never reused.

    Patterns are registered from several threads (the message thread, the generator's workers,
    the preset scan), while the engine looks patterns up on the audio or rendering thread. Ids are
    dense, so the registry is a table of fixed-size blocks: a lookup reads two atomics and never
    waits, and only registrations take the lock, which no lookup ever needs.
*/
class PatternRegistry
{
public:
    /** Ids per block; a block is allocated when the first of its ids is handed out. */
    static constexpr int idsPerBlock = 1024;
    /** Blocks in the table; the registry holds at most `capacity` patterns. */
    static constexpr int maxBlocks = 4096;
    static constexpr int capacity = idsPerBlock * maxBlocks;

    PatternRegistry();
    /** Deletes every pattern still registered. */
    ~PatternRegistry();

    /** Gives the pattern the next free id, stores it and takes ownership. Returns the pattern,
        or null (the pattern is deleted) when the registry is full. Thread-safe, not real-time
        safe (takes the registration lock and may allocate a block). */
    PatternModel* add(std::unique_ptr<PatternModel> pattern);

    /** The pattern with that id, or null when there is none. Any thread, real-time safe:
        never waits and never allocates. */
    PatternModel* find(int id) const noexcept;

    /** The number of registered patterns. Any thread. */
    int size() const noexcept { return count.load(std::memory_order_acquire); }

    /** Deletes every pattern, in id order. Message thread, while no other thread uses the
        registry (teardown). The ids handed out so far are never handed out again. */
    void deleteAllPatterns();

private:
    using Slot = std::atomic<PatternModel*>;

    std::array<std::atomic<Slot*>, maxBlocks> blocks;
    std::mutex registrationLock;
    std::atomic<int> count{0};
    int nextId = 0;

    PatternRegistry(const PatternRegistry&) = delete;
    PatternRegistry& operator=(const PatternRegistry&) = delete;
};
