#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>

/** The messages one subscriber sends on one clock tick. The clock-tick manager owns one and
    hands it to each subscriber in turn, so a tick allocates nothing: a full list refuses further
    messages (`add` returns false) and the subscriber decides what gives way.
    Audio thread only.
*/
class TickMessages
{
public:
    /** Messages one subscriber may send on one tick. */
    static constexpr int capacity = 1024;

    /** Appends a copy of the message (short channel messages are stored inline, without
        allocation); false when the list is full. */
    bool add(const juce::MidiMessage& message) noexcept
    {
        if (count == capacity)
            return false;
        messages[(size_t) count++] = message;
        return true;
    }

    void clear() noexcept { count = 0; }
    int size() const noexcept { return count; }
    bool isEmpty() const noexcept { return count == 0; }
    const juce::MidiMessage& operator[](int index) const noexcept
    {
        jassert(juce::isPositiveAndBelow(index, count));
        return messages[(size_t) index];
    }
    const juce::MidiMessage* begin() const noexcept { return messages.data(); }
    const juce::MidiMessage* end() const noexcept { return messages.data() + count; }

private:
    std::array<juce::MidiMessage, capacity> messages;
    int count = 0;
};

/** Everything the clock-tick manager drives: it is called on every new clock tick (96 per
    quarter note) and when the tick goes backwards (a host loop or jump).

    Subscribers are never deleted through this interface. Both operations run on the audio
    thread and must neither wait nor allocate.
*/
class ClockTickSubscriber
{
public:
    /** A new tick. `tick` counts from the anchored start position (negative before it);
        `tickCounter` counts the ticks delivered since the transport last started; `playing` is
        the host's playing flag. `outgoing` is the block's outgoing MIDI, `samplePosition` the
        tick's sample within the block and `reserved` is always -1000; the subscribers of this
        system read none of those three. The subscriber appends the messages to send for this
        tick to `messages` (empty on entry); the manager places them at the tick's sample.
        Audio thread.
    */
    virtual void newTickHasHappened(juce::int64 tick, juce::int64 tickCounter, bool playing, juce::MidiBuffer* outgoing,
                                    double samplePosition, int reserved, TickMessages& messages) = 0;

    /** The tick went backwards; the next call of `newTickHasHappened` follows right after.
        Audio thread. */
    virtual void loopRestartHasHappened() = 0;

protected:
    ~ClockTickSubscriber() = default;
};
