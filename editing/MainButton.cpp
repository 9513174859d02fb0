/*
 * Lets a step's main button act as both drag source and drop target. A drag past the press is
 * handed to StepButtonDrag, and a hovering step sets dragOver for the white frame. Dropping
 * another step's button here copies that step's note fields, then empties the source step and
 * clears its extra data.
 */
#include "editing/MainButton.h"

#include "core/StepData.h"
#include "editing/PatternExtraDataComponent.h"
#include "editing/StepButtonDrag.h"

MainButton::MainButton(const juce::String& text, PluginModel* model) : juce::TextButton(text), pluginModel(model) {}

void MainButton::mouseDrag(const juce::MouseEvent& e)
{
    StepButtonDrag::startIfDragged(*this, e, pluginModel, dragDescription);
}

void MainButton::mouseUp(const juce::MouseEvent&)
{
    StepButtonDrag::release(*this, dragDescription);
}

void MainButton::paint(juce::Graphics& g)
{
    juce::TextButton::paint(g);
    if (dragOver)
    {
        g.setColour(juce::Colours::white);
        g.drawRect(getLocalBounds().toFloat(), dragFrameThickness);
    }
}

bool MainButton::isInterestedInDragSource(const SourceDetails& details)
{
    return StepButtonDrag::takesDrop(details, dragDescription);
}

void MainButton::itemDragEnter(const SourceDetails&)
{
    dragOver = true;
    repaint();
}

void MainButton::itemDragExit(const SourceDetails&)
{
    dragOver = false;
    repaint();
}

void MainButton::itemDropped(const SourceDetails& details)
{
    if (!StepButtonDrag::takesDrop(details, dragDescription))
        return;
    auto* source = dynamic_cast<MainButton*>(details.sourceComponent.get());
    // A drop from a button that isn't a MainButton, onto itself, onto the same step, or before
    // either view has a step changes nothing, though dragOver is still cleared below.
    if (source != nullptr && source != this && source->stepData != nullptr && stepData != nullptr &&
        source->stepData != stepData)
    {
        auto& from = *source->stepData;
        auto& to = *stepData;
        to.copyNoteFieldsFrom(from);
        to.sendActionMessage("completeChange");

        // An open options panel is pointed at the destination step, with its on-open snapshot
        // retaken from it, so it shows and compares against the moved step.
        if (auto* panel = PatternExtraDataComponent::instance(pluginModel))
        {
            panel->editedStep = &to;
            panel->extraDataOnOpen = to.getExtraDataString();
            panel->setDisplayFromModel();
        }

        from.setEmpty();
        from.clearExtraData();
    }
    dragOver = false;
    repaint();
}
