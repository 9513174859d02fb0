#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <initializer_list>
#include <vector>

namespace testing_support
{
    /** A one-track file at 96 ticks per quarter: E above middle C follows middle C, a quarter each. */
    inline juce::MidiFile twoNoteMidiFile()
    {
        juce::MidiMessageSequence track;
        track.addEvent(juce::MidiMessage::noteOn(1, 60, (juce::uint8) 100), 0.0);
        track.addEvent(juce::MidiMessage::noteOff(1, 60), 96.0);
        track.addEvent(juce::MidiMessage::noteOn(1, 64, (juce::uint8) 90), 96.0);
        track.addEvent(juce::MidiMessage::noteOff(1, 64), 192.0);
        juce::MidiFile file;
        file.setTicksPerQuarterNote(96);
        file.addTrack(track);
        return file;
    }

    /** One event of a hand-made MIDI file: its tick and its bytes exactly as the file holds them
        (a status byte each, so that data bytes of 0x80 or more are written as they stand). */
    struct RawMidiEvent
    {
        int tick;
        std::vector<juce::uint8> bytes;
    };

    /** The bytes of a format-1 standard MIDI file at `ticksPerQuarter`, one chunk per track,
        each ended by an end-of-track event; events must be in time order within a track. */
    inline juce::MemoryBlock rawMidiFile(const std::vector<std::vector<RawMidiEvent>>& tracks, int ticksPerQuarter = 96)
    {
        juce::MemoryOutputStream out;
        auto bigEndian = [&out](juce::uint32 value, int numBytes)
        {
            for (int i = numBytes - 1; i >= 0; --i)
                out.writeByte((char) (value >> (8 * i)));
        };
        out.write("MThd", 4);
        bigEndian(6, 4);
        bigEndian(1, 2);
        bigEndian((juce::uint32) tracks.size(), 2);
        bigEndian((juce::uint32) ticksPerQuarter, 2);
        for (const auto& track : tracks)
        {
            juce::MemoryOutputStream body;
            int lastTick = 0;
            for (const auto& event : track)
            {
                // The delta time as a variable-length value: seven bits a byte, the last one's
                // top bit clear.
                const int delta = event.tick - lastTick;
                for (int shift = 21; shift > 0; shift -= 7)
                    if (delta >= (1 << shift))
                        body.writeByte((char) (((delta >> shift) & 0x7f) | 0x80));
                body.writeByte((char) (delta & 0x7f));
                lastTick = event.tick;
                body.write(event.bytes.data(), event.bytes.size());
            }
            for (const juce::uint8 byte : {0x00, 0xff, 0x2f, 0x00})
                body.writeByte((char) byte);
            out.write("MTrk", 4);
            bigEndian((juce::uint32) body.getDataSize(), 4);
            out.write(body.getData(), body.getDataSize());
        }
        return out.getMemoryBlock();
    }
}
