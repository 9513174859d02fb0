#include "editing/StepButtonDrag.h"

#include "editing/PatternExtraDataComponent.h"

namespace
{
    /** False once `component` or a view it lies in is hidden (its window itself aside, which a
        host may show or not): a view that has ended, such as the pattern editor closed under the
        pointer. */
    bool liesInAShownView(const juce::Component& component)
    {
        for (auto* inside = &component; inside->getParentComponent() != nullptr; inside = inside->getParentComponent())
            if (!inside->isVisible())
                return false;
        return true;
    }
}

void StepButtonDrag::startIfDragged(juce::Component& button, const juce::MouseEvent& e, PluginModel* model,
                                    const juce::String& description)
{
    // A press in a view that has ended since (hidden under the pointer) starts nothing.
    if (!e.mouseWasDraggedSinceMouseDown() || !liesInAShownView(button))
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
    if (!isDragging(button, description) && liesInAShownView(button))
        button.triggerClick();
}

bool StepButtonDrag::takesDrop(const juce::DragAndDropTarget::SourceDetails& details, const juce::String& description)
{
    auto* source = details.sourceComponent.get();
    return details.description.toString() == description && source != nullptr && liesInAShownView(*source);
}
