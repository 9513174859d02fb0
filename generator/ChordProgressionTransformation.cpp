// Deriving the transformed chord progression from the original one.

#include "generator/ChordProgressionModel.h"

void ChordProgressionModel::transformOriginalWithPotentialMovements()
{
    adjustmentNotices.clear();
    midiFile = originalMidiFile;
    midiFileSequence = originalMidiFileSequence;

    // The bass completion, bass placement and voicing need the patch renderer; until it exists
    // the transformed progression is the original as cleaned up, which plays and renders as is.

    midiFile.clear();
    midiFile.setTicksPerQuarterNote(ticksPerQuarter);
    midiFileSequence.updateMatchedPairs();
    midiFile.addTrack(midiFileSequence);
    playTransformedProgression();
    sendMessage(updateMessage);
}
