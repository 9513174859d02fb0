#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

class MidiConverterModel;
class MidiConverterNoteModel;
class PluginModel;

/** The piano roll of the MIDI converter: the loaded track's notes on a keyboard grid with bar and
    beat lines, coloured by group and labelled with their step tokens, and the conversion range as
    two handles. A click or drag puts notes into the current group, a double click takes one out,
    a right click opens the note menu (and returns; the choice is applied when it comes);
    Ctrl/Cmd+C and +V copy and paste note settings; a dropped MIDI file is loaded. Without notes
    it shows a drop zone.

    Hit tests use the areas the last paint stored in the notes. Message thread only.
*/
class MidiEditorComponent : public juce::Component,
                            public juce::ActionListener,
                            public juce::Timer,
                            public juce::FileDragAndDropTarget
{
public:
    /** Height of the bar-number header in pixels. */
    static constexpr int headerHeight = 25;
    static constexpr int handleWidth = 20;
    static constexpr int handleHeight = 22;
    static constexpr int numberOfGroupColours = 10;
    /** Colours of the note groups; the window's group buttons use the same. */
    static const juce::Colour groupColours[numberOfGroupColours];
    /** Colour of a note in no group. */
    static const juce::Colour ungroupedColour;
    /** Dash and gap of the bar lines, in pixels. */
    static const float myDashLength[2];

    /** `instance`: the plug-in model whose pattern the converter writes into (not owned; null when
        it writes into none): the note menu's choice lands only while no host restore replaced
        that state. */
    explicit MidiEditorComponent(MidiConverterModel* model, PluginModel* instance = nullptr);

    /** Copies the model's time signature, note range and bar count. */
    void takeValuesFromModel();

    void mouseDown(const juce::MouseEvent& event) override;
    void mouseDrag(const juce::MouseEvent& event) override;
    void mouseDoubleClick(const juce::MouseEvent& event) override;
    void paint(juce::Graphics& g) override;
    bool keyPressed(const juce::KeyPress& key) override;
    void resized() override {}
    void timerCallback() override {}
    bool isInterestedInFileDrag(const juce::StringArray& files) override;
    void fileDragEnter(const juce::StringArray& files, int x, int y) override;
    void fileDragMove(const juce::StringArray&, int, int) override {}
    void fileDragExit(const juce::StringArray& files) override;
    void filesDropped(const juce::StringArray& files, int x, int y) override;
    void actionListenerCallback(const juce::String&) override {}

    /** The note menu's result applied to `note`; 0 (dismissed) does nothing. */
    void applyNoteMenuResult(MidiConverterNoteModel& note, int result);

    MidiConverterModel* converterModel;
    PluginModel* const instanceModel;
    bool isFileDragOver = false;
    int dragMode = 0;
    int dragOffset = 0;
    juce::Rectangle<int> startHandleArea, endHandleArea;
    int timelineLeft = 0;
    int timelineRight = 0;
    int timelineTicks = 0;
    int timeSignatureNumerator = 4;
    int timeSignatureDenominator = 4;
    int lowestNote = 0;
    int highestNote = 127;
    int numberOfBars = 4;

private:
    MidiConverterNoteModel* noteAt(juce::Point<int> point) const;
    int xOfTick(double tick, int width) const;
    void paintDropZone(juce::Graphics& g);
    /** The bar numbers, bar lines and beat lines of a grid ending at `gridBottom`. */
    void paintBars(juce::Graphics& g, int gridBottom, int gridHeight);
    /** The notes in their rows (`rowY` of a note number, `noteHeight` high), with their labels,
        storing where each was drawn. */
    void paintNotes(juce::Graphics& g, const std::function<int(int)>& rowY, int noteHeight);
    void showNoteMenu(MidiConverterNoteModel& note);
};
