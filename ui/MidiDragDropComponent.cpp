/*
 * Draws the recorder's state and turns a press into a drag of the recording, written out as a MIDI
 * file. The recorder's atomic flags decide the look: nothing while idle, a dark box with note bars
 * and "[Recording]" while recording, and a coloured box with caption and icon once finalized.
 * exportMidiFile writes a file only for a finalized recording whose exported flag is still false,
 * and stores the path in the recorder, so later presses reuse it. Recorder messages trigger
 * repaints and drop the cached path while no recording is finalized.
 */
#include "ui/MidiDragDropComponent.h"

#include "app/BinaryResources.h"
#include "app/MidiDragFile.h"
#include "engine/MidiFileRecorder.h"
#include "ui/PatchModelMidiDragDropComponent.h"

#include <algorithm>

MidiDragDropComponent::MidiDragDropComponent(MidiFileRecorder* recorder) : midiFileRecorder(recorder)
{
    showNoteActivity = true;
    midiFileRecorder->addActionListener(this);
    if (!midiFileRecorder->finalized.load())
        exportedFilePath.clear();
    repaint();
    setMouseCursor(juce::MouseCursor::DraggingHandCursor);
}

MidiDragDropComponent::~MidiDragDropComponent()
{
    midiFileRecorder->removeActionListener(this);
}

juce::String MidiDragDropComponent::exportMidiFile()
{
    JUCE_ASSERT_MESSAGE_THREAD
    if (midiFileRecorder->finalized.load() && !midiFileRecorder->exported.load())
    {
        // A default File result means the write failed: nothing is marked exported, and the next
        // press tries again.
        const auto written = MidiDragFile::write(midiFileRecorder->midiFile);
        if (written != juce::File())
        {
            midiFileRecorder->temporaryFiles.add(written.getFullPathName());
            midiFileRecorder->exported = true;
            midiFileRecorder->lastFile = written.getFullPathName();
        }
    }
    // Taken from the recorder on each call, so a press reuses an earlier export; an empty value
    // makes mouseDown start no drag.
    exportedFilePath = midiFileRecorder->lastFile;
    repaint();
    return exportedFilePath;
}

void MidiDragDropComponent::mouseDown(const juce::MouseEvent&)
{
    if (exportMidiFile().isNotEmpty())
        startDrags();
}

void MidiDragDropComponent::startDrags()
{
    // The internal drag carries PatchModelMidiDragDropComponent's drag description as its value,
    // with no drag image.
    startDragging(juce::var(juce::String(PatchModelMidiDragDropComponent::dragDescription)), this, juce::ScaledImage(),
                  false);
    juce::DragAndDropContainer::performExternalDragDropOfFiles(juce::StringArray(exportedFilePath), false);
}

bool MidiDragDropComponent::shouldDropFilesWhenDraggedExternally(const juce::DragAndDropTarget::SourceDetails&,
                                                                 juce::StringArray& files, bool&)
{
    // Without a path this returns false, so an internal drag never turns into an empty file drop.
    if (exportedFilePath.isEmpty())
        return false;
    files.add(exportedFilePath);
    return true;
}

void MidiDragDropComponent::actionListenerCallback(const juce::String& message)
{
    // Note changes only repaint, and only while note activity is shown; they never touch the path.
    if (message == "noteChange")
    {
        if (showNoteActivity)
            repaint();
        return;
    }
    // An empty message is ignored entirely.
    if (message.isEmpty())
        return;
    if (!midiFileRecorder->finalized.load())
        exportedFilePath.clear();
    repaint();
}

void MidiDragDropComponent::paint(juce::Graphics& g)
{
    const bool finished = midiFileRecorder->finalized.load();
    const bool recording = midiFileRecorder->recording.load();
    // Idle recorder: nothing is drawn, so the bar's background shows through.
    if (!finished && !recording)
        return;

    const float w = (float) getWidth();
    const float h = (float) getHeight();
    // Inset by 0.7, half of the 1.4 outline, so the outline stays inside the bounds.
    const juce::Rectangle<float> box(0.7f, 0.7f, std::max(w - 1.4f, 0.0f), std::max(h - 1.4f, 0.0f));
    g.setColour(juce::Colour(finished ? finishedColour : recordingColour));
    g.fillRoundedRectangle(box, cornerRadius);

    if (showNoteActivity && !finished)
    {
        g.setColour(juce::Colour(finishedColour));
        // Example at height 26: the bars are 23.4 tall, cut to 23, and start at (26 - 23.4) / 2 =
        // 1.3, cut to 1.
        const int y = (int) ((h - activityHeight * h) / 2.0f);
        // The width is split into 128 slots, one per note index; at width 89 a slot is about 0.7
        // pixels, so the bars take the 2-pixel minimum and overlap their neighbours.
        const int barWidth = (int) std::max(w / 128.0f, 2.0f);
        for (int note = 0; note < (int) midiFileRecorder->noteCounts.size(); ++note)
            if (midiFileRecorder->noteCounts[(size_t) note].load(std::memory_order_relaxed) > 0)
                g.fillRect((int) ((float) note * w / 128.0f), y, barWidth, (int) (activityHeight * h));
    }

    g.setColour(juce::Colour(outlineColour));
    g.drawRoundedRectangle(box, cornerRadius, outlineThickness);

    g.setColour(juce::Colours::white);
    g.setFont(fontHeight);
    // Recording is checked only when not finished, so a finalized recording always shows the
    // caption.
    if (recording && !finished)
    {
        g.drawText("[Recording]", getLocalBounds(), juce::Justification::centred, true);
        return;
    }
    // The caption box is centred; "MIDI" is right-aligned in it, and the icon is centred in its
    // first iconSize pixels. At width 89, captionX is (89 - 46) / 2 = 21.
    const int captionX = (getWidth() - captionWidth) / 2;
    g.drawText("MIDI", captionX, 0, captionWidth, getHeight(), juce::Justification::centredRight, true);
    int size = 0;
    if (const char* data = BinaryData::getNamedResource("dragMidi_png", size))
    {
        const auto icon = juce::ImageCache::getFromMemory(data, size);
        g.drawImageAt(icon, captionX + (iconSize - icon.getWidth()) / 2, (getHeight() - icon.getHeight()) / 2);
    }
}
