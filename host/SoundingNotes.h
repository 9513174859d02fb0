#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <bitset>

/** The notes the plug-in has sent to the host and not yet ended, per MIDI channel, so that they
    can be ended when the plug-in stops sending (bypass). Fixed storage; audio thread only.
*/
class SoundingNotes
{
public:
    static constexpr int numChannels = 16;
    static constexpr int numNotes = 128;

    /** Follows the note-ons and note-offs of a block the plug-in sends. */
    void follow(const juce::MidiBuffer& sent) noexcept
    {
        for (const auto metadata : sent)
        {
            const auto message = metadata.getMessage();
            if (!message.isNoteOnOrOff())
                continue;
            const auto index = indexOf(message.getChannel(), message.getNoteNumber());
            notes.set(index, message.isNoteOn());
        }
    }

    /** Adds a note-off for every sounding note to `buffer` at `samplePosition` and forgets them. */
    void endAll(juce::MidiBuffer& buffer, int samplePosition) noexcept
    {
        for (int channel = 1; channel <= numChannels && notes.any(); ++channel)
            for (int note = 0; note < numNotes; ++note)
                if (notes.test(indexOf(channel, note)))
                    buffer.addEvent(juce::MidiMessage::noteOff(channel, note, (juce::uint8) 0), samplePosition);
        notes.reset();
    }

    bool isEmpty() const noexcept { return notes.none(); }

private:
    static size_t indexOf(int channel, int note) noexcept
    {
        return (size_t) ((channel - 1) & (numChannels - 1)) * numNotes + (size_t) (note & (numNotes - 1));
    }

    std::bitset<numChannels * numNotes> notes;
};
