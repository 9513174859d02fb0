/*
 * Setters for one note group's octave, input mode and run mode: each stores a changed value and
 * broadcasts a message naming the change, and sends nothing when the value is unchanged.
 */
#include "app/MidiConverterGroupModel.h"

void MidiConverterGroupModel::setGroupOctave(int newOctave)
{
    if (newOctave == octave)
        return;
    octave = newOctave;
    sendActionMessage("mcgmSetOctave");
}

void MidiConverterGroupModel::setGroupInputMode(int newInputMode)
{
    if (newInputMode == inputMode)
        return;
    inputMode = newInputMode;
    sendActionMessage("mcgmSetInputMode");
}

void MidiConverterGroupModel::setGroupRunMode(int newRunMode)
{
    if (newRunMode == runMode)
        return;
    runMode = newRunMode;
    sendActionMessage("mcgmSetRunMode");
}

// Unlike the setters, this broadcasts even when the defaults are already set.
void MidiConverterGroupModel::resetGroup()
{
    octave = 0;
    inputMode = 1;
    runMode = 0;
    sendActionMessage("mcgmReset");
}
