/*
 * Maps dense pattern ids to owned patterns through a two-level table: id / idsPerBlock picks the
 * block and id % idsPerBlock the slot within it. Registration and clearing run under the mutex. A
 * lookup only does acquire loads of the block pointer and the slot, which pair with the release
 * stores made in add.
 */
#include "core/PatternRegistry.h"

#include "core/PatternModel.h"

PatternRegistry::PatternRegistry()
{
    for (auto& block : blocks)
        block.store(nullptr, std::memory_order_relaxed);
}

PatternRegistry::~PatternRegistry()
{
    deleteAllPatterns();
    for (auto& block : blocks)
        delete[] block.exchange(nullptr);
}

PatternModel* PatternRegistry::add(std::unique_ptr<PatternModel> pattern)
{
    if (pattern == nullptr)
        return nullptr;

    std::lock_guard<std::mutex> lock(registrationLock);
    if (nextId >= capacity)
    {
        jassertfalse; // far more patterns than memory could hold in practice
        return nullptr;
    }

    const int id = nextId++;
    auto& blockPointer = blocks[(size_t) (id / idsPerBlock)];
    Slot* block = blockPointer.load(std::memory_order_relaxed);
    if (block == nullptr)
    {
        // The slots are nulled before the block pointer is published with release, so a find that
        // sees the block never reads an uninitialised slot.
        block = new Slot[idsPerBlock];
        for (int i = 0; i < idsPerBlock; ++i)
            block[i].store(nullptr, std::memory_order_relaxed);
        blockPointer.store(block, std::memory_order_release);
    }

    // The id is written before the slot's release store, so a reader that finds the pattern also
    // sees its id. Example: id 1500 lands in block 1, slot 476.
    pattern->id = id;
    auto* raw = pattern.release();
    block[id % idsPerBlock].store(raw, std::memory_order_release);
    count.fetch_add(1, std::memory_order_release);
    return raw;
}

PatternModel* PatternRegistry::find(int id) const noexcept
{
    if (id < 0 || id >= capacity)
        return nullptr;
    const Slot* block = blocks[(size_t) (id / idsPerBlock)].load(std::memory_order_acquire);
    if (block == nullptr)
        return nullptr;
    return block[id % idsPerBlock].load(std::memory_order_acquire);
}

void PatternRegistry::deleteAllPatterns()
{
    std::lock_guard<std::mutex> lock(registrationLock);
    for (int id = 0; id < nextId; ++id)
    {
        Slot* block = blocks[(size_t) (id / idsPerBlock)].load(std::memory_order_relaxed);
        if (block != nullptr)
            delete block[id % idsPerBlock].exchange(nullptr, std::memory_order_acq_rel);
    }
    count.store(0, std::memory_order_release);
}
