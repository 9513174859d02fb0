#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <algorithm>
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

    /** Writes `ticks` as a MIDI file's variable-length value: seven bits a byte, the last one's
        top bit clear. */
    inline void writeDeltaTime(juce::MemoryOutputStream& out, int ticks)
    {
        for (int shift = 21; shift > 0; shift -= 7)
            if (ticks >= (1 << shift))
                out.writeByte((char) (((ticks >> shift) & 0x7f) | 0x80));
        out.writeByte((char) (ticks & 0x7f));
    }

    /** The bytes of a format-1 standard MIDI file at `ticksPerQuarter` with one chunk per track
        body of `tracks` (the events as the file holds them), each ended by an end-of-track event. */
    inline juce::MemoryBlock midiFileOfTrackBodies(const std::vector<juce::MemoryBlock>& tracks, int ticksPerQuarter)
    {
        juce::MemoryOutputStream out;
        auto bigEndian = [&out](juce::uint32 value, int numBytes)
        {
            for (int i = numBytes - 1; i >= 0; --i)
                out.writeByte((char) (value >> (8 * i)));
        };
        constexpr juce::uint8 endOfTrack[] = {0x00, 0xff, 0x2f, 0x00};
        out.write("MThd", 4);
        bigEndian(6, 4);
        bigEndian(1, 2);
        bigEndian((juce::uint32) tracks.size(), 2);
        bigEndian((juce::uint32) ticksPerQuarter, 2);
        for (const auto& body : tracks)
        {
            out.write("MTrk", 4);
            bigEndian((juce::uint32)(body.getSize() + sizeof(endOfTrack)), 4);
            out.write(body.getData(), body.getSize());
            out.write(endOfTrack, sizeof(endOfTrack));
        }
        return out.getMemoryBlock();
    }

    /** The bytes of a format-1 standard MIDI file at `ticksPerQuarter`, one chunk per track,
        each ended by an end-of-track event; events must be in time order within a track. */
    inline juce::MemoryBlock rawMidiFile(const std::vector<std::vector<RawMidiEvent>>& tracks, int ticksPerQuarter = 96)
    {
        std::vector<juce::MemoryBlock> bodies;
        for (const auto& track : tracks)
        {
            juce::MemoryOutputStream body;
            int lastTick = 0;
            for (const auto& event : track)
            {
                writeDeltaTime(body, event.tick - lastTick);
                lastTick = event.tick;
                body.write(event.bytes.data(), event.bytes.size());
            }
            bodies.push_back(body.getMemoryBlock());
        }
        return midiFileOfTrackBodies(bodies, ticksPerQuarter);
    }

    /** The events of a track of `notes` notes a sixteenth (24 ticks at 96 per quarter) long: the
        note numbers from 0 up sound together on each step, 128 to a step, so that the notes fill
        `notes` / 128 steps. Written with running status (a note-off is a note-on of velocity 0),
        six bytes a note, as a sequencer writes a dense file. With `controllerBytes`, controller
        events of three bytes each (running status) follow the last note, at its time, up to that
        many bytes more. */
    inline juce::MemoryBlock noteGridTrack(int notes, size_t controllerBytes = 0)
    {
        constexpr int notesPerStep = 128, ticksPerStep = 24;
        juce::MemoryOutputStream track;
        track.writeByte(0);
        track.writeByte((char) 0x90);
        for (int first = 0; first < notes; first += notesPerStep)
        {
            const int count = std::min(notesPerStep, notes - first);
            for (int n = 0; n < count; ++n)
            {
                if (n > 0 || first > 0)
                    writeDeltaTime(track, 0);
                track.writeByte((char) n);
                track.writeByte(100);
            }
            for (int n = 0; n < count; ++n)
            {
                writeDeltaTime(track, n == 0 ? ticksPerStep : 0);
                track.writeByte((char) n);
                track.writeByte(0);
            }
        }
        if (controllerBytes >= 4)
        {
            // A volume controller, then the same again under running status.
            for (const juce::uint8 byte : {0x00, 0xb0, 0x07, 0x64})
                track.writeByte((char) byte);
            for (size_t written = 4; written + 3 <= controllerBytes; written += 3)
                for (const juce::uint8 byte : {0x00, 0x07, 0x64})
                    track.writeByte((char) byte);
        }
        return track.getMemoryBlock();
    }

    /** A one-track file at 96 ticks per quarter of noteGridTrack. */
    inline juce::MemoryBlock noteGridMidiFile(int notes, size_t controllerBytes = 0)
    {
        return midiFileOfTrackBodies({noteGridTrack(notes, controllerBytes)}, 96);
    }

    /** Bytes a one-track file takes besides its events: the header chunk, the track chunk's
        header and its end-of-track event. */
    constexpr size_t midiFileFrameBytes = 14 + 8 + 4;

    /** The events of a track of `notes` note-ons alone, one tick apart, the note numbers going
        round 0 to 127: each ends the note before it on its number, so that every note-on but the
        last 128 makes a note, three bytes a note (running status). The densest track of notes
        there is. */
    inline juce::MemoryBlock noteOnFloodTrack(size_t notes)
    {
        juce::MemoryOutputStream track;
        track.writeByte(1);
        track.writeByte((char) 0x90);
        for (size_t i = 0; i < notes; ++i)
        {
            if (i > 0)
                track.writeByte(1);
            track.writeByte((char) (i % 128));
            track.writeByte(100);
        }
        return track.getMemoryBlock();
    }

    /** A one-track file at 96 ticks per quarter of noteOnFloodTrack that fills `bytes` bytes (at
        least 30). */
    inline juce::MemoryBlock noteOnFloodMidiFile(size_t bytes)
    {
        return midiFileOfTrackBodies({noteOnFloodTrack((bytes - midiFileFrameBytes - 1) / 3)}, 96);
    }
}
