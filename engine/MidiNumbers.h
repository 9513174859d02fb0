#pragma once

/** The ranges of the MIDI numbers the engine reads and writes, and how it reduces them. */
namespace MidiNumbers
{
    constexpr int lowestNote = 0;
    constexpr int highestNote = 127;
    constexpr int highestVelocity = 127;
    constexpr int highestChannelByte = 15;

    /** The channel byte (0 to 15) of a channel counted from 1; below 1 gives 0, above 16 gives 15. */
    constexpr int channelByte(int channel) noexcept
    {
        return channel < 1 ? 0 : (channel - 1 < highestChannelByte ? channel - 1 : highestChannelByte);
    }

    /** The pitch class (0 to 11) of a note, below 0 too. */
    constexpr int pitchClass(int note) noexcept
    {
        return ((note % 12) + 12) % 12;
    }
}
