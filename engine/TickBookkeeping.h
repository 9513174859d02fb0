#pragma once

#include "engine/ChannelNotePair.h"
#include "engine/FixedHashMap.h"
#include "engine/MidiMessageOwner.h"

#include <juce_audio_basics/juce_audio_basics.h>

/** Sorts the events the sequencers produced in one tick against the notes already sounding at
    the output, keyed by (pattern channel, note):

    - a note-on of a (channel, note) that sounds already is a retrigger: the old note gets a
      note-off in this tick and the new owner takes the note;
    - a note-off ends the note only when the same sequencer and pattern own it; otherwise the note
      belongs to someone else now and keeps sounding;
    - a note-off of a (channel, note) that is also switched on in this tick collides with it: the
      note-off goes out now and the note-on is held back to the next tick;
    - except when the note-off comes later in the list than that note-on and from the same
      sequencer and pattern: the note was started and stopped within the tick (a catch-up of
      several steps in one call). It then does not sound at the output at all, so an "off before
      on" order can never leave it hanging; the recording still gets both events.

    The result is a set of note-offs and a set of note-ons (each (channel, note) once, in the order
    of a 101-slot hash map), the colliding pairs and the pairs started and stopped in the tick. Everything is reserved
   at construction; `sort` never allocates. Engine thread only.
*/
class TickBookkeeping
{
public:
    using PlayingNotes = FixedHashMap<ChannelNotePair, MidiMessageOwner, ChannelNotePair::Hash>;
    /** (channel, note) -> index of the deciding event in the tick's event list. */
    using EventSet = FixedHashMap<ChannelNotePair, int, ChannelNotePair::Hash>;
    using PairSet = FixedHashMap<ChannelNotePair, bool, ChannelNotePair::Hash>;

    /** Reserves room for `maxPairs` distinct (channel, note) pairs per tick. Allocates. */
    explicit TickBookkeeping(int maxPairs);

    /** Sorts one tick's events (in list order: first every note-on, then every note-off) and
        updates `playingNotes`. The channel of an event is the pattern channel it carries. A note-on that finds
       `playingNotes` full is left out, so it never sounds without a record of it. Engine thread; real-time safe.
    */
    void sort(const juce::Array<MidiMessageOwner>& events, PlayingNotes& playingNotes);

    /** Pairs to switch off in this tick -> the event whose time stamp dates the note-off. */
    const EventSet& getNoteOffs() const noexcept { return noteOffs; }
    /** Pairs to switch on -> their note-on event. */
    const EventSet& getNoteOns() const noexcept { return noteOns; }
    /** True when the pair's note-on must wait for the next tick. */
    bool collides(const ChannelNotePair& pair) const noexcept { return colliding.contains(pair); }
    /** Pairs whose note-on of this tick was stopped again within the tick -> that note-off. */
    const EventSet& getStartedAndStopped() const noexcept { return startedAndStopped; }

    /** True for 0x9n with a velocity above 0. */
    static bool isSoundingNoteOn(const juce::MidiMessage& message) noexcept;
    /** True for 0x8n, or 0x9n with velocity 0. */
    static bool isNoteOff(const juce::MidiMessage& message) noexcept;

private:
    EventSet noteOns;
    EventSet noteOffs;
    PairSet switchedOn;
    PairSet colliding;
    EventSet startedAndStopped;

    JUCE_DECLARE_NON_COPYABLE(TickBookkeeping)
};
