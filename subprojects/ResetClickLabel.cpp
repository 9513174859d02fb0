/*
 * On any mouse press, resets the owning parameter on the shown page and announces this as a user
 * change.
 */
#include "subprojects/ResetClickLabel.h"

#include "subprojects/SubProjectParameter.h"

ResetClickLabel::ResetClickLabel(SubProjectParameter& owner) : parameter(owner) {}

void ResetClickLabel::mouseDown(const juce::MouseEvent&)
{
    parameter.init(-1);
    parameter.sendActionMessage(SubProjectParameter::valueChangeMessage);
}
