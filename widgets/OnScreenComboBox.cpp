#include "widgets/OnScreenComboBox.h"

void OnScreenComboBox::showPopup()
{
    if (isShowing())
    {
        juce::ComboBox::showPopup();
        return;
    }
    // The press marked the list open before it posted this; a box left marked open ignores the
    // next press. No other menu is open here: the press that posted this closed any that was.
    hidePopup();
}
