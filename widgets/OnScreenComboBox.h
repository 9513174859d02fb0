#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The combo box of every view. A press on a box posts the opening of its list; a view may end
    or hide in between (a host restore, a window's close, a page switch), and the list then stays
    shut: it opens only while the box is on the screen. A list that stayed shut leaves the box
    closed, so the next click opens it. Message thread only.
*/
class OnScreenComboBox : public juce::ComboBox
{
public:
    using juce::ComboBox::ComboBox;

    void showPopup() override;
};
