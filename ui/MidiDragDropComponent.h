#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class MidiFileRecorder;

/** The drag handle of the MIDI recorder on the main screen of the page-engine flavours: while
    recording it shows the notes that sound and "[Recording]"; once a recording is finished a press
    writes it into a new file (MidiDragFile, once per recording) and drags the file out of the
    window. The recorder owns the files and deletes them when it goes away. Message thread only.
*/
class MidiDragDropComponent : public juce::Component, public juce::DragAndDropContainer, public juce::ActionListener
{
public:
    static constexpr juce::uint32 finishedColour = 0xffb44567;
    static constexpr juce::uint32 recordingColour = 0xff313131;
    static constexpr juce::uint32 outlineColour = 0xff1c1c1c;
    static constexpr float outlineThickness = 1.4f;
    static constexpr float cornerRadius = 3.5f;
    static constexpr float fontHeight = 14.0f;
    /** The caption box ("MIDI" with the note icon) and the icon's size. */
    static constexpr int captionWidth = 46;
    static constexpr int iconSize = 11;
    /** Share of the height the note activity bars take. */
    static constexpr float activityHeight = 0.9f;

    explicit MidiDragDropComponent(MidiFileRecorder* recorder);
    ~MidiDragDropComponent() override;

    /** Writes a finished recording not written yet, then drags the recording's file. */
    void mouseDown(const juce::MouseEvent&) override;
    void paint(juce::Graphics&) override;
    void resized() override {}
    /** "noteChange" repaints; other messages forget the file when no finished recording exists. */
    void actionListenerCallback(const juce::String& message) override;
    bool shouldDropFilesWhenDraggedExternally(const juce::DragAndDropTarget::SourceDetails&, juce::StringArray& files,
                                              bool& canMoveFiles) override;

    /** Writes the finished recording when it was not written yet; returns `exportedFilePath`. */
    juce::String exportMidiFile();

    juce::String exportedFilePath;
    MidiFileRecorder* midiFileRecorder;
    bool showNoteActivity = true;

protected:
    /** Starts the internal drag and the operating system's file drag of `exportedFilePath`. */
    virtual void startDrags();

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(MidiDragDropComponent)
};
