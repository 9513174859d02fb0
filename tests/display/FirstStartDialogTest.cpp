// The real first-start window on a (virtual) display: its size, the place of its buttons, and the
// result of each way to close it.

#include "app/FirstStartDialog.h"
#include "app/FirstStartDialogContent.h"

#include <gtest/gtest.h>

#include <functional>

namespace
{
    struct Seen
    {
        juce::Rectangle<int> windowBounds;
        juce::Rectangle<int> okBounds;
        int buttons = 0;
    };

    juce::TextButton* findButton(juce::Component& root, const juce::String& text)
    {
        for (auto* child : root.getChildren())
        {
            if (auto* button = dynamic_cast<juce::TextButton*>(child);
                button != nullptr && button->getButtonText() == text)
                return button;
            if (auto* found = findButton(*child, text))
                return found;
        }
        return nullptr;
    }

    int countButtons(juce::Component& root)
    {
        int n = 0;
        for (auto* child : root.getChildren())
            n += (dynamic_cast<juce::TextButton*>(child) != nullptr && child->isVisible() ? 1 : 0) +
                 countButtons(*child);
        return n;
    }

    /** Clicks the button; a missing button closes the window with -1, which no case expects. */
    void click(juce::Component& window, const juce::String& text)
    {
        if (auto* button = findButton(window, text))
            button->triggerClick();
        else
            window.exitModalState(-1);
    }

    /** Runs the real dialog; once its window is modal, notes what it shows and lets `act` close it. */
    int runDialog(bool offerExample, juce::Component* centreOn, Seen& seen,
                  const std::function<void(juce::Component& window)>& act)
    {
        juce::Image picture(juce::Image::RGB, 300, 200, true);
        std::function<void()> poll;
        poll = [&]
        {
            auto* window = juce::Component::getCurrentlyModalComponent();
            if (window == nullptr)
            {
                juce::Timer::callAfterDelay(20, poll);
                return;
            }
            seen.windowBounds = window->getScreenBounds();
            if (auto* ok = findButton(*window, "OK"))
                seen.okBounds = ok->getBounds();
            seen.buttons = countButtons(*window);
            act(*window);
        };
        juce::Timer::callAfterDelay(20, poll);
        return FirstStartDialog::get().runModal(picture, offerExample, centreOn);
    }
}

TEST(FirstStartDialog, realWindowHasTheLaidOutSizeAndItsButtonsCloseItWithTheirResults)
{
    const struct
    {
        const char* name;
        bool offerExample;
        std::function<void(juce::Component&)> act;
        int expectedResult;
        int expectedButtons;
    } cases[] = {
        {"OK", true, [](juce::Component& w) { click(w, "OK"); }, 2, 2},
        {"Start with example chords", true, [](juce::Component& w) { click(w, "Start with example chords"); }, 3, 2},
        {"Escape", false, [](juce::Component& w) { w.keyPressed(juce::KeyPress(juce::KeyPress::escapeKey)); }, 0, 1},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        Seen seen;
        const int result = runDialog(c.offerExample, nullptr, seen, c.act);

        EXPECT_EQ(result, c.expectedResult);
        EXPECT_EQ(seen.windowBounds.getWidth(), 302);
        EXPECT_EQ(seen.windowBounds.getHeight(), 258);
        EXPECT_EQ(seen.okBounds, FirstStartDialogContent::layoutFor(300, 200, c.offerExample).okButton);
        EXPECT_EQ(seen.buttons, c.expectedButtons);
    }
}

TEST(FirstStartDialog, realWindowIsCentredOnTheEditor)
{
    juce::Component editor;
    editor.setBounds(100, 150, 900, 600);
    editor.addToDesktop(0);
    editor.setVisible(true);

    Seen seen;
    runDialog(true, &editor, seen, [](juce::Component& w) { w.exitModalState(0); });

    EXPECT_EQ(seen.windowBounds.getCentre(), editor.getScreenBounds().getCentre());
}
