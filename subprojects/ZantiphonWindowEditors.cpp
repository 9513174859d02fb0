/*
 * Forwards the row-editor seam to the plug-in's window. The pattern editor is looked up for the
 * model on every call, and the chain editor is handed the model's full-screen component.
 */
#include "subprojects/ZantiphonWindowEditors.h"

#include "app/PluginModel.h"
#include "editing/InputTransformerEditor.h"
#include "editing/PatternPageComponent.h"

ZantiphonWindowEditors::ZantiphonWindowEditors(PluginModel& modelToUse) : model(modelToUse) {}

bool ZantiphonWindowEditors::canShowPatternEditor() const
{
    // The editor is looked up on each call and never stored, so a window that was closed and
    // reopened is found again.
    return PatternPageComponent::forModel(&model) != nullptr;
}

void ZantiphonWindowEditors::showPatternEditor(PatternModel& pattern, const juce::String& patternStringOnEntry,
                                               CallBackReceiver& receiver)
{
    // Without an open window nothing is shown, and `receiver` is never called.
    if (auto* editor = PatternPageComponent::forModel(&model))
        editor->showForPattern(&pattern, &receiver, patternStringOnEntry);
}

void ZantiphonWindowEditors::editInputTransformerData(const juce::String& chain, bool offerChordChange,
                                                      std::function<void(const juce::String&)> onEdited)
{
    InputTransformerEditor::editInputTransformerData(chain, offerChordChange, model.fullScreenComponent, &model,
                                                     std::move(onEdited));
}
