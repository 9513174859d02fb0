/*
 * Setters store one note's group and step settings and broadcast a message for each change.
 * resetNote clears them all at once, and getString renders the settings as the note's step token.
 */
#include "app/MidiConverterNoteModel.h"

void MidiConverterNoteModel::setGroupId(int newGroupId, juce::NotificationType notification)
{
    if (newGroupId == groupId)
        return;
    groupId = newGroupId;
    if (notification != juce::dontSendNotification)
        sendActionMessage("mcnmSetGroupId");
}

void MidiConverterNoteModel::setTriggerValue(int newTriggerValue)
{
    if (newTriggerValue == triggerValue)
        return;
    triggerValue = newTriggerValue;
    sendActionMessage("mcnmSetTriggerValue");
}

void MidiConverterNoteModel::setStrum(int newStrum)
{
    if (newStrum == strum)
        return;
    strum = newStrum;
    sendActionMessage("mcnmSetStrum");
}

void MidiConverterNoteModel::setOctave(int newOctave)
{
    if (newOctave == octave)
        return;
    octave = newOctave;
    sendActionMessage("mcnmSetOctave");
}

void MidiConverterNoteModel::setResumePlayingNotes(bool shouldResume)
{
    if (shouldResume == resumePlayingNotes)
        return;
    resumePlayingNotes = shouldResume;
    sendActionMessage("mcnmSetResumePlayingNotes");
}

void MidiConverterNoteModel::resetNote(juce::NotificationType notification)
{
    // Going through setGroupId means leaving a group sends its own message when notifications are
    // on; the other fields are cleared directly and covered by the single "mcnmReset".
    setGroupId(noGroup, notification);
    triggerValue = 0;
    strum = 0;
    octave = 0;
    resumePlayingNotes = false;
    if (notification != juce::dontSendNotification)
        sendActionMessage("mcnmReset");
}

juce::String MidiConverterNoteModel::getString(int format, int maximumVelocity) const
{
    juce::String token(triggerValue);

    // Octave 1 is written as a bare B; any other non-zero octave, including a negative one,
    // carries its number, for example B(-1).
    if (octave == 1)
        token << "B";
    else if (octave != 0)
        token << "B(" << octave << ")";

    if (strum != 0)
        token << "S(" << strum << ")";

    // A track without velocities has nothing to compare with: its notes carry no velocity token.
    if (format == 1 && maximumVelocity > 0)
    {
        // For example, velocity 64 against a maximum of 128 gives 50, so the token gets V(50); the
        // loudest note gives 100 and gets no velocity token.
        const int relative = (int) (velocity * (100.0 / maximumVelocity));
        if (relative != 100)
            token << "V(" << relative << ")";
    }

    if (resumePlayingNotes)
        token << "{r(100)}";

    return token;
}
