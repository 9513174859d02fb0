/*
 * Cycles the current step's octave shift on each mouse-down: upward for most buttons, downward for
 * the right button.
 */
#include "editing/OctButton.h"

#include "core/StepData.h"

int OctButton::nextOctaveShift(int shift, bool rightButton)
{
    if (rightButton)
        return shift == -2 ? 0 : shift - 1;
    // A shift of -2 gives -1 here, because the C++ remainder keeps the sign.
    return (shift + 1) % 3;
}

void OctButton::mouseDown(const juce::MouseEvent& e)
{
    juce::TextButton::mouseDown(e);
    if (stepData != nullptr)
        stepData->setOctaveShift(nextOctaveShift(stepData->octaveShift, e.mods.isRightButtonDown()));
}
