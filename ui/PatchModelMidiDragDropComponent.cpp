/*
 * Draws and drives a patch's MIDI drag handle. It repaints on every patch message. paint shows
 * either a gradient box with a grid, the piano-roll preview from paintNotePreview and a "MIDI"
 * caption, or a grey "(calculating)" box while disabled. A press first writes the patch's MIDI
 * into a new file through exportMidiFile, recording it among the patch's drag files. Only then, if
 * enabled, does it start an internal drag and an operating-system file drag of that path, which
 * shouldDropFilesWhenDraggedExternally also hands out.
 */
#include "ui/PatchModelMidiDragDropComponent.h"

#include "app/MidiDragFile.h"
#include "generator/PatchModel.h"

#include <algorithm>

namespace
{
    // Grid lines run every 10 pixels starting 5 before the edge: -5, 5, 15 and so on.
    constexpr int gridStart = -5;
    constexpr int gridStep = 10;
    constexpr juce::uint8 gridStartAlpha = 0x14;
    constexpr juce::uint8 gridEndAlpha = 0x02;
    /** The preview leaves this much room: 5 pixels each side, the caption's 20 on top and 5 below. */
    constexpr int previewWidthInset = 10;
    constexpr int previewHeightInset = 30;
    constexpr int previewTop = 20;
    constexpr int maxBarHeight = 5;
    constexpr int captionBoxWidth = 200;
    constexpr float enabledCaptionHeight = 10.0f;
    constexpr float disabledCaptionHeight = 12.0f;
}

PatchModelMidiDragDropComponent::PatchModelMidiDragDropComponent(PatchModel* patch) : patchModel(patch)
{
    // Unregistered in the destructor, so the patch must outlive the handle.
    patchModel->addActionListener(this);
    setMouseCursor(juce::MouseCursor::DraggingHandCursor);
    repaint();
}

PatchModelMidiDragDropComponent::~PatchModelMidiDragDropComponent()
{
    patchModel->removeActionListener(this);
}

void PatchModelMidiDragDropComponent::mouseEnter(const juce::MouseEvent&)
{
    setMouseCursor(juce::MouseCursor::DraggingHandCursor);
}

juce::String PatchModelMidiDragDropComponent::exportMidiFile()
{
    JUCE_ASSERT_MESSAGE_THREAD
    const auto written = MidiDragFile::write(patchModel->getMidiFile());
    // A default File means the write produced nothing, and the patch keeps its previous file.
    if (written != juce::File())
    {
        patchModel->dragFiles.add(written);
        patchModel->lastDragFile = written;
    }
    // Falls back to the patch's last file, so a failed write can still drag an older export.
    exportedFilePath =
        patchModel->lastDragFile == juce::File() ? juce::String() : patchModel->lastDragFile.getFullPathName();
    repaint();
    return exportedFilePath;
}

void PatchModelMidiDragDropComponent::mouseDown(const juce::MouseEvent&)
{
    // The export runs first, even while disabled, so the file exists before any drag names it.
    if (exportMidiFile().isNotEmpty() && isEnabled())
        startDrags();
}

void PatchModelMidiDragDropComponent::startDrags()
{
    startDragging(juce::var(juce::String(dragDescription)), this, juce::ScaledImage(), false);
    juce::DragAndDropContainer::performExternalDragDropOfFiles(juce::StringArray(exportedFilePath), false);
}

bool PatchModelMidiDragDropComponent::shouldDropFilesWhenDraggedExternally(
    const juce::DragAndDropTarget::SourceDetails&, juce::StringArray& files, bool&)
{
    // Without a file, the drop out of the window is refused.
    if (exportedFilePath.isEmpty())
        return false;
    files.add(exportedFilePath);
    return true;
}

void PatchModelMidiDragDropComponent::actionListenerCallback(const juce::String&)
{
    repaint();
}

