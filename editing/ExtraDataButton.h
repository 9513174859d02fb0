#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class PluginModel;
class StepData;

/** The option button of a step view: draws the step's options as coloured bars (height = the
    option's probability), opens the step option panel on a click, and moves the step's options
    when it is dragged onto the option button of another step in the same step sequencer.
    Message thread only.
*/
class ExtraDataButton : public juce::TextButton, public juce::DragAndDropTarget
{
public:
    /** The drag description of a step's options. */
    static constexpr const char* dragDescription = "_extraDataButton_";
    /** Colours of the button's face. */
    static constexpr juce::uint32 withOptionsColour = 0xff3d3d3d;
    static constexpr juce::uint32 withoutOptionsColour = 0xff454545;
    static constexpr juce::uint32 outlineColour = 0xff1c1c1c;
    /** Inset of the face and thickness of its outline. */
    static constexpr float faceInset = 0.7f;
    static constexpr float outlineThickness = 1.4f;

    /** `model`: the plug-in instance of the step's pattern (null without a pattern). */
    explicit ExtraDataButton(PluginModel* model);

    /** Starts dragging the options once the mouse has moved since the press. */
    void mouseDrag(const juce::MouseEvent& e) override;
    /** A release that ends no drag of options clicks the button. */
    void mouseUp(const juce::MouseEvent& e) override;
    void paint(juce::Graphics& g) override;

    bool isInterestedInDragSource(const SourceDetails& details) override;
    void itemDragEnter(const SourceDetails& details) override;
    /** Also hides the step option panel. */
    void itemDragExit(const SourceDetails& details) override;
    /** Moves the dragged button's step options onto this button's step (replacing its own). */
    void itemDropped(const SourceDetails& details) override;

    PluginModel* pluginModel;
    /** The step shown; null until the step view's first display. Not owned. */
    StepData* stepData = nullptr;
    /** The extra-data text last shown; "init" matches no text, so the first display repaints. */
    juce::String shownExtraData{"init"};
    /** True while options are dragged over the button. */
    bool dragOver = false;
};
