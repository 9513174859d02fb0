// The chain editor's real modal window under a virtual display: it opens with its content and
// closes through its own "Cancel" and "OK", and through Escape and Return as the X server delivers
// them, also after a choice from a box's list, which leaves the keyboard focus in the box, and after
// a preset from the presets menu, which answers after the click has returned.

#include "app/PluginModel.h"
#include "editing/InputTransformerEditor.h"
#include "support/FakeFirstStartDialog.h"
#include "support/FakeUserDialogs.h"
#include "support/MessagePump.h"
#include "support/PopupMenuUser.h"
#include "support/XTestInput.h"

#include <gtest/gtest.h>

using testing_support::pumpMessagesUntil;

namespace
{
    /** What the user does in the dialog's content before the button or key: through the
        content itself, or as the user does through the X server. */
    using ChainDialogAction = std::function<void(InputTransformerEditor&, testing_support::XTestInput&)>;

    /** Stands in for the user: once the chain editor is modal, notes what it shows, runs `act` on
        its content and then presses the window button `buttonText`, or the key `keyName`
        ("Escape", "Return") through the X server, as a keyboard sends it. */
    class ChainDialogUser : private juce::Timer
    {
    public:
        static ChainDialogUser pressingButton(juce::String button, ChainDialogAction action = {})
        {
            return ChainDialogUser(std::move(button), {}, std::move(action));
        }
        static ChainDialogUser pressingKey(juce::String key, ChainDialogAction action = {})
        {
            return ChainDialogUser({}, std::move(key), std::move(action));
        }

        bool sawDialog = false;
        juce::String firstBoxText;
        bool alertShowing = false;
        ::testing::AssertionResult keySent = ::testing::AssertionSuccess();
        /** The key was pressed, and a minute later the dialog was still open (this user closed
            it). */
        bool keyLeftTheDialogOpen = false;

    private:
        ChainDialogUser(juce::String button, juce::String key, ChainDialogAction action)
            : buttonText(std::move(button)), keyName(std::move(key)), act(std::move(action))
        {
            startTimer(20);
        }

        void timerCallback() override
        {
            // What the user does through the X server runs the message loop, which calls this
            // again.
            if (acting)
                return;
            if (sawDialog)
            {
                // The key was pressed and the dialog is still open: after a while, close it (and
                // a list it opened).
                if (dialog != nullptr && juce::Time::getMillisecondCounter() - keySentAtMs > giveUpAfterMs)
                {
                    stopTimer();
                    keyLeftTheDialogOpen = true;
                    juce::PopupMenu::dismissAllActiveMenus();
                    dialog->exitModalState(0);
                }
                return;
            }
            auto* alert = dynamic_cast<juce::AlertWindow*>(juce::Component::getCurrentlyModalComponent());
            if (alert == nullptr)
                return;
            InputTransformerEditor* content = nullptr;
            for (auto* child : alert->getChildren())
                if (auto* found = dynamic_cast<InputTransformerEditor*>(child))
                    content = found;
            if (content == nullptr)
                return;
            sawDialog = true;
            dialog = alert;
            alertShowing = alert->isShowing() && content->isShowing();
            firstBoxText = content->chainBoxes[0].getText();
            const juce::ScopedValueSetter<bool> inAction(acting, true);
            if (act)
                act(*content, keyboard);
            if (keyName.isNotEmpty())
            {
                // The dialog's own modal loop, below this call, ends once this call returns; the
                // timer stays to see that it does.
                keySent = keyboard.press(*alert, keyName).handled;
                keySentAtMs = juce::Time::getMillisecondCounter();
                return;
            }
            stopTimer();
            for (auto* child : alert->getChildren())
                if (auto* button = dynamic_cast<juce::Button*>(child);
                    button != nullptr && button->getButtonText() == buttonText)
                    button->triggerClick();
        }

