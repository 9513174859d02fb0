#include "editing/StepButtonDrag.h"

#include "editing/PatternExtraDataComponent.h"

void StepButtonDrag::startIfDragged(juce::Component& button, const juce::MouseEvent& e, PluginModel* model,
                                    const juce::String& description)
{
    // A press in a view that has ended since (hidden under the pointer) starts nothing.
    if (!e.mouseWasDraggedSinceMouseDown() || !button.isShowing())
        return;
    PatternExtraDataComponent::hideInstance(model);
    if (auto* container = juce::DragAndDropContainer::findParentDragContainerFor(&button))
        container->startDragging(description, &button, juce::ScaledImage(), false);
}

bool StepButtonDrag::isDragging(juce::Component& button, const juce::String& description)
{
    auto* container = juce::DragAndDropContainer::findParentDragContainerFor(&button);
    return container != nullptr && container->isDragAndDropActive() &&
           container->getCurrentDragDescription().toString() == description;
}

void StepButtonDrag::release(juce::Button& button, const juce::String& description)
{
    button.setState(button.isMouseOver() ? juce::Button::buttonOver : juce::Button::buttonNormal);
    if (!isDragging(button, description) && button.isShowing())
        button.triggerClick();
}

bool StepButtonDrag::takesDrop(const juce::DragAndDropTarget::SourceDetails& details, const juce::String& description)
{
    auto* source = details.sourceComponent.get();
    return details.description.toString() == description && source != nullptr && source->isShowing();
}
