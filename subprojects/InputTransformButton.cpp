/*
 * Drives a CFX button whose stored state is always "clickable" and whose colour shows whether its
 * data parameter holds a chain. A press opens the row editors' chain editor with the current chain
 * and with whether the current page plays chords in sequence. The editor answers through a lambda.
 * Any result other than "cancel" goes to callback, which stores it and redraws, and then to
 * finalize, which announces the change without a new random seed.
 */
#include "subprojects/InputTransformButton.h"

#include "app/PluginModel.h"
#include "subprojects/SubProjectParameterString.h"
#include "subprojects/SubProjectZantiphon.h"
#include "subprojects/ZantiphonRowEditors.h"

InputTransformButton::InputTransformButton(SubProjectZantiphon* owner, SubProjectParameterString* dataParameter,
                                           const juce::String& key, const juce::String& shownName, int controlWidth,
                                           int controlHeight, int controlX, int controlY,
                                           const juce::String& defaultValueToUse)
    : SubProjectStateComponent(owner, key, shownName, controlWidth, controlHeight, controlX, controlY,
                               defaultValueToUse, "button"),
      data(dataParameter), zantiphon(owner)
{
    // Keeps the button's fixed state out of the page checksum, so it never marks a page as
    // changed.
    excludedFromChecksum = true;
}

void InputTransformButton::calculateDataString(int)
{
    // The state never depends on the page, so it is rewritten without any check.
    setValue(clickableState, -1, false);
    triggerDrawing();
}

void InputTransformButton::triggerDrawing()
{
    if (button == nullptr)
        return;
    button->setEnabled(true);
    button->setColour(juce::TextButton::buttonColourId,
                      juce::Colour(data->getValue(-1).isNotEmpty() ? usedColour : unusedColour));
}

void InputTransformButton::performAction()
{
    // Without row editors, a press does nothing.
    if (zantiphon->rowEditors == nullptr)
        return;
    auto* page = zantiphon->pluginModel->getCurrentPage();
    // A missing current page counts as not playing chords in sequence.
    const bool chordsInSequence = page != nullptr && page->patternTriggerType == PageModel::triggerChordsSequence;
    // The button is the sub-project's, which outlives every window the editor opens in.
    zantiphon->rowEditors->editInputTransformerData(data->getValue(-1), chordsInSequence,
                                                    [this](const juce::String& result)
                                                    {
                                                        if (result == cancelResult)
                                                            return;
                                                        callback(result);
                                                        finalize("OK");
                                                    });
}

void InputTransformButton::callback(juce::String text)
{
    data->setValue(text, -1, true);
    triggerDrawing();
}

void InputTransformButton::finalize(juce::String)
{
    sendActionMessage(valueChangeWithoutNewRndGenerateMessage);
}
