#pragma once

#include <atomic>
#include <cstdint>
#include <memory>

/** The host restores of one plug-in instance, counted: the one rule of every menu, chooser and
    question that answers later.

    What such an answer acts on (a page, a pattern, a note, a progression, the settings of an
    export) is taken when it opens, together with a `Ticket`. A host restore replaces the
    instance's state as a whole and advances the count; an answer that comes after it finds its
    ticket stale and does nothing, since what it was opened for is gone. An answer that comes
    after the instance has gone finds its ticket stale too: tickets hold the count weakly.

    Owned by the instance (`PluginModel::stateGeneration`); advanced on the message thread as a
    restore is taken into the models, read there by the answers.
*/
class StateGeneration
{
public:
    /** The state a menu, chooser or question was opened on. Copyable; a default ticket is never
        current. */
    class Ticket
    {
    public:
        Ticket() = default;

        /** True while the instance that issued it lives and no host restore has replaced its
            state since. Message thread. */
        bool isCurrent() const noexcept;

    private:
        friend class StateGeneration;
        Ticket(std::weak_ptr<const std::atomic<std::uint64_t>> counted, std::uint64_t takenAt) noexcept;

        std::weak_ptr<const std::atomic<std::uint64_t>> count;
        std::uint64_t taken = 0;
    };

    StateGeneration() = default;

    /** A ticket of the state as it is now. Message thread. */
    Ticket take() const noexcept;

    /** A host restore replaces the state: every ticket taken before is stale from now on.
        Message thread. */
    void advance() noexcept;

    /** The number of restores so far. Any thread. */
    std::uint64_t current() const noexcept;

private:
    std::shared_ptr<std::atomic<std::uint64_t>> count = std::make_shared<std::atomic<std::uint64_t>>(0);

    StateGeneration(const StateGeneration&) = delete;
    StateGeneration& operator=(const StateGeneration&) = delete;
};
