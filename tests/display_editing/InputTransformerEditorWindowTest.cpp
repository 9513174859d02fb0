// The chain editor's real modal window under a virtual display: it opens with its content and
// closes through its own "Cancel", "OK" and Escape.

#include "app/PluginModel.h"
#include "editing/InputTransformerEditor.h"
#include "support/FakeFirstStartDialog.h"
#include "support/FakeUserDialogs.h"
#include "support/MessagePump.h"

#include <gtest/gtest.h>

namespace
{
    /** Stands in for the user: once the chain editor is modal, notes what it shows, runs `act` on
        its content and then presses the window button `buttonText` (or Escape when empty). */
    class ChainDialogUser : private juce::Timer
    {
    public:
        ChainDialogUser(juce::String button, std::function<void(InputTransformerEditor&)> action = {})
            : buttonText(std::move(button)), act(std::move(action))
        {
            startTimer(20);
        }

        bool sawDialog = false;
        juce::String firstBoxText;
        bool alertShowing = false;

    private:
        void timerCallback() override
        {
            auto* alert = dynamic_cast<juce::AlertWindow*>(juce::Component::getCurrentlyModalComponent());
            if (alert == nullptr)
                return;
            InputTransformerEditor* content = nullptr;
            for (auto* child : alert->getChildren())
                if (auto* found = dynamic_cast<InputTransformerEditor*>(child))
                    content = found;
            if (content == nullptr)
                return;
            stopTimer();
            sawDialog = true;
            alertShowing = alert->isShowing() && content->isShowing();
            firstBoxText = content->chainBoxes[0].getText();
            if (act)
                act(*content);
            if (buttonText.isEmpty())
            {
                static_cast<juce::Component*>(alert)->keyPressed(juce::KeyPress(juce::KeyPress::escapeKey));
                return;
            }
            for (auto* child : alert->getChildren())
                if (auto* button = dynamic_cast<juce::Button*>(child);
                    button != nullptr && button->getButtonText() == buttonText)
                    button->triggerClick();
        }

        juce::String buttonText;
        std::function<void(InputTransformerEditor&)> act;
    };

    struct ChainEditorWindow : ::testing::Test
    {
        testing_support::FakeUserDialogs dialogs;
        testing_support::FakeFirstStartDialog firstStartDialog;
        PluginModel model;
    };
}

TEST_F(ChainEditorWindow, opensWithItsContentAndCancels)
{
    ChainDialogUser user("Cancel", [](InputTransformerEditor& e) { e.resetButton.triggerClick(); });
    const auto result = InputTransformerEditor::editInputTransformerData("9,20,0,0,0,0,0_", true, nullptr, &model);
    EXPECT_TRUE(user.sawDialog);
    EXPECT_TRUE(user.alertShowing);
    EXPECT_EQ(user.firstBoxText, "Invert everything to sit above tonic (4th oct.)");
    EXPECT_EQ(result, "cancel");
}

TEST_F(ChainEditorWindow, escapeCancels)
{
    ChainDialogUser user({});
    EXPECT_EQ(InputTransformerEditor::editInputTransformerData("9,20,0,0,0,0,0_", false, nullptr, &model), "cancel");
    EXPECT_TRUE(user.sawDialog);
}

TEST_F(ChainEditorWindow, okReturnsTheChainOfTheBoxes)
{
    juce::Component owner;
    owner.setSize(600, 400);
    ChainDialogUser user("OK", [](InputTransformerEditor& e)
                         { e.chainBoxes[2].setText("Open chord", juce::sendNotificationSync); });
    EXPECT_EQ(InputTransformerEditor::editInputTransformerData("9,20,0,0,0,0,0_", false, &owner, &model),
              "9,20,2,0,0,0,0_");
    EXPECT_TRUE(user.sawDialog);
}
