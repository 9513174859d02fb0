// Preloaded into the Standalone by a script test (LD_PRELOAD): the heap of a machine where, once the
// process has started a child (the desktop's chooser, forked from it), an allocation of the preset
// scan's thread took seconds. There every page of the parent's heap is copy-on-write after the
// fork, a page fault costs tens of microseconds, and one allocation that has the allocator gather
// the freed memory of a large heap touches pages all over it: a quit just after a save through
// the desktop's chooser waited up to half a minute for the scan. Such a heap is not made on
// demand, so this plays it: once the file that SLOW_HEAP_FROM names exists (the test makes it when
// the heap is to turn slow) and the process has forked, the first allocation of a thread named as
// the unseen jobs' threads are ("Background job") and started since takes `stallSeconds`, and the
// thread does nothing else meanwhile (it holds no lock of the allocator: the allocation is made
// after the wait). Every other allocation, of every other thread, is the system's own.

#include <atomic>
#include <cerrno>
#include <cstddef>
#include <cstdlib>
#include <cstring>

#include <dlfcn.h>
#include <pthread.h>
#include <time.h>
#include <unistd.h>

extern "C"
{
    void* __libc_malloc(size_t size);
    void* __libc_calloc(size_t count, size_t size);
    void* __libc_realloc(void* block, size_t size);
}

namespace
{
    constexpr const char* jobThreadName = "Background job";
    /** As long as the longest quit measured on that machine lasted. */
    constexpr time_t stallSeconds = 30;

    const char* slowFrom = nullptr;
    std::atomic<bool> forked{false};
    // Thread-local data of a preloaded library lives in the initial block: its use allocates nothing.
    __attribute__((tls_model("initial-exec"))) thread_local bool namedAsJob = false;
    __attribute__((tls_model("initial-exec"))) thread_local bool decided = false;

    void stallANewJobOnce()
    {
        if (!namedAsJob || decided)
            return;
        decided = true;
        if (!forked.load() || slowFrom == nullptr || access(slowFrom, F_OK) != 0)
            return;
        timespec left{stallSeconds, 0};
        while (nanosleep(&left, &left) != 0 && errno == EINTR)
        {
        }
    }

    void noteTheFork()
    {
        forked.store(true);
    }

    __attribute__((constructor)) void watchForks()
    {
        slowFrom = std::getenv("SLOW_HEAP_FROM");
        pthread_atfork(nullptr, noteTheFork, nullptr);
    }
}

extern "C"
{
    int pthread_setname_np(pthread_t thread, const char* name)
    {
        using SetName = int (*)(pthread_t, const char*);
        static const auto systemSetName = reinterpret_cast<SetName>(dlsym(RTLD_NEXT, "pthread_setname_np"));
        if (pthread_equal(thread, pthread_self()))
            namedAsJob = std::strcmp(name, jobThreadName) == 0;
        return systemSetName(thread, name);
    }

    void* malloc(size_t size)
    {
        stallANewJobOnce();
        return __libc_malloc(size);
    }

    void* calloc(size_t count, size_t size)
    {
        stallANewJobOnce();
        return __libc_calloc(count, size);
    }

    void* realloc(void* block, size_t size)
    {
        stallANewJobOnce();
        return __libc_realloc(block, size);
    }
}
