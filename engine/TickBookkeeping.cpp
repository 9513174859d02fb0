/*
 * Sorts one tick's sequencer events against the notes sounding at the output in two passes over
 * the same list. The first pass takes every sounding note-on: it ends a retriggered note and
 * records the new owner in playingNotes. The second pass takes every note-off and decides whether
 * it ends an owned note, collides with a note-on of the tick, or stops a note started in the same
 * tick. All five result maps are cleared at the start of each sort, so they hold only until the
 * next call.
 */
#include "engine/TickBookkeeping.h"

#include "engine/MidiStatusBytes.h"

using namespace MidiStatusBytes;

TickBookkeeping::TickBookkeeping(int maxPairs)
    : noteOns(maxPairs), noteOffs(maxPairs), switchedOn(maxPairs), colliding(maxPairs), startedAndStopped(maxPairs)
{
}

bool TickBookkeeping::isSoundingNoteOn(const juce::MidiMessage& message) noexcept
{
    const auto* data = message.getRawData();
    return message.getRawDataSize() >= 3 && (data[0] & statusMask) == noteOnStatus && data[2] > 0;
}

bool TickBookkeeping::isNoteOff(const juce::MidiMessage& message) noexcept
{
    const auto* data = message.getRawData();
    if (message.getRawDataSize() < 3)
        return false;
    const int status = data[0] & statusMask;
    return status == noteOffStatus || (status == noteOnStatus && data[2] == 0);
}

void TickBookkeeping::sort(const juce::Array<MidiMessageOwner>& events, PlayingNotes& playingNotes)
{
    noteOns.clear();
    noteOffs.clear();
    switchedOn.clear();
    colliding.clear();
    startedAndStopped.clear();

    // The note number is masked to 7 bits. Both passes call this only after the size check in
    // isSoundingNoteOn or isNoteOff, so byte 1 exists.
    auto pairOf = [](const MidiMessageOwner& event) {
        return ChannelNotePair{event.channel, event.message.getRawData()[1] & 0x7F};
    };

    for (int i = 0; i < events.size(); ++i)
    {
        const auto& event = events.getReference(i);
        if (!isSoundingNoteOn(event.message))
            continue;

        const auto pair = pairOf(event);
        // A note already sounding is removed first. Its note-off is dated by this note-on's index
        // unless an earlier event of the tick already set one.
        if (playingNotes.remove(pair) && !noteOffs.contains(pair))
            noteOffs.set(pair, i); // a retrigger ends the sounding note where the new one starts
        // A failed set means playingNotes had no room, so the note-on stays out of noteOns and
        // switchedOn.
        if (!playingNotes.set(pair, event))
            continue;
        switchedOn.set(pair, true);
        noteOns.set(pair, i);
    }

    // This pass runs after every note-on is known. A note-off that sits earlier in the list than a
    // note-on of the same pair therefore still sees it as switched on and counts as colliding.
    for (int i = 0; i < events.size(); ++i)
    {
        const auto& event = events.getReference(i);
        if (!isNoteOff(event.message))
            continue;

        const auto pair = pairOf(event);
        if (switchedOn.contains(pair))
        {
            const int onIndex = noteOns[pair];
            const auto& on = events.getReference(onIndex);
            // onIndex < i means the note-off comes after the note-on in the list. With the same
            // owner and pattern, the note is taken out of playingNotes and never reaches the
            // output.
            if (onIndex < i && on.owner == event.owner && on.patternId == event.patternId)
            {
                // Started and stopped again within this tick by the one who started it.
                switchedOn.remove(pair);
                playingNotes.remove(pair);
                startedAndStopped.set(pair, i);
            }
            else
            {
                colliding.set(pair, true);
            }
            continue;
        }

        // The pair was not switched on in this tick, so the note-off ends the note only for its
        // current owner. The first note-off index recorded for the pair is kept.
        const auto* playing = playingNotes.find(pair);
        if (playing != nullptr && playing->owner == event.owner && playing->patternId == event.patternId)
        {
            playingNotes.remove(pair);
            if (!noteOffs.contains(pair))
                noteOffs.set(pair, i);
        }
        // Otherwise the note belongs to another sequencer or pattern now and keeps sounding.
    }
}
