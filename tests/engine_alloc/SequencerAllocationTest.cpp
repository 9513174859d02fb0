// Proves that a running sequencer allocates nothing per tick once its page's note arrays and chord
// transformations are known. This program replaces the global allocation functions (operator new
// and, outside sanitizer builds, the malloc family that JUCE's containers use) with counting ones;
// only allocations made by the test's own thread inside a counting window are counted.

#include "AllocationCounting.h"
#include "app/PluginModel.h"
#include "core/PageModel.h"
#include "core/PatternModel.h"
#include "engine/SeededRandomSource.h"
#include "engine/Sequencer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <memory>
#include <new>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
// Under AddressSanitizer the malloc family is not replaced here, so only the operator new forms
// are counted and the self-check accepts at least one allocation instead of an exact count.
# define LARKMOOR_COUNT_MALLOC 0
#else
# define LARKMOOR_COUNT_MALLOC 1
#endif

// The replacements pair malloc with free by design.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

namespace
{
    // The flag is thread-local, so allocations made by other threads are never counted, even while
    // this thread has a window open.
    thread_local bool countingOnThisThread = false;
    // The block is stored through a volatile pointer so the compiler keeps the new and delete pair
    // in the self-check.
    int* volatile escapedBlock = nullptr;
    // AllocationWindow and allocation_counting share this count. Starting either one resets it,
    // and ending either one turns counting off for the thread, so each thread should keep only one
    // window open at a time.
    std::atomic<long> allocationCount{0};

    // Every replacement allocator calls this first. Relaxed ordering is enough because the thread
    // that counts is the same thread that later reads the total.
    void noteAllocation() noexcept
    {
        if (countingOnThisThread)
            allocationCount.fetch_add(1, std::memory_order_relaxed);
    }

    /** Counts the allocations of this thread while it lives. */
    struct AllocationWindow
    {
        // Opening a window throws away any earlier count.
        AllocationWindow()
        {
            allocationCount = 0;
            countingOnThisThread = true;
        }
        // Counting stops when the window is destroyed, so a block scope marks exactly what gets
        // measured.
        ~AllocationWindow() { countingOnThisThread = false; }
        long count() const { return allocationCount.load(); }
    };
}

#if LARKMOOR_COUNT_MALLOC
// These are glibc's internal entry points. They let the replacements reach the real allocator
// without calling themselves again.
extern "C"
{
    void* __libc_malloc(size_t);
    void* __libc_calloc(size_t, size_t);
    void* __libc_realloc(void*, size_t);
    void* __libc_memalign(size_t, size_t);

    // Each call counts once, whatever its size, including a realloc that only shrinks its block.
    void* malloc(size_t size)
    {
        noteAllocation();
        return __libc_malloc(size);
    }
    void* calloc(size_t count, size_t size)
    {
        noteAllocation();
        return __libc_calloc(count, size);
    }
    void* realloc(void* block, size_t size)
    {
        noteAllocation();
        return __libc_realloc(block, size);
    }
    // aligned_alloc is served by memalign with the same alignment and size.
    void* aligned_alloc(size_t alignment, size_t size)
    {
        noteAllocation();
        return __libc_memalign(alignment, size);
    }
    void* memalign(size_t alignment, size_t size)
    {
        noteAllocation();
        return __libc_memalign(alignment, size);
    }
    // It returns 0 on success, and ENOMEM when memalign yields null.
    int posix_memalign(void** result, size_t alignment, size_t size)
    {
        noteAllocation();
        *result = __libc_memalign(alignment, size);
        return *result != nullptr ? 0 : ENOMEM;
    }
}
#endif

namespace
{
    /** Allocation behind operator new, counted there and not a second time. */
    void* rawAllocate(std::size_t size) noexcept
    {
#if LARKMOOR_COUNT_MALLOC
        // Going straight to __libc_malloc means a new expression is counted once, in operator new,
        // and not again in malloc. A size of zero becomes one byte, so new(0) still gets its own
        // non-null block.
        return __libc_malloc(size > 0 ? size : 1);
#else
        return std::malloc(size > 0 ? size : 1);
#endif
    }
}

void* operator new(std::size_t size)
{
    noteAllocation();
    // The throwing form raises bad_alloc when the allocator returns null.
    if (void* block = rawAllocate(size))
        return block;
    throw std::bad_alloc();
}

// The array forms forward to the scalar ones, which do the counting.
void* operator new[](std::size_t size)
{
    return operator new(size);
}

void* operator new(std::size_t size, const std::nothrow_t&) noexcept
{
    noteAllocation();
    return rawAllocate(size);
}

void* operator new[](std::size_t size, const std::nothrow_t& tag) noexcept
{
    return operator new(size, tag);
}

// Frees are not counted. Every block here comes from the malloc family, so free releases it.
void operator delete(void* block) noexcept
{
    std::free(block);
}

void operator delete[](void* block) noexcept
{
    std::free(block);
}

void operator delete(void* block, std::size_t) noexcept
{
    std::free(block);
}

void operator delete[](void* block, std::size_t) noexcept
{
    std::free(block);
}

