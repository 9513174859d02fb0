#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace testing_support
{
    /** The first text button below `root` (at any depth) that says `text`, or null. With
        `onScreenOnly`, only one on the screen: of the screens a window keeps, the one it shows. */
    inline juce::TextButton* buttonIn(juce::Component& root, const juce::String& text, bool onScreenOnly = false)
    {
        for (auto* child : root.getChildren())
        {
            if (onScreenOnly && !child->isShowing())
                continue;
            if (auto* button = dynamic_cast<juce::TextButton*>(child);
                button != nullptr && button->getButtonText() == text)
                return button;
            if (auto* found = buttonIn(*child, text, onScreenOnly))
                return found;
        }
        return nullptr;
    }

    /** The first component of type `T` below `root` (at any depth), or null. */
    template <typename T> T* componentIn(juce::Component& root)
    {
        for (auto* child : root.getChildren())
        {
            if (auto* found = dynamic_cast<T*>(child))
                return found;
            if (auto* found = componentIn<T>(*child))
                return found;
        }
        return nullptr;
    }

    /** The texts of the visible text buttons below `root` (at any depth), in child order. */
    inline juce::StringArray visibleButtonTexts(juce::Component& root)
    {
        juce::StringArray texts;
        for (auto* child : root.getChildren())
        {
            if (!child->isVisible())
                continue;
            if (auto* button = dynamic_cast<juce::TextButton*>(child))
                texts.add(button->getButtonText());
            texts.addArray(visibleButtonTexts(*child));
        }
        return texts;
    }
}
