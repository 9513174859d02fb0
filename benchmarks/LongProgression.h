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
        until the next starts. With more than one piece, the chords are dealt out in turn to
        `pieces` "data:" pieces, so that every piece spans the whole progression and each lies
        between the chords of the pieces before it (a text may come in such pieces). */
    inline juce::String progressionText(int events, int pieces = 1)
    {
        juce::MemoryOutputStream text;
        text << "bpm:120;mt:4;mb:4;tpq:96;sRoot:0;sScale:1;";
        const int chords = events / (2 * notesPerChord);
        const int roots[] = {48, 45, 41, 43};
        for (int piece = 0; piece < pieces; ++piece)
        {
            text << "data:";
            for (int c = piece; c < chords; c += pieces)
            {
                const int start = c * ticksPerChord;
                for (int n = 0; n < notesPerChord; ++n)
                    text << "N" << roots[c % 4] + 4 * n << ",100:" << start << "|";
                for (int n = 0; n < notesPerChord; ++n)
                    text << "n" << roots[c % 4] + 4 * n << ":" << start + ticksPerChord << "|";
            }
            text << ";";
        }
        return text.toString();
    }

    /** A ".cps" text whose original and transformed progressions both hold `events` events, each
        in `pieces` pieces. */
    inline juce::String cpsText(int events, int pieces = 1)
    {
        const auto half = progressionText(events, pieces);
        return half + ChordProgressionModel::partSeparator + half;
    }
}