namespace
{
    class SequencerAllocation : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            model = std::make_unique<PluginModel>();
            // A fixed seed makes the random group choices and step options repeat from run to run.
            model->engineRandomSource = &random;
            model->hostPosition.isPlaying = true;
            page = model->pages[0];
            page->setSwing(0.62);
            page->scaleModel.setScaleNumber(0);
            page->inputTransformer.setValuesFromString("13,0,0,0,0,0,0_");

            // Two groups chosen at random, so group changes and their stops happen too.
            set(0, "0|1|2{n(50,102)}|3|-|2|1{v(40,103)}|0B", 0);
            set(1, "0|-{#(30)}|0|-|0S(4)|-|0|-", -1)->setMode(PatternModel::modeFullChord);
            set(2, "LENGTH_THIRTYSECOND 4|3|2|1|0|1|2|3{m(50,34)}", -1)->setMode(5);
            set(3, "-1|-|-|-2{-(50)}|0{o(50,101)}|0{s(60,3)}", -1)->setMode(4);
            set(4, "0|2|4|2|0|2|4|6", 0)->setMode(3);
            set(5, "0{r(50)}|-|-|-", -1)->setMode(PatternModel::modeFullChord);
            set(6, "0|0|-|0", 0)->setMode(8);
            pattern(4)->setRepeat(1);
            // Reserving the output up front lets the measured ticks reuse that storage, as long as
            // one tick yields at most 4096 events.
            output.ensureStorageAllocated(4096);
        }

        PatternModel* pattern(int position) { return model->getPatternModelForId(page->patternIDs[position]); }

        PatternModel* set(int position, const juce::String& patternString, int inputSource)
        {
            auto* p = pattern(position);
            p->setFromPatternString(patternString);
            p->setInputSource(inputSource);
            p->setActive(1, true);
            return p;
        }

        void tick(std::vector<std::unique_ptr<Sequencer>>& sequencers, juce::int64 t)
        {
            // clearQuick keeps the allocated storage, so the next tick fills the same memory.
            output.clearQuick();
            for (auto& sequencer : sequencers)
                sequencer->processNewTick(t, output);
            produced += output.size();
        }

        SeededRandomSource random{7};
        std::unique_ptr<PluginModel> model;
        PageModel* page = nullptr;
        Sequencer::Output output;
        long produced = 0;
    };
}

TEST_F(SequencerAllocation, theCounterSeesOperatorNewAndContainerGrowth)
{
    AllocationWindow window;
    escapedBlock = new int(3); // kept visible so the pair is not optimised away
    delete escapedBlock;
    juce::Array<int> grown;
    grown.add(1);
#if LARKMOOR_COUNT_MALLOC
    // There are exactly two: one from new int and one from the Array's first add growing its
    // storage. The delete adds nothing.
    EXPECT_EQ(window.count(), 2);
#else
    // Without malloc counting, the Array's growth may go unseen, so only the operator new call is
    // certain.
    EXPECT_GE(window.count(), 1);
#endif
}

TEST_F(SequencerAllocation, steadyStateTickingAllocatesNothing)
{
    std::vector<std::unique_ptr<Sequencer>> sequencers;
    // Three sequencers share the page: one holds a four-note chord and two hold a single note
    // each.
    sequencers.push_back(std::make_unique<Sequencer>(&model->pageEngine, page, 1, 0, 100));
    for (int note : {48, 60, 64, 67})
        sequencers.back()->addInputNote(note, 100);
    for (int note : {50, 62})
    {
        sequencers.push_back(std::make_unique<Sequencer>(&model->pageEngine, page, 0, 0, 90));
        sequencers.back()->addInputNote(note, 90);
    }

    constexpr juce::int64 warmUpTicks = 20000;
    constexpr juce::int64 measuredTicks = 20000;
    // The warm-up runs uncounted, so first-use work such as note arrays and chord transformations
    // happens before the window opens.
    for (juce::int64 t = 0; t < warmUpTicks; ++t)
        tick(sequencers, t);

    produced = 0;
    long allocations = 0;
    {
        AllocationWindow window;
        for (juce::int64 t = warmUpTicks; t < warmUpTicks + measuredTicks; ++t)
            tick(sequencers, t);
        allocations = window.count();
    }
    EXPECT_EQ(allocations, 0);
    // This asks for an average of at least one event per 24 ticks: for 20000 ticks, that means
    // more than 833 events.
    EXPECT_GT(produced, measuredTicks / 24) << "the page plays";

    // Ending the sequencers (the block processing's last call before deleting them) is free too.
    {
        AllocationWindow window;
        // Stopping writes into the same pre-reserved output, so releasing held notes must reuse
        // its storage.
        output.clearQuick();
        for (auto& sequencer : sequencers)
            sequencer->stopAllNotes(output, 0.0);
        allocations = window.count();
    }
    EXPECT_EQ(allocations, 0);
}

// The counter for the other allocation tests of this program.
namespace allocation_counting
{
    // This uses the same state as AllocationWindow, for the other tests of this program, which
    // start and stop counting around single calls.
    void start()
    {
        allocationCount = 0;
        countingOnThisThread = true;
    }

    // The flag is thread-local, so stop must run on the thread that called start.
    long stop()
    {
        countingOnThisThread = false;
        return allocationCount.load();
    }
}
