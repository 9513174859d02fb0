#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class PluginModel;

/** What the two draggable step buttons share: starting a drag in the step sequencer that holds
    them and telling a release that ends a drag from a click. Message thread only.
*/
namespace StepButtonDrag
{
    /** Once the mouse has moved since the press: hides the step option panel of `model` and
        starts dragging `button` with `description` in its nearest drag-and-drop container (no
        custom image, not to other windows); nothing once the view `button` lies in has been hidden. */
    void startIfDragged(juce::Component& button, const juce::MouseEvent& e, PluginModel* model,
                        const juce::String& description);

    /** True when the nearest drag-and-drop container of `button` is dragging an item with
        `description`. */
    bool isDragging(juce::Component& button, const juce::String& description);

    /** True when a drop of `details` with `description` may land: an item of that kind whose
        source lies in a view still shown. A step dragged out of a view that has ended since (the
        pattern editor closed under the pointer) lands nowhere. */
    bool takesDrop(const juce::DragAndDropTarget::SourceDetails& details, const juce::String& description);

    /** Ends a press on `button`: returns it to its normal look and, unless the press ended a drag
        with `description` or the view `button` lies in has been hidden (it ended while the
        button was held), clicks it. */
    void release(juce::Button& button, const juce::String& description);
}
