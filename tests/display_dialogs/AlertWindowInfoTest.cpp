/*
 * Checks that a modal question, built as an AlertWindowInfo or asked through UserDialogs, shows as
 * an alert inside the given window and yields the pressed button's result. An AlertPresser polls
 * on a timer while the modal loop runs: it records the alert's parent, bounds, on-top flag and
 * title, then clicks the button whose text matches. Each case then compares those records with the
 * window.
 */
#include "app/AlertWindowInfo.h"
#include "app/UserDialogs.h"

#include "support/MessagePump.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <optional>
#include <thread>

namespace
{
    /** Stands in for the user: when an alert is modal, notes where it is and presses the button
        with the given text. */
    class AlertPresser : private juce::Timer
    {
    public:
        // The timer ticks only from a running message loop, so the presser must exist before
        // runModal or the pump starts.
        explicit AlertPresser(juce::String textToPress) : buttonText(std::move(textToPress)) { startTimer(10); }

        juce::Component* alertParent = nullptr;
        juce::Rectangle<int> alertBounds;
        bool alertOnTop = false;
        juce::String alertTitle;

    private:
        void timerCallback() override
        {
            // Only an AlertWindow counts; while nothing modal is up, each tick returns and waits
            // for the next.
            auto* alert = dynamic_cast<juce::AlertWindow*>(juce::Component::getCurrentlyModalComponent());
            if (alert == nullptr)
                return;
            alertParent = alert->getParentComponent();
            alertBounds = alert->getBounds();
            alertOnTop = alert->isAlwaysOnTop();
            alertTitle = alert->getName();
            for (auto* child : alert->getChildren())
                if (auto* button = dynamic_cast<juce::Button*>(child);
                    button != nullptr && button->getButtonText() == buttonText)
                {
                    // The timer stops before the click, so no later tick presses again while the
                    // alert closes.
                    stopTimer();
                    button->triggerClick();
                }
        }

        juce::String buttonText;
    };

    struct PluginWindow : juce::Component
    {
        PluginWindow()
        {
            setSize(700, 500);
            // The window gets a peer on the desktop, so the alert has a window on screen to be
            // placed inside.
            addToDesktop(0);
            setVisible(true);
        }
    };
}

TEST(AlertWindowInfo, aQuestionAppearsInsideItsComponentAndGivesTheButtonsResult)
{
    // The last button gives 0 in both layouts: with two buttons, Yes is 1 and No is 0; with three,
    // First is 1, Second is 2 and Third is 0.
    const struct
    {
        int buttons;
        const char* press;
        int result;
    } cases[] = {{2, "Yes", 1}, {2, "No", 0}, {3, "First", 1}, {3, "Second", 2}, {3, "Third", 0}};

    PluginWindow window;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.press);
        AlertWindowInfo request("Question", "What now?", &window, juce::MessageBoxIconType::NoIcon, c.buttons, nullptr,
                                true);
        request.button1Text = c.buttons == 2 ? "Yes" : "First";
        request.button2Text = c.buttons == 2 ? "No" : "Second";
        request.button3Text = "Third";
        AlertPresser presser(c.press);

        // runModal returns the result and also stores it in the request.
        EXPECT_EQ(AlertWindowInfo::runModal(request), c.result);
        EXPECT_EQ(request.result, c.result);
        EXPECT_EQ(presser.alertParent, &window);
        EXPECT_EQ(presser.alertBounds.getCentre(), window.getLocalBounds().getCentre());
        EXPECT_TRUE(presser.alertOnTop);
        EXPECT_EQ(presser.alertTitle, "Question");
        EXPECT_EQ(window.getNumChildComponents(), 0) << "the alert is gone afterwards";
    }
}

TEST(AlertWindowInfo, userDialogsAskFromAnotherThreadAndAnswerWithTheButtonsIndex)
{
    PluginWindow window;
    const struct
    {
        juce::StringArray buttons;
        const char* press;
        int index;
    } cases[] = {
        {{"Yes", "No"}, "No", 1},
        {{"Always overwrite", "Never overwrite", "Ask me for each file"}, "Always overwrite", 0},
        {{"Always overwrite", "Never overwrite", "Ask me for each file"}, "Never overwrite", 1},
        {{"Always overwrite", "Never overwrite", "Ask me for each file"}, "Ask me for each file", 2},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.press);
        AlertPresser presser(c.press);
        // -2 marks "not answered yet"; it is outside every index a button can give.
        std::atomic<int> answer{-2};
        std::thread asker(
            [&]
            { answer = UserDialogs::get().askQuestion(UserDialogs::Icon::none, "Title", "Text", c.buttons, &window); });
        // The test thread pumps messages so the alert can run while the asker thread waits inside
        // askQuestion.
        EXPECT_TRUE(testing_support::pumpMessagesUntil([&] { return answer.load() != -2; }));
        asker.join();
        // Answers here are the pressed button's position counted from 0 (No in Yes/No is 1),
        // unlike runModal's results.
        EXPECT_EQ(answer.load(), c.index);
        EXPECT_EQ(presser.alertParent, &window);
    }
}