        static constexpr juce::uint32 giveUpAfterMs = 60000;
        juce::uint32 keySentAtMs = 0;
        bool acting = false;
        juce::Component::SafePointer<juce::Component> dialog;
        juce::String buttonText;
        juce::String keyName;
        ChainDialogAction act;
        testing_support::XTestInput keyboard;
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
    auto user = ChainDialogUser::pressingButton("Cancel", [](InputTransformerEditor& e, testing_support::XTestInput&)
                                                { e.resetButton.triggerClick(); });
    const auto result = InputTransformerEditor::editInputTransformerData("9,20,0,0,0,0,0_", true, nullptr, &model);
    EXPECT_TRUE(user.sawDialog);
    EXPECT_TRUE(user.alertShowing);
    EXPECT_EQ(user.firstBoxText, "Invert everything to sit above tonic (4th oct.)");
    EXPECT_EQ(result, "cancel");
}

// The keys through the X server, with the keyboard focus where the dialog puts it or where a
// choice in a box leaves it: Escape cancels whatever was changed, Return takes the chain.
TEST_F(ChainEditorWindow, escapeCancelsAndReturnTakesTheChain)
{
    const auto chooseOpenChord = [](InputTransformerEditor& e, testing_support::XTestInput&)
    {
        e.chainBoxes[2].setText("Open chord", juce::sendNotificationSync);
        e.chainBoxes[2].grabKeyboardFocus(); // where a click in the box leaves the keys
    };
    // As the user chooses: a click opens the third box's list, which shows its choice ("No
    // action") highlighted; Down moves to the next action and Return takes it. The box keeps the
    // keyboard focus that the click gave it.
    constexpr int nextAction = 8; // "Add calculated root bass", the list's action after "No action"
    const auto chooseFromTheList = [](InputTransformerEditor& e, testing_support::XTestInput& user)
    {
        auto& box = e.chainBoxes[2];
        auto* dialog = juce::Component::getCurrentlyModalComponent();
        ASSERT_TRUE(user.click(box, box.getLocalBounds().getCentre()));
        ASSERT_TRUE(pumpMessagesUntil(
            [dialog]
            {
                auto* modal = juce::Component::getCurrentlyModalComponent();
                return modal != nullptr && modal != dialog && modal->isShowing();
            }))
            << "the click opened no list";
        auto& list = *juce::Component::getCurrentlyModalComponent();
        ASSERT_TRUE(user.press(list, "Down").handled);
        ASSERT_TRUE(user.press(list, "Return").handled);
        ASSERT_TRUE(pumpMessagesUntil([dialog] { return juce::Component::getCurrentlyModalComponent() == dialog; }))
            << "the list stayed open";
        EXPECT_EQ(box.getText(), InputTransformerEditor::actionNameForCode(nextAction));
        EXPECT_TRUE(box.hasKeyboardFocus(false));
    };
    // A click on "Presets" returns with its menu open, which answers later with the preset chosen.
    const auto chooseTheFirstPreset = [](InputTransformerEditor& e, testing_support::XTestInput& user)
    {
        auto& button = e.presetsButton;
        auto* dialog = juce::Component::getCurrentlyModalComponent();
        ASSERT_TRUE(testing_support::returnsWithItsMenuOpen(
            [&] { return user.click(button, button.getLocalBounds().getCentre()); }, dialog));
        ASSERT_TRUE(testing_support::chooseFromTheOpenMenu("Calculated closed root", dialog));
        EXPECT_EQ(e.chainBoxes[0].getText(), InputTransformerEditor::actionNameForCode(6));
    };
    const struct
    {
        const char* name;
        const char* key;
        ChainDialogAction act;
        const char* result;
    } cases[] = {
        {"Escape", "Escape", {}, "cancel"},
        {"Escape after a choice", "Escape", chooseOpenChord, "cancel"},
        {"Return", "Return", {}, "9,20,0,0,0,0,0_"},
        {"Return after a choice", "Return", chooseOpenChord, "9,20,2,0,0,0,0_"},
        {"Escape after a choice from a box's list", "Escape", chooseFromTheList, "cancel"},
        {"Return after a choice from a box's list", "Return", chooseFromTheList, "9,20,8,0,0,0,0_"},
        {"Escape after a preset from the presets menu", "Escape", chooseTheFirstPreset, "cancel"},
        {"Return after a preset from the presets menu", "Return", chooseTheFirstPreset, "6,0,0,0,0,0,0_"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        auto user = ChainDialogUser::pressingKey(c.key, c.act);
        EXPECT_EQ(InputTransformerEditor::editInputTransformerData("9,20,0,0,0,0,0_", false, nullptr, &model),
                  juce::String(c.result));
        EXPECT_TRUE(user.sawDialog);
        EXPECT_TRUE(user.keySent);
        EXPECT_FALSE(user.keyLeftTheDialogOpen) << "the key did not close the dialog";
    }
}

TEST_F(ChainEditorWindow, okReturnsTheChainOfTheBoxes)
{
    juce::Component owner;
    owner.setSize(600, 400);
    auto user = ChainDialogUser::pressingButton("OK", [](InputTransformerEditor& e, testing_support::XTestInput&)
                                                { e.chainBoxes[2].setText("Open chord", juce::sendNotificationSync); });
    EXPECT_EQ(InputTransformerEditor::editInputTransformerData("9,20,0,0,0,0,0_", false, &owner, &model),
              "9,20,2,0,0,0,0_");
    EXPECT_TRUE(user.sawDialog);
}
