#pragma once

#include <juce_core/juce_core.h>

/** A (MIDI channel, note) pair: the key of the plug-in model's maps of playing notes and
    deferred note-ons. A plain value; two pairs are equal when both fields are.
*/
struct ChannelNotePair
{
    /** MIDI channel of the producing pattern, normally 1..16. */
    int channel = 0;
    /** MIDI note number. */
    int note = 0;

    bool operator==(const ChannelNotePair& other) const noexcept
    {
        return channel == other.channel && note == other.note;
    }
    bool operator!=(const ChannelNotePair& other) const noexcept { return !operator==(other); }

    /** channel x 200 + note. */
    int hashValue() const noexcept { return channel * 200 + note; }

    /** Hash function for `juce::HashMap`: the hash value taken modulo the slot count as an
        unsigned number, so (1, 60) lands in slot 58 and (2, 60) in slot 56 of 101 slots.
    */
    struct Hash
    {
        int generateHash(const ChannelNotePair& pair, int upperLimit) const noexcept
        {
            return (int) ((juce::uint32) pair.hashValue() % (juce::uint32) upperLimit);
        }
    };
};
