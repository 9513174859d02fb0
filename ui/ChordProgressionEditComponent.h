#pragma once

#include "ui/ChordProgressionDisplayComponent.h"
#include "ui/ScaleChooserComponent.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_gui_basics/juce_gui_basics.h>

class ChordProgressionModel;
class GeneratorModel;
class PluginModel;

/** Page 1 of the generator screen: the loaded chord progression in the chord display, its scale
    (set by hand or picked from "Suggested scales..."), "Load other chords" back to the chooser,
    and "OK", which accepts the progression (the generator renders the patches over it and shows
    the patch list) and files it among the recent chord progressions.

    It listens to the chord progression model and re-reads it on every message. Message thread
    only.
*/
class ChordProgressionEditComponent : public juce::Component, public juce::ActionListener
{
public:
    static constexpr juce::uint32 okButtonColour = 0xff586c8c;
    static constexpr juce::uint32 loadOtherChordsButtonColour = 0xff775451;
    static constexpr const char* noSuggestionsText = "No suggestions available.";
    /** Note range of a progression without notes. */
    static constexpr int emptyRangeLowest = 36;
    static constexpr int emptyRangeHighest = 60;
    /** Height of the display and of the bottom row of controls. */
    static constexpr int displayHeight = 422;
    static constexpr int bottomRowOffset = 50;

    /** `model` is not owned and outlives the view; its generator model must exist. */
    explicit ChordProgressionEditComponent(PluginModel& model);
    ~ChordProgressionEditComponent() override;

    void paint(juce::Graphics&) override {}
    void resized() override;
    /** Every message of the chord progression model refreshes the view with that message. */
    void actionListenerCallback(const juce::String& message) override;

    /** Re-reads the model: the display's bars and note range, its timer, its cursor (cleared by
        "cpmChordProgressionUpdate") and the scale boxes. */
    void setDisplayFromModel(const juce::String& message);

    /** "OK": accepts the progression and files it among the recent ones, or, when it is unchanged
        since the patch page sent the user here, only returns to the patch page. `now` names the
        file. */
    void acceptChordProgression(const juce::Time& now);
    /** "Load other chords": back to the chooser. */
    void loadOtherChords();
    /** Opens the menu of the suggested scales. */
    void showSuggestedScalesMenu();
    /** The menu of the suggested scales `entries`: "---" entries are separators, the others items
        with id index + 1; no entries give one disabled item. */
    static void fillSuggestedScalesMenu(juce::PopupMenu& menu, const juce::StringArray& entries);
    /** Sets the generator's scale from the suggestion menu's item `id` (0: nothing). */
    void applySuggestedScale(const juce::StringArray& entries, int id);

    /** The note range drawn for a progression whose note-ons span `lowestUsed` to `highestUsed`
        (lowestUsed 127 or more with highestUsed 0: no notes): whole octaves around them, at least
        one. Any thread. */
    static juce::Range<int> noteRangeFor(int lowestUsed, int highestUsed);
    /** The note range of `sequence`'s note-ons. Any thread. */
    static juce::Range<int> noteRangeFor(const juce::MidiMessageSequence& sequence);
    /** The number of bars of a progression whose latest track ends at `lastTick`, for a time
        signature. Any thread. */
    static int numberOfBarsFor(double lastTick, int numerator, int denominator);

    PluginModel* pluginModel;
    GeneratorModel* generatorModel;
    ChordProgressionModel* chordProgressionModel;
    juce::TextButton okButton, loadOtherChordsButton;
    juce::Label scaleLabel;
    ChordProgressionDisplayComponent chordProgressionDisplay;
    ScaleChooserComponent scaleChooser;
    juce::TextButton suggestedScalesButton;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(ChordProgressionEditComponent)
};
