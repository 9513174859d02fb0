#pragma once

#include "generator/ChordProgressionModel.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <vector>

namespace testing_support
{
    /** The notes of one chord, sounding from tick `start` to tick `end` (96 ticks per quarter). */
    struct Chord
    {
        int start;
        int end;
        std::vector<int> notes;
    };

    /** Paired note events of the chords, channel 1, velocity 100. */
    inline juce::MidiMessageSequence chordSequence(const std::vector<Chord>& chords)
    {
        juce::MidiMessageSequence sequence;
        for (const auto& chord : chords)
            for (int note : chord.notes)
            {
                sequence.addEvent(juce::MidiMessage::noteOn(1, note, (juce::uint8) 100), chord.start);
                sequence.addEvent(juce::MidiMessage::noteOff(1, note, (juce::uint8) 0), chord.end);
            }
        sequence.sort();
        sequence.updateMatchedPairs();
        return sequence;
    }

    /** One chord a bar of 4/4, the first from tick 0. */
    inline std::vector<Chord> oneChordPerBar(const std::vector<std::vector<int>>& notesOfEachChord)
    {
        constexpr int ticksPerBar = 4 * ChordProgressionModel::ticksPerQuarter;
        std::vector<Chord> chords;
        for (const auto& notes : notesOfEachChord)
        {
            const int start = (int) chords.size() * ticksPerBar;
            chords.push_back({start, start + ticksPerBar, notes});
        }
        return chords;
    }

    /** Eight chords in A minor, bass and triad, one a bar. */
    inline std::vector<Chord> eightChordsInAMinor()
    {
        return oneChordPerBar({{45, 57, 60, 64},
                               {41, 57, 60, 65},
                               {48, 55, 60, 64},
                               {43, 55, 59, 62},
                               {45, 57, 60, 64},
                               {38, 57, 62, 65},
                               {40, 56, 59, 64},
                               {45, 57, 60, 64}});
    }

    /** A ".cps" text of two chords, original "^" transformed: what a user loads into the generator. */
    inline constexpr const char* twoChordsText =
        "bpm:120;mt:4;mb:4;tpq:96;sRoot:0;sScale:1;data:N48,100:0|N52,100:0|N55,100:0|"
        "n48:384|n52:384|n55:384|N50,100:384|N53,100:384|n50:768|n53:768|;"
        "^bpm:120;mt:4;mb:4;tpq:96;sRoot:0;sScale:1;data:N36,100:0|N52,100:0|"
        "N55,100:0|n36:384|n52:384|n55:384|N38,100:384|N53,100:384|n38:768|n53:768|;";

    /** A ".cps" text of three chords of its own, other than `twoChordsText`. */
    inline constexpr const char* threeChordsText =
        "bpm:100;mt:4;mb:4;tpq:96;sRoot:2;sScale:1;data:N50,90:0|N54,90:0|N57,90:0|"
        "n50:384|n54:384|n57:384|N55,90:384|N59,90:384|n55:768|n59:768|N57,90:768|N61,90:768|"
        "n57:1152|n61:1152|;"
        "^bpm:100;mt:4;mb:4;tpq:96;sRoot:2;sScale:1;data:N38,90:0|N54,90:0|N57,90:0|"
        "n38:384|n54:384|n57:384|N43,90:384|N59,90:384|n43:768|n59:768|N45,90:768|N61,90:768|"
        "n45:1152|n61:1152|;";

    /** Gives the chord progression model the chords as its transformed progression, the one the
        generator renders its patches over. */
    inline void setTransformedProgression(ChordProgressionModel& progression, const std::vector<Chord>& chords)
    {
        progression.midiFileSequence = chordSequence(chords);
        progression.midiFile.clear();
        progression.midiFile.setTicksPerQuarterNote(ChordProgressionModel::ticksPerQuarter);
        progression.midiFile.addTrack(progression.midiFileSequence);
    }
}
