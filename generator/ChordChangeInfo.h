#pragma once

/** One chord of a progression being rendered, handed from the generator to the page engine and
    kept with the patch. A render lists them from the last chord to the first. */
struct ChordChangeInfo
{
    /** Tick (96 per quarter note) at which the chord starts. */
    int startTick = 0;
    /** Lowest note number of the chord, 0 to 127. */
    int lowestNote = 127;
    /** The preceding chord's lowest note minus this chord's; 0 without a preceding chord. */
    int lowestNoteStep = 0;
    /** Start tick of the preceding chord; 0 for the first chord. */
    int previousStartTick = 0;

    bool operator==(const ChordChangeInfo& other) const
    {
        return startTick == other.startTick && lowestNote == other.lowestNote &&
               lowestNoteStep == other.lowestNoteStep && previousStartTick == other.previousStartTick;
    }
};
