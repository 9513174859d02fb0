#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_gui_basics/juce_gui_basics.h>

class PatchModel;

/** The drag handle on a patch tile: it shows a small piano-roll preview of the patch's rendered
    MIDI, and a press writes that MIDI into a new file (MidiDragFile) and drags the file out of
    the plug-in window, for example onto a track of the host. While the patch is being rendered
    the tile disables the handle and it shows "(calculating)". The files belong to the patch,
    which deletes them when it goes away. Message thread only.
*/
class PatchModelMidiDragDropComponent : public juce::Component,
                                        public juce::DragAndDropContainer,
                                        public juce::ActionListener
{
public:
    static constexpr juce::uint32 gradientStartColour = 0xff42d4f4;
    static constexpr juce::uint32 gradientEndColour = 0xff80092d;
    static constexpr juce::uint32 disabledColour = 0xff313131;
    static constexpr juce::uint32 outlineColour = 0xff1c1c1c;
    static constexpr juce::uint32 noteColour = 0xccffffff;
    static constexpr float outlineThickness = 1.4f;
    static constexpr float cornerRadius = 3.5f;
    /** The internal drag's description. */
    static constexpr const char* dragDescription = "File export";

    explicit PatchModelMidiDragDropComponent(PatchModel* patch);
    ~PatchModelMidiDragDropComponent() override;

    void mouseEnter(const juce::MouseEvent&) override;
    /** Writes the patch's MIDI into a new file and, when the handle is enabled, drags it. */
    void mouseDown(const juce::MouseEvent&) override;
    void paint(juce::Graphics&) override;
    void resized() override {}
    /** Any message of the patch repaints the handle. */
    void actionListenerCallback(const juce::String& message) override;
    /** Offers the last written file when an internal drag leaves the window. */
    bool shouldDropFilesWhenDraggedExternally(const juce::DragAndDropTarget::SourceDetails&, juce::StringArray& files,
                                              bool& canMoveFiles) override;

    /** Writes the patch's MIDI into a new drag file and makes it the patch's latest one; on
        failure the patch keeps its previous file. Returns `exportedFilePath` afterwards. */
    juce::String exportMidiFile();

    /** Draws the notes of the patch's first track into an image of that size. */
    static juce::Image paintNotePreview(const juce::MidiFile& file, int width, int height);

    /** The file last written for a drag (empty: none). */
    juce::String exportedFilePath;
    PatchModel* patchModel;

protected:
    /** Starts the internal drag and the operating system's file drag of `exportedFilePath`. Needs
        the mouse button that pressed the handle to be down. */
    virtual void startDrags();

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(PatchModelMidiDragDropComponent)
};
