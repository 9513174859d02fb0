/*
 * Holds the construction, label placement and message handling that every parameter kind shares.
 * Each concrete kind calls finishConstruction as its last step, so the parameter joins its
 * sub-project's list only once its control exists.
 */
#include "subprojects/SubProjectParameter.h"

#include "subprojects/SubProject.h"

SubProjectParameter::SubProjectParameter(SubProject* owner, const juce::String& key, const juce::String& shownName,
                                         int controlWidth, int controlHeight, int controlX, int controlY)
    : name(key), displayName(shownName), width(controlWidth), height(controlHeight), x(controlX), y(controlY),
      displayLabel(*this), subProject(owner)
{
    jassert(owner != nullptr);
    displayLabel.setName("displayLabel");
    displayLabel.setText(displayName, juce::dontSendNotification);
    displayLabel.setJustificationType(juce::Justification::centred);
}

SubProjectParameter::~SubProjectParameter() = default;

void SubProjectParameter::placeLabelBelowControl(int gap, int labelHeightPx)
{
    labelX = x;
    // The label's top sits gap pixels below the control's bottom edge; for example y 10, height 20
    // and gap 4 give 34.
    labelY = y + height + gap;
    labelWidth = width;
    labelHeight = labelHeightPx;
}

void SubProjectParameter::finishConstruction()
{
    subProject->parameters.add(this);
    sendActionMessage(valueChangeWithoutNewRndGenerateMessage);
}

void SubProjectParameter::reactToOwnMessage(const juce::String& message, int delayMs)
{
    // The control is refreshed for every message, a page move included, before any new seed or
    // change check.
    showValue();
    if (message == valueChangeMessage && newSeedOnChange)
        subProject->createNewRndSeed();
    subProject->startChangeCheck(delayMs);
}
