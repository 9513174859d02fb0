// A dialog whose answer lets go of it (a flow that asks, hears the answer and drops what it asked
// with) goes cleanly, under the sanitizers: the question, and the notice that owns itself.

#include "app/InWindowModal.h"
#include "app/UserDialogs.h"

#include "support/FindComponents.h"
#include "support/MessagePump.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>

// Shows a question over a desktop window, clicks "Yes" and lets the answer callback reset the
// handle that owns the question, then shows a notice with no handle kept and clicks "OK";
// afterwards no in-window modal or child component may remain.
TEST(DialogDroppedInItsAnswer, goesCleanly)
{
    juce::Component window;
    window.setBounds(50, 50, 700, 500);
    window.addToDesktop(0);
    window.setVisible(true);

    std::unique_ptr<UserDialogs::OpenQuestion> question;
    std::optional<int> answer;
    question = UserDialogs::get().askQuestionAsync(UserDialogs::Icon::none, "Saving files", "Save them?", {"Yes", "No"},
                                                   &window,
                                                   [&](int index)
                                                   {
                                                       answer = index;
                                                       // Dropping the owning handle inside its own answer
                                                       // is the case exercised; under the sanitizers any
                                                       // later use of the question shows up.
                                                       question.reset();
                                                   });
    auto* dialog = InWindowModal::frontMostOver(window);
    ASSERT_NE(dialog, nullptr);
    testing_support::buttonIn(*dialog, "Yes")->triggerClick();
    ASSERT_TRUE(testing_support::pumpMessagesUntil([&] { return answer.has_value(); }));
    // "Yes" is the first of the two buttons, so its index is 0.
    EXPECT_EQ(*answer, 0);
    EXPECT_EQ(question, nullptr);

    // Nothing keeps the notice, so it owns itself until "OK".
    UserDialogs::get().showNotice(UserDialogs::Icon::none, "Success!", "Done.", "OK", &window);
    auto* notice = InWindowModal::frontMostOver(window);
    ASSERT_NE(notice, nullptr);
    testing_support::buttonIn(*notice, "OK")->triggerClick();
    EXPECT_TRUE(testing_support::pumpMessagesUntil([&] { return InWindowModal::frontMostOver(window) == nullptr; }));
    // Runs messages posted as the notice closed before the children are counted.
    testing_support::pumpPendingMessages();
    EXPECT_EQ(window.getNumChildComponents(), 0) << "a dialog stayed in the window";
    window.removeFromDesktop();
}
