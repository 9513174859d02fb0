#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <gtest/gtest.h>

#include <vector>

namespace testing_support
{
    /** One note of `writeMidiFile`: number, velocity, and its start and end in ticks. */
    struct FileNote
    {
        int note;
        int velocity;
        int startTick;
        int endTick;
    };

    /** Writes `notes` (channel 1, in time order) as a one-track standard MIDI file at 96 ticks per quarter into a
        file called `name` in the temporary folder, in place of what was there. Returns the file;
        the test fails when it could not be written. */
    inline juce::File writeMidiFile(const juce::String& name, const std::vector<FileNote>& notes)
    {
        juce::MidiMessageSequence track;
        for (const auto& n : notes)
        {
            track.addEvent(juce::MidiMessage::noteOn(1, n.note, (juce::uint8) n.velocity), (double) n.startTick);
            track.addEvent(juce::MidiMessage::noteOff(1, n.note), (double) n.endTick);
        }
        track.sort();
        juce::MidiFile midi;
        midi.setTicksPerQuarterNote(96);
        midi.addTrack(track);
        auto file = juce::File::getSpecialLocation(juce::File::tempDirectory).getChildFile(name);
        file.deleteFile();
        juce::FileOutputStream out(file);
        EXPECT_TRUE(out.openedOk() && midi.writeTo(out, 1)) << file.getFullPathName();
        return file;
    }
}
