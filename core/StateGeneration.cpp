/*
 * Tickets weakly hold the shared restore count together with the value seen at take(); advance()
 * makes every earlier ticket stale.
 */
#include "core/StateGeneration.h"

StateGeneration::Ticket::Ticket(std::weak_ptr<const std::atomic<std::uint64_t>> counted, std::uint64_t takenAt) noexcept
    : count(std::move(counted)), taken(takenAt)
{
}

bool StateGeneration::Ticket::isCurrent() const noexcept
{
    const auto counted = count.lock();
    // A default ticket, or one whose instance is gone, locks to null, so it is never current.
    return counted != nullptr && counted->load() == taken;
}

StateGeneration::Ticket StateGeneration::take() const noexcept
{
    return Ticket(count, count->load());
}

void StateGeneration::advance() noexcept
{
    count->fetch_add(1);
}

std::uint64_t StateGeneration::current() const noexcept
{
    return count->load();
}
