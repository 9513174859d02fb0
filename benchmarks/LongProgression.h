#pragma once

// Chord progression texts as long as the generator's progression texts may be
// (MidiDataModel::maxEvents note events), for the benchmarks that read, write and render them.

#include "generator/ChordProgressionModel.h"

#include <juce_core/juce_core.h>

namespace long_progression
{
    constexpr int notesPerChord = 4;
    constexpr int ticksPerChord = 8;

    /** One half of a ".cps" text of `events` note events: chords of four notes, each sounding
        until the next starts. */
    inline juce::String progressionText(int events)
    {
        juce::MemoryOutputStream text;
        text << "bpm:120;mt:4;mb:4;tpq:96;sRoot:0;sScale:1;data:";
        const int chords = events / (2 * notesPerChord);
        const int roots[] = {48, 45, 41, 43};
        for (int c = 0; c < chords; ++c)
        {
            const int start = c * ticksPerChord;
            for (int n = 0; n < notesPerChord; ++n)
                text << "N" << roots[c % 4] + 4 * n << ",100:" << start << "|";
            for (int n = 0; n < notesPerChord; ++n)
                text << "n" << roots[c % 4] + 4 * n << ":" << start + ticksPerChord << "|";
        }
        text << ";";
        return text.toString();
    }

    /** A ".cps" text whose original and transformed progressions both hold `events` events. */
    inline juce::String cpsText(int events)
    {
        const auto half = progressionText(events);
        return half + ChordProgressionModel::partSeparator + half;
    }
}
