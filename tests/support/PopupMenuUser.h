#pragma once

// A pop-up menu behind a click, as its user meets it on the screen: whether the click returned
// with the menu open, as a click that answers later does, and a choice made from the open menu.

#include "support/MessagePump.h"
#include "support/XTestInput.h"

#include <gtest/gtest.h>

#include <functional>
#include <iostream>

namespace testing_support
{
    /** The pop-up menu open over `under` (a modal component on the screen other than `under`, which
        may be null); null when none is. */
    inline juce::Component* menuOpenOver(juce::Component* under = nullptr)
    {
        auto* modal = juce::Component::getCurrentlyModalComponent();
        return modal != nullptr && modal != under && modal->isShowing() ? modal : nullptr;
    }

    /** Runs `click`, which opens a menu over `under` as it is handled, and tells whether it
        returned with the menu open. A click that answers later returns at once (milliseconds); one
        that waits for its menu in a nested event loop returns only once the menu has closed: so
        that it returns at all, a timer closes every menu `closeAfterMs` after the click began,
        and the check fails. Prints how long the click took. */
    inline ::testing::AssertionResult returnsWithItsMenuOpen(const std::function<::testing::AssertionResult()>& click,
                                                             juce::Component* under = nullptr, int closeAfterMs = 10000)
    {
        struct ClosingMenus final : juce::Timer
        {
            void timerCallback() override
            {
                stopTimer();
                juce::PopupMenu::dismissAllActiveMenus();
            }
        } closing;
        closing.startTimer(closeAfterMs);
        const auto start = juce::Time::getMillisecondCounterHiRes();
        const auto clicked = click();
        const auto tookMs = juce::Time::getMillisecondCounterHiRes() - start;
        closing.stopTimer();
        std::cout << "the click returned after " << juce::String(tookMs, 1) << " ms" << std::endl;
        if (!clicked)
            return clicked;
        if (menuOpenOver(under) == nullptr)
            return ::testing::AssertionFailure()
                   << "no menu was open when the click returned after " << tookMs << " ms: it waited for the menu";
        return ::testing::AssertionSuccess();
    }

    /** Chooses the item `itemText` of the menu open over `under` (not of a submenu) as a screen
        reader's user does, through the item's own "press"; waits until the menu has closed and
        its answer has arrived. (The keys would depend on where the pointer stands: a menu that
        opens where the mouse is lies under it, which may highlight an item before any key.) */
    inline ::testing::AssertionResult chooseFromTheOpenMenu(const juce::String& itemText,
                                                            juce::Component* under = nullptr)
    {
        auto* menu = menuOpenOver(under);
        if (menu == nullptr)
            return ::testing::AssertionFailure() << "no menu is open";
        juce::AccessibilityHandler* item = nullptr;
        juce::StringArray items;
        for (auto* child : menu->getChildren())
            if (auto* handler = child->getAccessibilityHandler();
                handler != nullptr && handler->getRole() == juce::AccessibilityRole::menuItem)
            {
                items.add(handler->getTitle());
                if (handler->getTitle() == itemText)
                    item = handler;
            }
        if (item == nullptr)
            return ::testing::AssertionFailure()
                   << "the menu holds no \"" << itemText << "\" but " << items.joinIntoString(", ");
        if (!item->getActions().invoke(juce::AccessibilityActionType::press))
            return ::testing::AssertionFailure() << "\"" << itemText << "\" cannot be chosen";
        if (!pumpMessagesUntil([under] { return menuOpenOver(under) == nullptr; }))
            return ::testing::AssertionFailure() << "the menu stayed open";
        // The answer comes in a message of its own, posted as the menu closed.
        pumpPendingMessages();
        return ::testing::AssertionSuccess();
    }
}
