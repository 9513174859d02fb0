#include "widgets/OnScreenComboBox.h"

void OnScreenComboBox::showPopup()
{
    if (isShowing())
        juce::ComboBox::showPopup();
}
