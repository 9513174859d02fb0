#pragma once

#include <juce_events/juce_events.h>

/** One note of the MIDI file loaded into the converter, with the step settings the user gives it
    and the group it belongs to. Sends a message to its listener (the converter model) whenever a
    setter changes something. Message thread.
*/
class MidiConverterNoteModel : public juce::ActionBroadcaster
{
public:
    /** Group id of a note that belongs to no group. */
    static constexpr int noGroup = -1;

    /** Each stores its value and sends its message, or does nothing when the value is unchanged.
        With `juce::dontSendNotification` the group is stored without a message: the converter
        model changes many notes in one action and announces the action once. Message thread. */
    void setGroupId(int newGroupId, juce::NotificationType notification = juce::sendNotification);
    void setTriggerValue(int newTriggerValue);
    void setStrum(int newStrum);
    void setOctave(int newOctave);
    void setResumePlayingNotes(bool shouldResume);

    /** Puts the note back into no group with all settings cleared; sends "mcnmSetGroupId" when
        it left a group, then always "mcnmReset". With `juce::dontSendNotification` it sends
        nothing (the converter model resets many notes in one action and announces it once).
        Message thread. */
    void resetNote(juce::NotificationType notification = juce::sendNotification);

    /** The note's step token: trigger value, octave, strum, with `format` 1 also the velocity
        relative to `maximumVelocity`, and the resume option. Format 0 is the piano roll's
        label. Message thread. */
    juce::String getString(int format, int maximumVelocity) const;

    int noteNumber = 0;
    int velocity = 0;
    int startTick = 0;
    int endTick = 0;
    int lengthInTicks = 0;
    int groupId = noGroup;
    int triggerValue = 0;
    int strum = 0;
    int octave = 0;
    bool resumePlayingNotes = false;
    /** Pixel bounds left, top, right, bottom of the note as last drawn; -1 when not drawn. */
    int hitArea[4] = {0, 0, 0, 0};

private:
    // A menu about the note answers later, when another file may have replaced it.
    JUCE_DECLARE_WEAK_REFERENCEABLE(MidiConverterNoteModel)
};
