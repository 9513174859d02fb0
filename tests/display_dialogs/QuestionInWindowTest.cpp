// Questions the plug-in asks by itself show inside its window: the call returns at once, the
// panel is centred and modal there, and each button (or dismissing it) answers.

#include "app/InWindowModal.h"
#include "app/UserDialogs.h"

#include "support/FindComponents.h"
#include "support/MessagePump.h"

#include <gtest/gtest.h>

#include <optional>

using testing_support::buttonIn;
using testing_support::pumpMessagesUntil;

TEST(QuestionInWindow, returnsAtOnceShowsCentredInTheWindowAndAnswersWithTheButtonsIndex)
{
    const struct
    {
        const char* name;
        std::function<void(InWindowModal&)> act;
        int expectedAnswer;
    } cases[] = {
        {"first button", [](InWindowModal& q) { buttonIn(q, "Watch it")->triggerClick(); }, 0},
        {"second button", [](InWindowModal& q) { buttonIn(q, "Later")->triggerClick(); }, 1},
        {"Escape counts as the last button",
         [](InWindowModal& q) { q.keyPressed(juce::KeyPress(juce::KeyPress::escapeKey)); }, 1},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        juce::Component window;
        window.setBounds(50, 50, 1100, 660);
        window.addToDesktop(0);
        window.setVisible(true);

        std::optional<int> answer;
        auto question = UserDialogs::get().askQuestionInWindow(
            UserDialogs::Icon::none, "Welcome!", "A first line.\nA second line.",
            juce::StringArray("Watch it", "Later"), &window, [&answer](int a) { answer = a; });
        auto* modal = dynamic_cast<InWindowModal*>(question.get());
        ASSERT_NE(modal, nullptr);
        EXPECT_FALSE(answer.has_value());
        ASSERT_TRUE(pumpMessagesUntil([&] { return juce::Component::getCurrentlyModalComponent() == modal; }));
        EXPECT_EQ(modal->getContentAreaInWindow().getCentre(), window.getLocalBounds().getCentre());
        EXPECT_TRUE(window.getLocalBounds().contains(modal->getContentAreaInWindow()));

        c.act(*modal);
        ASSERT_TRUE(pumpMessagesUntil([&] { return answer.has_value(); }));
        EXPECT_EQ(*answer, c.expectedAnswer);
        question.reset();
        window.removeFromDesktop();
    }
}
