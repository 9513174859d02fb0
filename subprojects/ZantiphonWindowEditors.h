#pragma once

#include "subprojects/ZantiphonRowEditors.h"

class PluginModel;

/** The row editors of the open editor window: the pattern editor of its full-window container
    and the chain editor inside that window. Without an open window there is no pattern editor,
    and the chain editor answers "cancel". Message thread only.
*/
class ZantiphonWindowEditors : public ZantiphonRowEditors
{
public:
    /** `model`: the plug-in instance whose window is used (not owned). */
    explicit ZantiphonWindowEditors(PluginModel& model);

    bool canShowPatternEditor() const override;
    void showPatternEditor(PatternModel& pattern, const juce::String& patternStringOnEntry,
                           CallBackReceiver& receiver) override;
    void editInputTransformerData(const juce::String& chain, bool offerChordChange,
                                  std::function<void(const juce::String&)> onEdited) override;

private:
    PluginModel& model;
};
