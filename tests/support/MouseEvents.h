#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace testing_support
{
    /** A mouse event at `x`, `y` of `component`, as the framework hands it to the component's
        mouse handlers: the left button (or the right one), `clicks` clicks, at the current time.
        Message thread. */
    inline juce::MouseEvent mouseEventAt(juce::Component& component, int x, int y, int clicks = 1, bool right = false)
    {
        const juce::Point<float> where((float) x, (float) y);
        const auto mods = juce::ModifierKeys(right ? juce::ModifierKeys::rightButtonModifier
                                                   : juce::ModifierKeys::leftButtonModifier);
        const auto now = juce::Time::getCurrentTime();
        return juce::MouseEvent(juce::Desktop::getInstance().getMainMouseSource(), where, mods, 1.0f, 0.0f, 0.0f, 0.0f,
                                0.0f, &component, &component, now, where, now, clicks, false);
    }
}
