/*
 * Keeps one published snapshot per page and replaces it whenever the page object or its content
 * generation changes. Publishing runs under `publishLock`: `publishLocked` copies the page, swaps
 * the slot pointer and retires the old snapshot with the engine's block count at that moment.
 * `freeRetiredLocked` then deletes each retired snapshot the engine can no longer hold. The engine
 * only calls `get` between `enterBlock` and `leaveBlock`, which each bump that count.
 */
#include "engine/PageSnapshots.h"

#include "core/PageModel.h"
#include "engine/EnginePages.h"

PageSnapshots::~PageSnapshots()
{
    for (auto& slot : slots)
        delete slot.current.exchange(nullptr);
}

bool PageSnapshots::isCurrent(const EnginePages& pages, int pageNumber) const noexcept
{
    // Page numbers out of range always count as current, so nothing is ever published for them.
    if (!juce::isPositiveAndBelow(pageNumber, numberOfPages))
        return true;
    const auto& slot = slots[(size_t) pageNumber];
    const auto* page = pages.getPage(pageNumber);
    if (page != slot.page.load(std::memory_order_relaxed))
        return false;
    // A page that is gone matches a slot that already holds no snapshot.
    return page == nullptr ||
           page->contentGeneration.load(std::memory_order_relaxed) == slot.generation.load(std::memory_order_relaxed);
}

bool PageSnapshots::publishChanged(const EnginePages& pages)
{
    const std::lock_guard<std::mutex> lock(publishLock);
    bool published = false;
    for (int pageNumber = 0; pageNumber < numberOfPages; ++pageNumber)
        published = publishLocked(pages, pageNumber) || published;
    freeRetiredLocked();
    return published;
}

bool PageSnapshots::publishChanged(const EnginePages& pages, int pageNumber)
{
    if (!juce::isPositiveAndBelow(pageNumber, numberOfPages))
        return false;
    const std::lock_guard<std::mutex> lock(publishLock);
    const bool published = publishLocked(pages, pageNumber);
    freeRetiredLocked();
    return published;
}

bool PageSnapshots::publishLocked(const EnginePages& pages, int pageNumber)
{
    if (isCurrent(pages, pageNumber))
        return false;

    auto& slot = slots[(size_t) pageNumber];
    auto* page = pages.getPage(pageNumber);
    // The generation is read before the copy: an edit counted while copying (there is none when
    // the editing thread publishes) would only cause one more copy later.
    const unsigned generation = page != nullptr ? page->contentGeneration.load(std::memory_order_relaxed) : 0;
    // A page that is gone publishes a null snapshot and uses no serial.
    const PageSnapshot* fresh = page != nullptr ? new PageSnapshot(*page, pages, nextSerial++) : nullptr;

    const auto* old = slot.current.exchange(fresh, std::memory_order_seq_cst);
    slot.page.store(page, std::memory_order_relaxed);
    slot.generation.store(generation, std::memory_order_relaxed);
    if (old != nullptr)
        retired.push_back({std::unique_ptr<const PageSnapshot>(old), engineBlocks.load(std::memory_order_seq_cst)});
    return true;
}

void PageSnapshots::freeRetiredLocked()
{
    if (retired.empty())
        return;
    const auto blocksNow = engineBlocks.load(std::memory_order_acquire);
    // Outside a block at the swap the engine held no snapshot; inside one it may hold the old one
    // until it leaves that block.
    retired.erase(std::remove_if(retired.begin(), retired.end(),
                                 [blocksNow](const Retired& entry)
                                 { return entry.engineBlocksAtSwap % 2 == 0 || blocksNow > entry.engineBlocksAtSwap; }),
                  retired.end());
}

const PageSnapshot* PageSnapshots::get(int pageNumber) const noexcept
{
    if (!juce::isPositiveAndBelow(pageNumber, numberOfPages))
        return nullptr;
    return slots[(size_t) pageNumber].current.load(std::memory_order_seq_cst);
}

const PageModel* PageSnapshots::getPublishedPage(int pageNumber) const noexcept
{
    if (!juce::isPositiveAndBelow(pageNumber, numberOfPages))
        return nullptr;
    return slots[(size_t) pageNumber].page.load(std::memory_order_relaxed);
}

int PageSnapshots::getNumberOfRetiredSnapshots() const
{
    const std::lock_guard<std::mutex> lock(publishLock);
    return (int) retired.size();
}
