#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class PluginModel;
class StepData;

/** The main button of a step view: shows the step type ("-", "#" or the note value), cycles it on
    a click, and moves the whole step (type, note fields and options) when it is dragged onto the
    main button of another step in the same step sequencer. Message thread only.
*/
class MainButton : public juce::TextButton, public juce::DragAndDropTarget
{
public:
    /** The drag description of a whole step. */
    static constexpr const char* dragDescription = "_mainButton_";
    /** Thickness of the frame drawn while a step is dragged over the button. */
    static constexpr float dragFrameThickness = 2.0f;

    /** `model`: the plug-in instance of the step's pattern (null without a pattern). */
    MainButton(const juce::String& text, PluginModel* model);

    /** Starts dragging the step once the mouse has moved since the press. */
    void mouseDrag(const juce::MouseEvent& e) override;
    /** A release that ends no drag of a step clicks the button. */
    void mouseUp(const juce::MouseEvent& e) override;
    void paint(juce::Graphics& g) override;

    bool isInterestedInDragSource(const SourceDetails& details) override;
    void itemDragEnter(const SourceDetails& details) override;
    void itemDragExit(const SourceDetails& details) override;
    /** Moves the dragged button's step onto this button's step; the source step becomes empty
        and loses its options. */
    void itemDropped(const SourceDetails& details) override;

    PluginModel* pluginModel;
    /** The step shown; null until the step view's first display. Not owned. */
    StepData* stepData = nullptr;
    /** True while a step is dragged over the button. */
    bool dragOver = false;
};
