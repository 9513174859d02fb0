#include "app/ApplicationQuit.h"

#include <atomic>

namespace
{
    /** Read by jobs on their own threads while the message thread begins the quit. */
    std::atomic<bool> quitBegun{false};
}

void ApplicationQuit::begin() noexcept
{
    quitBegun.store(true);
}

bool ApplicationQuit::hasBegun() noexcept
{
    return quitBegun.load();
}

void ApplicationQuit::endForTesting() noexcept
{
    quitBegun.store(false);
}
