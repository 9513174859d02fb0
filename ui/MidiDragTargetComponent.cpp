/*
 * Accepts a single MIDI file dragged in from outside and hands its full path to the chord
 * progression model for import. isInterestedInFileDrag filters by file count, absolute path,
 * folder and extension. The drag-enter and drag-exit callbacks only set isFileDragOver and
 * repaint, and paint reads that flag to pick the fill and the text.
 */
#include "ui/MidiDragTargetComponent.h"

#include "app/PluginModel.h"
#include "generator/GeneratorModel.h"

MidiDragTargetComponent::MidiDragTargetComponent(PluginModel& model)
    : pluginModel(&model), generatorModel(GeneratorModel::of(model)),
      chordProgressionModel(generatorModel != nullptr ? &generatorModel->chordProgressionModel : nullptr)
{
    // Checked only in debug builds; in release a missing generator leaves chordProgressionModel
    // null, and every drop is then ignored.
    jassert(generatorModel != nullptr);
    setName("midiDragTarget");
}

MidiDragTargetComponent::~MidiDragTargetComponent() = default;

bool MidiDragTargetComponent::isInterestedInFileDrag(const juce::StringArray& files)
{
    if (files.size() != 1)
        return false;
    // The filter matches names ignoring letter case, so "CHORDS.MID" counts.
    const juce::WildcardFileFilter filter(midiFilePatterns, {}, "MIDI files");
    const auto& path = files[0];
    // A relative or empty path is turned away before a juce::File is built, since juce::File
    // expects an absolute path.
    if (!juce::File::isAbsolutePath(path))
        return false;
    const juce::File file(path);
    return !file.isDirectory() && filter.isFileSuitable(file);
}

void MidiDragTargetComponent::fileDragEnter(const juce::StringArray&, int, int)
{
    isFileDragOver = true;
    repaint();
}

void MidiDragTargetComponent::fileDragExit(const juce::StringArray&)
{
    isFileDragOver = false;
    repaint();
}

void MidiDragTargetComponent::filesDropped(const juce::StringArray& files, int, int)
{
    // Only single-file drags pass isInterestedInFileDrag, so the joined string is that one path.
    const auto path = files.joinIntoString({});
    // The highlight is cleared before any check, so it goes off even when the drop is then
    // ignored.
    isFileDragOver = false;
    repaint();
    if (chordProgressionModel == nullptr || !juce::File::isAbsolutePath(path))
        return;
    const juce::File file(path);
    if (file.existsAsFile())
        chordProgressionModel->loadChordProgressionFromMidiFile(file.getFullPathName());
}

void MidiDragTargetComponent::paint(juce::Graphics& g)
{
    const auto w = (float) getWidth(), h = (float) getHeight();
    // Shrinks the bounds by `by` on each side, clamped at zero: a 6-pixel-wide zone inset by 4.2
    // gets width 0 rather than -2.4.
    const auto inset = [w, h](float by)
    { return juce::Rectangle<float>(by, by, juce::jmax(0.0f, w - 2.0f * by), juce::jmax(0.0f, h - 2.0f * by)); };

    g.setColour(isFileDragOver ? juce::Colours::white.withAlpha((juce::uint8) 0x19)
                               : juce::Colours::black.withAlpha((juce::uint8) 0x33));
    g.fillRoundedRectangle(inset(4.2f), corner);

    const auto textColour = juce::Colours::white.withAlpha((juce::uint8) 0xcc);
    g.setColour(textColour);
    g.setFont(fontHeight);
    g.drawMultiLineText(isFileDragOver ? dragOverText : idleText, 0, getHeight() / 2, getWidth(),
                        juce::Justification::centred);

    juce::Path outline;
    // The dashed outline lies 1.4 pixels outside the fill, which is inset 4.2.
    outline.addRoundedRectangle(inset(2.8f), corner);
    juce::Path dashed;
    const float dashes[] = {2.0f, 2.0f};
    juce::PathStrokeType(1.0f).createDashedStroke(dashed, outline, dashes, 2);
    g.fillPath(dashed);
}
