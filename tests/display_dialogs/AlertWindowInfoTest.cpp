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
        explicit AlertPresser(juce::String textToPress) : buttonText(std::move(textToPress)) { startTimer(10); }

        juce::Component* alertParent = nullptr;
        juce::Rectangle<int> alertBounds;
        bool alertOnTop = false;
        juce::String alertTitle;

    private:
        void timerCallback() override
        {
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
            addToDesktop(0);
            setVisible(true);
        }
    };
}

TEST(AlertWindowInfo, aQuestionAppearsInsideItsComponentAndGivesTheButtonsResult)
{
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
        std::atomic<int> answer{-2};
        std::thread asker(
            [&]
            { answer = UserDialogs::get().askQuestion(UserDialogs::Icon::none, "Title", "Text", c.buttons, &window); });
        EXPECT_TRUE(testing_support::pumpMessagesUntil([&] { return answer.load() != -2; }));
        asker.join();
        EXPECT_EQ(answer.load(), c.index);
        EXPECT_EQ(presser.alertParent, &window);
    }
}

// Asked without waiting (a question behind a click in a host's window, whose thread must go on),
// the question returns at once, open inside its component, and its answer comes from the message
// loop: the button's index, the last button's for Escape. Dropped, it closes with no answer.
TEST(AlertWindowInfo, aQuestionAskedWithoutWaitingReturnsAtOnceAndAnswersFromTheMessageLoop)
{
    PluginWindow window;
    const juce::StringArray three{"Always overwrite", "Never overwrite", "Ask me for each file"};
    const struct
    {
        juce::StringArray buttons;
        const char* press; // null: Escape
        int index;
    } cases[] = {
        {{"Yes", "No"}, "Yes", 0},          {{"Yes", "No"}, nullptr, 1}, {three, "Never overwrite", 1},
        {three, "Ask me for each file", 2}, {three, nullptr, 2},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.press != nullptr ? c.press : "Escape");
        std::optional<int> answer;
        auto question = UserDialogs::get().askQuestionAsync(UserDialogs::Icon::none, "Title", "Text", c.buttons,
                                                            &window, [&answer](int index) { answer = index; });
        ASSERT_NE(question, nullptr);
        auto* alert = dynamic_cast<juce::AlertWindow*>(juce::Component::getCurrentlyModalComponent());
        ASSERT_NE(alert, nullptr) << "open and modal as the call returns";
        EXPECT_EQ(alert->getParentComponent(), &window);
        EXPECT_FALSE(answer.has_value());

        if (c.press == nullptr)
        {
            static_cast<juce::Component*>(alert)->keyPressed(juce::KeyPress(juce::KeyPress::escapeKey));
        }
        else
        {
            AlertPresser presser(c.press);
            ASSERT_TRUE(testing_support::pumpMessagesUntil([&answer] { return answer.has_value(); }));
        }
        ASSERT_TRUE(testing_support::pumpMessagesUntil([&answer] { return answer.has_value(); }));
        EXPECT_EQ(answer, std::optional<int>(c.index));
        question.reset();
        testing_support::pumpPendingMessages();
        EXPECT_EQ(window.getNumChildComponents(), 0) << "the alert is gone afterwards";
    }

    std::optional<int> answer;
    auto question = UserDialogs::get().askQuestionAsync(UserDialogs::Icon::none, "Title", "Text", {"Yes", "No"},
                                                        &window, [&answer](int index) { answer = index; });
    ASSERT_NE(juce::Component::getCurrentlyModalComponent(), nullptr);
    question.reset();
    testing_support::pumpPendingMessages();
    EXPECT_EQ(juce::Component::getCurrentlyModalComponent(), nullptr);
    EXPECT_EQ(window.getNumChildComponents(), 0) << "a question dropped closes";
    EXPECT_FALSE(answer.has_value()) << "and never answers";
}

// A question asked without waiting lies inside the plug-in window, whose end does not end it: the
// framework's modal stack lets go of a window whose parent is deleted without deleting it. Closed
// with the window (the editor closes, or the instance goes with the question it holds), in either
// order, the question's window and its drop shadow go too, and only a question still held hears
// that it was dismissed.
TEST(AlertWindowInfo, aQuestionOpenAsItsWindowClosesGoesWithIt)
{
    const struct
    {
        const char* name;
        bool questionFirst;
    } cases[] = {{"the window closes, then the question is dropped", false},
                 {"the question is dropped, then the window closes before a message arrives", true}};

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        auto window = std::make_unique<PluginWindow>();
        std::optional<int> answer;
        auto question = UserDialogs::get().askQuestionAsync(UserDialogs::Icon::none, "Title", "Text", {"Yes", "No"},
                                                            window.get(), [&answer](int index) { answer = index; });
        juce::Component::SafePointer<juce::AlertWindow> alert(
            dynamic_cast<juce::AlertWindow*>(juce::Component::getCurrentlyModalComponent()));
        ASSERT_NE(alert, nullptr);
        ASSERT_EQ(alert->getParentComponent(), window.get());

        if (c.questionFirst)
        {
            question.reset();
            window.reset();
            testing_support::pumpPendingMessages();
            EXPECT_FALSE(answer.has_value()) << "a question dropped never answers";
        }
        else
        {
            window.reset();
            testing_support::pumpPendingMessages();
            EXPECT_EQ(answer, std::optional<int>(1)) << "closed with its window: dismissed";
            question.reset();
            testing_support::pumpPendingMessages();
        }
        EXPECT_EQ(alert, nullptr) << "the question's window is gone with its window and the question";
        EXPECT_EQ(juce::Component::getCurrentlyModalComponent(), nullptr);
    }
}
