#pragma once

#include "app/FileDialogs.h"
#include "ui/MidiDragTargetComponent.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

class ChordProgressionModel;
class GeneratorModel;
class PluginModel;

/** Page 0 of the generator screen: every way of getting chords into the chord progression model.
    The user's recent chord progressions (double click: loaded and accepted at once), a factory
    chord progression file and a MIDI file (through the file dialogs), the MIDI drop zone, and
    "Back to existing chords" while a progression is loaded. The version label opens the about
    box.

    It never switches the generator page itself: every load ends in a call on the chord progression
    model, whose messages make the generator switch. It paints nothing; the generator view's
    picture lies behind it. The generator view refreshes it each time it shows it. Message thread
    only.
*/
class ChordProgressionChooseComponent : public juce::Component, public juce::ActionListener, public juce::ListBoxModel
{
public:
    static constexpr const char* versionText = "1.0.0";
    static constexpr const char* buildDateText = "2021-05-23";
    /** The About box's line about the maker; the lines after it name the help folder and the
        flavour's quick start (when it is installed). */
    static constexpr const char* makerNotice = "Made by Ondrevox.";
    static constexpr const char* factoryChooserTitle = "Choose a chord progression...";
    static constexpr const char* midiChooserTitle = "Choose a MIDI chord progression...";
    static constexpr const char* factoryPatterns = "*.cps";
    static constexpr const char* midiPatterns = "*.mid; *.midi";
    static constexpr const char* lastMidiImportFolderKey = "lastMidiImportFolder";
    /** Begins the "Error" alert of a ".cps" file that is too large or no regular file. */
    static constexpr const char* couldNotLoadPrefix = "Couldn't load file. Reason:\n";
    static constexpr juce::uint32 buttonColour = 0xff586c8c;
    static constexpr juce::uint32 versionLabelBackground = 0xff1a1a1a;
    /** The button column moves up by this much while "Back to existing chords" is shown. */
    static constexpr int buttonShiftWithBackButton = -19;
    /** Row text height as a share of the row height, and its left inset. */
    static constexpr float rowFontShare = 0.65f;
    static constexpr int rowTextInset = 5;

    /** `model` is not owned and outlives the chooser; its generator model must exist. */
    explicit ChordProgressionChooseComponent(PluginModel& model);
    ~ChordProgressionChooseComponent() override;

    void mouseUp(const juce::MouseEvent&) override;
    void paint(juce::Graphics&) override {}
    void resized() override;
    /** Any message refreshes the chooser. */
    void actionListenerCallback(const juce::String& message) override;

    int getNumRows() override;
    void paintListBoxItem(int row, juce::Graphics&, int width, int height, bool selected) override;
    void selectedRowsChanged(int) override {}
    void listBoxItemClicked(int, const juce::MouseEvent&) override {}
    /** Loads the selected recent progression, accepted at once. */
    void listBoxItemDoubleClicked(int row, const juce::MouseEvent&) override;

    /** Re-reads the recent list and shows "Back to existing chords" while a progression is
        loaded. */
    void setDisplayFromModel();
    void setVersionInformationLabelText();
    /** Opens the factory chord progression chooser; a chosen file goes to the review page. */
    void loadFactoryChordProgressionClicked();
    /** Opens the MIDI file chooser; a chosen file is imported and its folder remembered. */
    void loadMidiFileButtonClicked();
    /** Loads the recent progression of the list box's selected row, accepted at once; nothing
        without a selection or when the file is gone. */
    void loadSelectedRecentChordProgression();

    /** A recent file's name as a list row shows it: every ".cps" removed, "##" shown as ":". Any
        thread. */
    static juce::String displayTextForFileName(const juce::String& fileName);
    /** The about box's title and message. */
    static juce::String aboutTitle();
    static juce::String aboutMessage();

    PluginModel* pluginModel;
    GeneratorModel* generatorModel;
    ChordProgressionModel* chordProgressionModel;
    /** The recent files' names, newest first. */
    juce::StringArray chordProgressionFileNames;
    juce::Label versionInformationLabel, infoMainLabel, infoRecentChordProgressionsLabel;
    juce::TextButton loadFactoryChordProgressionButton, loadMidiFileButton, backToExistingChordsButton;
    /** The file dialog open or last opened; opening the next one closes it. */
    std::unique_ptr<FileDialogs::OpenDialog> fileChooser;
    MidiDragTargetComponent midiDragTarget;
    juce::ListBox chordProgressionList;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(ChordProgressionChooseComponent)
};
