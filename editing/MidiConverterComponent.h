#pragma once

#include "app/FileDialogs.h"
#include "app/PluginModel.h"
#include "editing/MidiEditorComponent.h"
#include "widgets/OnScreenComboBox.h"

#include <juce_gui_basics/juce_gui_basics.h>

class MidiConverterModel;

/** The window of the MIDI converter: the piano roll above the buttons and, in mode 0, the six
    group buttons and the three group setting boxes.

    Mode 0 (the converter as the main view) is visible from the start and exports the current
    group's conversion to the clipboard. Mode 1 is a hidden overlay that the plug-in model shows
    for one pattern; "Import" writes the conversion into that pattern and "Cancel" puts the
    pattern back; a host restore closes it at once, without either (the restored pattern stays),
    and its chooser with it. Refreshes itself after the converter model's messages, once for the messages of
    one action (a click on a note announces the selection and the note's group, and each refresh
    converts every note again). "Open MIDI file..." opens its chooser and goes on once it is
    answered: no nested event loop runs inside the click. Message thread only.
*/
class MidiConverterComponent : public juce::Component,
                               public juce::ActionListener,
                               private juce::AsyncUpdater,
                               private PluginModel::StateCopyView
{
public:
    static constexpr int numberOfGroupButtons = 6;
    /** A box item's id minus this is the group setting's value. */
    static constexpr int boxIdOffset = 100;
    /** The setting that remembers the folder of the last imported MIDI file. */
    static constexpr const char* lastFolderSetting = "lastMidiPatternImportFolder";
    /** The right edge of the last group box, counted from the x of the sixth group button. */
    static constexpr int groupBoxesRightEdge = 392 + 130;
    /** The least room between two controls of the bottom row. */
    static constexpr int minimumControlGap = 4;
    /** How far the buttons move up when they don't fit beside the group boxes: their height and
        a gap. */
    static constexpr int buttonRowLift = 36;

    /** `model` must have its converter model; `mode` 0 or 1. */
    MidiConverterComponent(PluginModel* model, int mode);
    ~MidiConverterComponent() override;

    /** Shows the converter model's state again. */
    void setDisplayFromModel();
    /** Asks for setDisplayFromModel, which follows from the message loop once the messages
        posted with this one have arrived too. */
    void actionListenerCallback(const juce::String& message) override;
    /** Puts the target pattern back as it was when the converter was opened, then hides (mode 1
        builds only). */
    void doCancel();
    void paint(juce::Graphics& g) override;
    void resized() override;

    PluginModel* pluginModel;
    MidiConverterModel* converterModel;
    const int mode;
    MidiEditorComponent pianoRoll;
    juce::TextButton exportButton{"Export"};
    juce::TextButton cancelImportButton{"Cancel"};
    juce::TextButton openMidiFileButton{"Open MIDI file..."};
    juce::TextButton resetGroupsButton{"Reset"};
    juce::TextButton selectAllButton{"Select all"};
    OnScreenComboBox groupOctaveBox;
    OnScreenComboBox groupRepeatBox;
    OnScreenComboBox groupModeBox;
    juce::OwnedArray<juce::TextButton> groupButtons;

private:
    /** Turns of the message loop left before the asked refresh; 0: none asked. */
    int turnsBeforeRefresh = 0;
    /** The chooser of "Open MIDI file..." while it is open; it closes unanswered with the window. */
    std::unique_ptr<FileDialogs::OpenDialog> fileChooser;

    void handleAsyncUpdate() override;
    /** Mode 1: a host restore closes the overlay and its chooser, writing nothing. */
    void endForHostRestore() override;
    /** The one way the overlay closes ("Import", "Cancel", a host restore): its chooser and its
        menus close with it, and it hides. */
    void end();
    /** Opens the chooser and returns at once: the chosen file is loaded once it is answered. */
    void openMidiFile();
    /** Loads the chosen file, when it exists, and remembers its folder. */
    void loadChosenFile(const juce::URL& chosen);
    static bool isConverterFlavour();
};
