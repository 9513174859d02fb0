#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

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
}
