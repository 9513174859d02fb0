#include "subprojects/ZantiphonWindowEditors.h"

#include "app/PluginModel.h"
#include "editing/InputTransformerEditor.h"
#include "ui/FullScreenComponent.h"

namespace
{
    FullScreenComponent* windowOf(const PluginModel& model)
    {
        return dynamic_cast<FullScreenComponent*>(model.fullScreenComponent);
    }
}

ZantiphonWindowEditors::ZantiphonWindowEditors(PluginModel& modelToUse) : model(modelToUse) {}

bool ZantiphonWindowEditors::canShowPatternEditor() const
{
    return windowOf(model) != nullptr;
}

void ZantiphonWindowEditors::showPatternEditor(PatternModel& pattern, const juce::String& patternStringOnEntry,
                                               CallBackReceiver& receiver)
{
    if (auto* window = windowOf(model))
        window->patternPage.showForPattern(&pattern, &receiver, patternStringOnEntry);
}

juce::String ZantiphonWindowEditors::editInputTransformerData(const juce::String& chain, bool offerChordChange)
{
    return InputTransformerEditor::editInputTransformerData(chain, offerChordChange, model.fullScreenComponent, &model);
}
