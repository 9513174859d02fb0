#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class ChordProgressionModel;
class GeneratorModel;
class PluginModel;

/** The drop zone of the chord progression chooser: one MIDI file dropped on it is imported as the
    new chord progression (the generator then shows the review page). It lights up while a file
    it would take is dragged over it. Message thread only.
*/
class MidiDragTargetComponent : public juce::Component, public juce::FileDragAndDropTarget
{
public:
    /** The files the zone takes, as a file filter's patterns. */
    static constexpr const char* midiFilePatterns = "*.mid; *.midi";
    static constexpr float fontHeight = 14.0f;
    static constexpr float corner = 3.5f;
    static constexpr const char* idleText = "Drop a MIDI\nchord progression here";
    static constexpr const char* dragOverText = "Drop file to load\nchord progression";

    /** `model` is not owned and outlives the zone; its generator model must exist. */
    explicit MidiDragTargetComponent(PluginModel& model);
    ~MidiDragTargetComponent() override;

    void paint(juce::Graphics&) override;
    void resized() override {}

    /** True only for exactly one file whose name ends in ".mid" or ".midi" (any letter case). */
    bool isInterestedInFileDrag(const juce::StringArray& files) override;
    void fileDragEnter(const juce::StringArray& files, int x, int y) override;
    void fileDragMove(const juce::StringArray&, int, int) override {}
    void fileDragExit(const juce::StringArray& files) override;
    /** Imports the dropped file when it names an existing file (a folder or a vanished file is
        ignored); the chord progression model reports import errors itself. */
    void filesDropped(const juce::StringArray& files, int x, int y) override;

    /** A file the zone would take is being dragged over it. */
    bool isFileDragOver = false;

    PluginModel* pluginModel;
    GeneratorModel* generatorModel;
    ChordProgressionModel* chordProgressionModel;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(MidiDragTargetComponent)
};
