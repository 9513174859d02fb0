// The real first-start dialog on a (virtual) display: shown inside the plug-in window without an
// event loop of its own, centred on it, scaled down to fit a smaller window, and the result of
// each way to close it.

#include "app/FirstStartDialog.h"
#include "app/FirstStartDialogContent.h"
#include "app/InWindowModal.h"

#include "support/FindComponents.h"
#include "support/MessagePump.h"
#include "support/XTestInput.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>

using testing_support::buttonIn;
using testing_support::pumpMessagesUntil;

namespace
{
    /** A plug-in window on the desktop, as a host shows it. */
    struct Window
    {
        // Defaults to 900 by 600, larger than the dialog's content, so only the test that passes a
        // smaller window forces scaling.
        explicit Window(int width = 900, int height = 600)
        {
            component.setBounds(100, 150, width, height);
            // addToDesktop with no flags gives the component an undecorated native window of its
            // own.
            component.addToDesktop(0);
            component.setVisible(true);
        }
        ~Window() { component.removeFromDesktop(); }
        juce::Component component;
    };
}

TEST(FirstStartDialog, showsInsideTheWindowCentredAndEachButtonClosesItWithItsResult)
{
    testing_support::XTestInput input;
    ASSERT_EQ(input.unavailable(), "");
    const struct
    {
        const char* name;
        bool offerExample;
        std::function<void(InWindowModal&)> act;
        int expectedResult;
    } cases[] = {
        {"OK", true, [](InWindowModal& d) { buttonIn(d, "OK")->triggerClick(); }, 2},
        {"Start with example chords", true,
         [](InWindowModal& d) { buttonIn(d, "Start with example chords")->triggerClick(); }, 3},
        {"Escape, as the X server delivers it", false,
         [&input](InWindowModal& d)
         {
             // The Escape key travels through the X server to the focused native window, so that
             // window takes keyboard focus first.
             ASSERT_TRUE(input.focusWindowOf(d));
             const auto escape = input.press(d, "Escape");
             ASSERT_TRUE(escape.handled);
             EXPECT_TRUE(escape.reachedReceiver);
         },
         0},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        Window window;
        std::optional<int> result;
        juce::Image picture(juce::Image::RGB, 300, 200, true);
        // Returns at once: the dialog waits inside the window, no loop of its own runs.
        auto dialog =
            FirstStartDialog::get().show(picture, c.offerExample, &window.component, [&result](int r) { result = r; });
        // show returns a plain component; the cast checks that it is an InWindowModal before its
        // placement is inspected.
        auto* modal = dynamic_cast<InWindowModal*>(dialog.get());
        ASSERT_NE(modal, nullptr);
        EXPECT_FALSE(result.has_value());
        EXPECT_EQ(modal->getParentComponent(), &window.component) << "no window of its own";
        // The dialog becomes the current modal component only once queued messages run, so they
        // are pumped until it is.
        ASSERT_TRUE(pumpMessagesUntil([&] { return juce::Component::getCurrentlyModalComponent() == modal; }));

        EXPECT_EQ(modal->getContentAreaInWindow().getCentre(), window.component.getLocalBounds().getCentre());
        EXPECT_EQ(modal->getContent().getWidth(), 302);
        EXPECT_EQ(modal->getContent().getHeight(), 258);
        EXPECT_EQ(buttonIn(*modal, "Start with example chords") != nullptr &&
                      buttonIn(*modal, "Start with example chords")->isVisible(),
                  c.offerExample);

        // A fatal failure inside the lambda only leaves the lambda, so ASSERT_NO_FATAL_FAILURE
        // ends the case here too.
        ASSERT_NO_FATAL_FAILURE(c.act(*modal));
        // The result arrives through the callback once messages run after the click or key, so
        // they are pumped until it has a value.
        ASSERT_TRUE(pumpMessagesUntil([&] { return result.has_value(); }));
        EXPECT_EQ(*result, c.expectedResult);
        // No modal component is left behind, so the next case starts with none.
        EXPECT_EQ(juce::Component::getCurrentlyModalComponent(), nullptr);
    }
}

TEST(FirstStartDialog, aPictureLargerThanTheWindowIsScaledDownToFitIt)
{
    Window window(500, 300);
    juce::Image picture(juce::Image::RGB, 860, 480, true);
    auto dialog = FirstStartDialog::get().show(picture, true, &window.component, [](int) {});
    auto* modal = dynamic_cast<InWindowModal*>(dialog.get());
    ASSERT_NE(modal, nullptr);
    const auto area = modal->getContentAreaInWindow();
    // The 860 by 480 picture is larger than the 500 by 300 window. The content area must therefore
    // shrink to lie inside it, with its centre within a pixel of the window's centre (250, 150).
    EXPECT_TRUE(window.component.getLocalBounds().contains(area)) << area.toString();
    EXPECT_NEAR(area.getCentreX(), 250, 1);
    EXPECT_NEAR(area.getCentreY(), 150, 1);
}

TEST(FirstStartDialog, closingTheWindowDismissesTheDialog)
{
    std::optional<int> result;
    std::unique_ptr<juce::Component> dialog;
    {
        Window window;
        juce::Image picture(juce::Image::RGB, 300, 200, true);
        dialog = FirstStartDialog::get().show(picture, true, &window.component, [&result](int r) { result = r; });
        ASSERT_TRUE(pumpMessagesUntil([&] { return juce::Component::getCurrentlyModalComponent() != nullptr; }));
    }
    ASSERT_TRUE(pumpMessagesUntil([&] { return result.has_value(); }));
    // Losing the window counts as a dismissal, reported through the same callback.
    EXPECT_EQ(*result, FirstStartDialog::resultDismissed);
    dialog.reset(); // after its window: nothing left to touch
    EXPECT_EQ(juce::Component::getCurrentlyModalComponent(), nullptr);
}

TEST(FirstStartDialog, withoutAWindowItIsDismissedAtOnce)
{
    std::optional<int> result;
    juce::Image picture(juce::Image::RGB, 300, 200, true);
    // With no window to show it in, show returns null. It has already reported resultDismissed
    // through the callback by then, since no messages are pumped before the check.
    auto dialog = FirstStartDialog::get().show(picture, true, nullptr, [&result](int r) { result = r; });
    EXPECT_EQ(dialog, nullptr);
    EXPECT_EQ(result, std::optional<int>(FirstStartDialog::resultDismissed));
}