juce::Image PatchModelMidiDragDropComponent::paintNotePreview(const juce::MidiFile& file, int width, int height)
{
    // The image is at least 1x1 and cleared. Bad sizes or a file without tracks return it blank.
    juce::Image image(juce::Image::ARGB, std::max(width, 1), std::max(height, 1), true);
    if (width <= 0 || height <= 0 || file.getNumTracks() == 0)
        return image;

    // Works on a copy, so matching note-offs to note-ons leaves the file untouched.
    juce::MidiMessageSequence track(*file.getTrack(0));
    track.updateMatchedPairs();
    // The track's end time is the time scale; a negative end is clamped to 0.
    const double last = track.getNumEvents() > 0 ? std::max(0.0, track.getEndTime()) : 0.0;
    int lowest = 127;
    int highest = 0;
    // isNoteOn(false) skips note-ons with velocity 0 when finding the pitch range.
    for (const auto* event : track)
    {
        if (event->message.isNoteOn(false))
        {
            lowest = std::min(lowest, event->message.getNoteNumber());
            highest = std::max(highest, event->message.getNoteNumber());
        }
    }
    lowest = std::max(lowest, 0);
    // With no notes, highest stays 0 below lowest 127 and the image is left blank.
    if (last <= 0.0 || highest < lowest)
        return image;

    // Example: height 28 with notes 60 to 66 gives 7 rows of 4 pixels, so the bar height is 3.
    const double rowHeight = (double) height / (double) (std::min(highest, 127) + 1 - lowest);
    const int barHeight = (int) juce::jlimit(1.0, (double) maxBarHeight, rowHeight - 1.0);
    juce::Graphics g(image);
    g.setColour(juce::Colour(noteColour));
    for (const auto* event : track)
    {
        // Note-ons without a matching note-off have no length and are skipped.
        if (!event->message.isNoteOn(false) || event->noteOffObject == nullptr)
            continue;
        // Example: a note from 0.5 to 1.0 in a track ending at 2.0, width 120, gives x 30, right
        // 60 and a 29-pixel bar.
        const int x = (int) (event->message.getTimeStamp() / last * width);
        const int right = (int) (event->noteOffObject->message.getTimeStamp() / last * width);
        // The lowest note sits in the bottom row. With lowest 60, height 28 and row height 4, note
        // 60 is drawn at y = 24.
        const int y = (int) (height - (event->message.getNoteNumber() - lowest + 1) * rowHeight);
        g.fillRect(x, y, std::max(right - x - 1, 1), barHeight);
    }
    return image;
}

void PatchModelMidiDragDropComponent::paint(juce::Graphics& g)
{
    const float w = (float) getWidth();
    const float h = (float) getHeight();
    // Inset by half the 1.4 outline so the stroke stays inside the bounds.
    const juce::Rectangle<float> box(0.7f, 0.7f, std::max(w - 1.4f, 0.0f), std::max(h - 1.4f, 0.0f));
    const bool enabled = isEnabled();

    if (enabled)
    {
        // The gradient runs diagonally from beyond the lower left to above the upper right.
        g.setGradientFill(juce::ColourGradient(juce::Colour(gradientStartColour), -0.4f * w, 1.3f * h,
                                               juce::Colour(gradientEndColour), 1.1f * w, -5.0f, false));
        g.fillRoundedRectangle(box, cornerRadius);
        g.setGradientFill(juce::ColourGradient(juce::Colours::white.withAlpha(gridStartAlpha), 0.0f, h,
                                               juce::Colours::white.withAlpha(gridEndAlpha), w, 0.0f, false));
        for (int x = gridStart; x < getWidth(); x += gridStep)
            g.drawLine((float) x, 0.0f, (float) x, h, 1.0f);
        for (int y = gridStart; y < getHeight(); y += gridStep)
            g.drawLine(0.0f, (float) y, w, (float) y, 1.0f);
    }
    else
    {
        g.setColour(juce::Colour(disabledColour));
        g.fillRoundedRectangle(box, cornerRadius);
    }
    g.setColour(juce::Colour(outlineColour));
    g.drawRoundedRectangle(box, cornerRadius, outlineThickness);

    const int captionX = (getWidth() - captionBoxWidth) / 2;
    g.setColour(juce::Colours::white);
    if (enabled)
    {
        // The preview leaves the insets free and is centred in the area below the top 20 pixels.
        const auto preview =
            paintNotePreview(patchModel->getMidiFile(), (int) (w - previewWidthInset), (int) (h - previewHeightInset));
        const juce::Rectangle<int> area(0, previewTop, getWidth(), getHeight() - previewTop);
        g.drawImageAt(preview, area.getX() + (area.getWidth() - preview.getWidth()) / 2,
                      area.getY() + (area.getHeight() - preview.getHeight()) / 2);
        g.setFont(enabledCaptionHeight);
        g.drawText("MIDI", captionX, 5, captionBoxWidth, getHeight() - 5, juce::Justification::centredTop, true);
    }
    else
    {
        g.setFont(disabledCaptionHeight);
        g.drawText("(calculating)", captionX, 0, captionBoxWidth, getHeight(), juce::Justification::centred, true);
    }
}
