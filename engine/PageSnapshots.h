#pragma once

#include "engine/PageSnapshot.h"

#include <juce_core/juce_core.h>

#include <array>
#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

class EnginePages;
class PageModel;

/** The published snapshots of the pages an engine plays (page numbers 0 to 11), one immutable
    `PageSnapshot` per page behind an atomic pointer.

    The thread that edits the pages publishes (`publishChanged`): a page whose content generation
    moved since its last snapshot is copied whole into a new snapshot, which replaces the old one
    with one pointer swap. The engine thread reads snapshots only between `enterBlock` and
    `leaveBlock` and keeps no pointer to one beyond that. A replaced snapshot is retired with the
    engine's block count at the moment of the swap and freed by a later publication once the
    engine has left the block it may have been reading it in; the engine thread never frees one.
*/
class PageSnapshots
{
public:
    static constexpr int numberOfPages = 12;

    PageSnapshots() = default;
    /** Frees every snapshot; no engine may read them any more. */
    ~PageSnapshots();

    /** Publishes a new snapshot of each page of `pages` (0 to 11) that changed since its last
        one, or that is another page object now, and frees the retired snapshots the engine can
        no longer be reading. Returns whether anything was published. On the thread that edits
        the pages, never while another thread edits them; not real-time safe (allocates). Two
        publishing threads are serialised.
    */
    bool publishChanged(const EnginePages& pages);

    /** `publishChanged` for one page number. */
    bool publishChanged(const EnginePages& pages, int pageNumber);

    /** True when page `pageNumber` of `pages` needs no new snapshot. Cheap (no lock); the
        publishing thread.
    */
    bool isCurrent(const EnginePages& pages, int pageNumber) const noexcept;

    /** The latest snapshot of page `pageNumber`, or null when none was published. Engine thread,
        between `enterBlock` and `leaveBlock`; real-time safe.
    */
    const PageSnapshot* get(int pageNumber) const noexcept;

    /** The page of the latest snapshot of `pageNumber`, or null. Any thread. */
    const PageModel* getPublishedPage(int pageNumber) const noexcept;

    /** The engine starts and ends reading snapshots. Engine thread; real-time safe. */
    void enterBlock() noexcept { engineBlocks.fetch_add(1, std::memory_order_seq_cst); }
    void leaveBlock() noexcept { engineBlocks.fetch_add(1, std::memory_order_release); }

    /** Retired snapshots not yet freed (tests). The publishing thread. */
    int getNumberOfRetiredSnapshots() const;

private:
    struct Slot
    {
        std::atomic<const PageSnapshot*> current{nullptr};
        /** The page and the content generation the current snapshot was made from. */
        std::atomic<const PageModel*> page{nullptr};
        std::atomic<unsigned> generation{0};
    };

    struct Retired
    {
        std::unique_ptr<const PageSnapshot> snapshot;
        /** `engineBlocks` right after the swap: odd while the engine was inside a block. */
        juce::uint64 engineBlocksAtSwap;
    };

    bool publishLocked(const EnginePages& pages, int pageNumber);
    void freeRetiredLocked();

    std::array<Slot, numberOfPages> slots;
    /** Counts up when the engine enters and when it leaves a block. */
    std::atomic<juce::uint64> engineBlocks{0};

    mutable std::mutex publishLock;
    std::vector<Retired> retired;
    juce::uint64 nextSerial = 1;
};
