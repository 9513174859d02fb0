#pragma once

#include "app/MidiConverterGroupModel.h"
#include "app/MidiConverterNoteModel.h"
#include "app/MidiConverterServices.h"
#include "core/PatternModel.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_events/juce_events.h>

namespace juce
{
    class Component;
}

#include <utility>

class PluginModel;

/** Turns the notes of one track of a standard MIDI file into a pattern string. The user sorts the
    notes into six groups and gives each note step settings; the notes of the current group inside
    the start/end range become one token per step. The result goes into the target pattern, or
    onto the clipboard.

    Owned by the plug-in model, one per instance. Re-sends every message of its notes and groups
    to its own listeners (the converter window); an action on all notes sends one message of its
    own instead of theirs. Message thread only.
*/
class MidiConverterModel : public juce::ActionBroadcaster, public juce::ActionListener, public MidiConverterServices
{
public:
    /** Ticks of one quarter note in the whole system. */
    static constexpr int ticksPerQuarterNote = 96;
    /** The note groups, ids 0 to numberOfGroups - 1. */
    static constexpr int numberOfGroups = 6;
    /** Fewest steps the range spans. */
    static constexpr int minNumberOfSteps = 4;
    /** A file longer than this (in system ticks, about 87 hours at 120 bpm) is refused; it keeps
        every range computation far inside int. */
    static constexpr juce::int64 maxFileLengthInTicks = 1 << 26;
    /** Largest MIDI file read, in bytes (a file of maxNumberOfNotes notes takes about 400 KB). */
    static constexpr juce::int64 maxMidiFileBytes = 4 * 1024 * 1024;
    /** Note numbers of a MIDI file: the rows of the piano roll. */
    static constexpr int numberOfNoteNumbers = 128;
    /** Most notes a loaded file may hold. What a user converts ends up in one pattern, of at most
        PatternModel::maxLength (512) steps, and the piano roll tells the notes of one step apart
        by their note number (a note shorter than a step still takes its step): a file whose
        every note number sounds on every step of the longest pattern holds 512 x 128 = 65,536
        notes. A file of more holds notes that no pattern can take and that the piano roll
        cannot show apart; it is refused, its note-ons counted before anything is built per note
        (a note-on makes at most one note). */
    static constexpr int maxNumberOfNotes = PatternModel::maxLength * numberOfNoteNumbers;

    /** `pluginModel` is not stored. Message thread. */
    explicit MidiConverterModel(PluginModel* pluginModel);
    ~MidiConverterModel() override;

    /** Replaces the notes by those of `file`; on failure shows an error notice over `window` (the
        converter's view) and changes nothing. Message thread. */
    void loadMidiFile(const juce::File& file, juce::Component* window = nullptr);

    /** The range and the step grid, in ticks. The start lies on the grid, the range spans
        minNumberOfSteps to maxNumberOfSteps steps within the file. Message thread. */
    void setStartPositionInTicks(int ticks);
    void setEndPositionInTicks(int ticks);
    /** Ignores values of 0 or less. */
    void setTicksPerStep(int ticks) override;

    void setCurrentGroupId(int groupId);
    void setCurrentlySelectedNote(MidiConverterNoteModel* note);
    /** Puts every note into the current group, then sends "mcmSelectAllNotes", the one message
        of the action. The notes' own messages are left out: the framework's message queue moves
        every waiting message at each delivery, so a message per note costs the square of the
        notes, and the window would convert all notes again for each. Message thread. */
    void selectAllNotes();
    /** Resets every note (all leave their groups and lose their settings, see
        MidiConverterNoteModel::resetNote) and sends "mcnmReset" once for all of them, when there
        is a note, instead of each note's messages. Message thread. */
    void resetAllNotes();

    void copyNoteData(const MidiConverterNoteModel* note);
    void pasteNoteData(MidiConverterNoteModel* note);

    /** The pattern string of the notes of group `groupId` inside the range; empty without a file.
        Message thread. */
    juce::String getPatternStringForGroupId(int groupId) const;

    /** Converts the current group; with `alsoToClipboard` the text replaces the clipboard's
        content, then the target pattern takes it as setPatternModelToCurrentState does. */
    void exportCurrentPatternString(bool alsoToClipboard);
    void setPatternModelToCurrentState() override;

    void setTargetPattern(PatternModel* pattern, const juce::String& patternString) override;

    void actionListenerCallback(const juce::String& message) override;

    juce::OwnedArray<MidiConverterNoteModel> notes;
    MidiConverterNoteModel* currentlySelectedNote = nullptr;
    MidiConverterNoteModel copiedNoteData;
    PatternModel* targetPatternModel = nullptr;
    juce::String patternStringOnOpen;
    juce::OwnedArray<MidiConverterGroupModel> groups;
    int currentGroupId = 0;
    int timeSignatureNumerator = 4;
    int timeSignatureDenominator = 4;
    int lowestNote = 36;
    int highestNote = 60;
    int maxVelocity = 0;
    int numberOfBars = 0;
    int lengthInTicks = 0;
    int startPositionInTicks = 0;
    int endPositionInTicks = 0;
    int ticksPerStep = 24;
    int maxNumberOfSteps = 128;

private:
    static void showLoadError(const juce::String& message, juce::Component* window);
    /** Half a step minus one tick: added before dividing by the step rounds to the nearest step. */
    int roundingTicks() const { return (ticksPerStep - 2) / 2; }
    /** The steps of the file a note's token and its end mark are written on: the end is at least
        one step after the start. */
    std::pair<juce::int64, juce::int64> stepsOf(const MidiConverterNoteModel& note) const;
    void clearNotes();
};
