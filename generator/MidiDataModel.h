#pragma once

#include "core/ScaleModel.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <vector>

/** One chord progression as a line of text: tempo, time signature, tick resolution, scale and the
    note events, in the form

        bpm:120;mt:4;mb:4;tpq:96;sRoot:7;sScale:1;data:N62,100:0|N55,100:0|n62:768|n55:768|;

    ("N" note "," velocity ":" tick for a note-on, "n" note ":" tick for a note-off, each followed
    by "|"). A plain value, filled field by field by its users. Message thread (it holds a
    `ScaleModel`, whose setters post messages).
*/
class MidiDataModel
{
public:
    /** Most note events of one progression, paired note-offs included: the most a text gives
        (later entries are skipped) and the most the chord progression model holds, so that every
        progression it holds comes back whole from its own text (a ".cps" file, the host's
        state). */
    static constexpr int maxEvents = 100000;
    /** Latest time stamp read from a text, in ticks (256 bars of 4/4 at 96 ticks per quarter);
        later and negative time stamps are brought into 0 to maxTick. */
    static constexpr int maxTick = 256 * 4 * 96;
    /** Longest entry getString writes: "N127,127:", a tick of up to six digits and "|". */
    static constexpr size_t maxEntryBytes = 16;
    /** Longest text getString writes for a progression of maxEvents: the fields before "data:"
        take well under 128 bytes, each event one entry. */
    static constexpr size_t maxTextBytes = 128 + (size_t) maxEvents * maxEntryBytes;
    /** Values a field takes when a text is read. */
    static constexpr int defaultNumerator = 4;
    static constexpr int defaultDenominator = 4;
    static constexpr int defaultTicksPerQuarter = 96;

    MidiDataModel() = default;

    /** The text of the current fields. Changes nothing. */
    juce::String getString() const;

    /** Resets every field (tempo 0, 4/4, 96 ticks per quarter, an empty sequence, root 0 and
        "Chromatic"), then reads what it can of `text`: unknown keys, pieces without ":" and event
        entries it cannot read are skipped. The events of every "data" piece make one sequence in
        time order, events of one time in the order of the text. Note-ons and note-offs are not
        paired here. False when the text holds more than maxEvents events: the first maxEvents
        (in the order of the text) are read. */
    bool setFromString(const juce::String& text);

    /** Beats per minute. */
    double bpm = 0.0;
    /** Time signature as written in the text ("mt", "mb"); not checked. */
    int numerator = defaultNumerator;
    int denominator = defaultDenominator;
    /** Stored, never used to rescale the time stamps. */
    int ticksPerQuarter = defaultTicksPerQuarter;
    /** Note events, time stamps in ticks, channel 1. */
    juce::MidiMessageSequence sequence;
    /** Root note and scale number ("sRoot", "sScale"). */
    ScaleModel scale;

private:
    /** Appends the note events of one "data" piece to `events`, in the order of the text, up to
        maxEvents events in all; false when the piece holds more than that allows. */
    static bool readEvents(const juce::String& list, std::vector<juce::MidiMessage>& events);

    JUCE_DECLARE_NON_COPYABLE(MidiDataModel)
};
