#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** Holds the place of a screen that the editor's container will carry once that screen is part of
    the product (main screen, generator view, pattern editor, MIDI converter). It draws nothing and
    lets every click through to what lies below, so a window with placeholders still works.
    Message thread only.
*/
class PlaceholderScreen : public juce::Component
{
public:
    /** `screenName` becomes the component name, e.g. "mainScreen (placeholder)". */
    explicit PlaceholderScreen(const juce::String& screenName)
    {
        setName(screenName);
        setInterceptsMouseClicks(false, false);
    }
};
