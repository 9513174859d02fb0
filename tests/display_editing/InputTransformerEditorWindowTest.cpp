// The chain editor's real dialog under a virtual display: it opens inside the plug-in window with
// its content, the call returns at once, and it closes through its own "Cancel" and "OK", and
// through Escape and Return as the X server delivers them, also after a choice from a box's list,
// which leaves the keyboard focus in the box, and after a preset from the presets menu, which
// answers after the click has returned.

#include "app/InWindowModal.h"
#include "app/PluginModel.h"
#include "editing/InputTransformerEditor.h"
#include "support/FakeFirstStartDialog.h"
#include "support/FakeUserDialogs.h"
#include "support/FindComponents.h"
#include "support/MessagePump.h"
#include "support/PopupMenuUser.h"
#include "support/XTestInput.h"

#include <gtest/gtest.h>

#include <optional>

using testing_support::pumpMessagesUntil;

namespace
{
    /** What the user does in the dialog's content before the button or key: through the
        content itself, or as the user does through the X server. */
    using ChainDialogAction = std::function<void(InputTransformerEditor&, testing_support::XTestInput&)>;

    struct ChainEditorWindow : ::testing::Test
    {
        void SetUp() override
        {
            ASSERT_EQ(user.unavailable(), "");
            window.setSize(900, 510);
            ASSERT_TRUE(user.showAsFocusedWindow(window));
        }

        void TearDown() override
        {
            juce::PopupMenu::dismissAllActiveMenus();
            window.removeFromDesktop();
            testing_support::pumpPendingMessages();
        }

        /** Opens the chain editor on `chain` over the window; its dialog once it holds the window,
            or null when none did. */
        InWindowModal* open(const juce::String& chain, bool chordChange = false)
        {
            answer.reset();
            InputTransformerEditor::editInputTransformerData(chain, chordChange, &window, &model,
                                                             [this](const juce::String& edited) { answer = edited; });
            EXPECT_FALSE(answer.has_value()) << "it answered before the user did";
            if (!pumpMessagesUntil([this] { return InWindowModal::frontMostOver(window) != nullptr; }, 10000))
                return nullptr;
            return InWindowModal::frontMostOver(window);
        }

        /** The dialog's answer once it has come; "(none)" when none came. */
        juce::String answerWhenItComes()
        {
            pumpMessagesUntil([this] { return answer.has_value(); }, 10000);
            return answer.value_or("(none)");
        }

        testing_support::FakeUserDialogs dialogs;
        testing_support::FakeFirstStartDialog firstStartDialog;
        PluginModel model;
        testing_support::XTestInput user;
        juce::Component window;
        std::optional<juce::String> answer;
    };

    InputTransformerEditor& contentOf(InWindowModal& dialog)
    {
        auto* content = testing_support::componentIn<InputTransformerEditor>(dialog);
        jassert(content != nullptr);
        return *content;
    }

    ::testing::AssertionResult clickButton(testing_support::XTestInput& user, InWindowModal& dialog,
                                           const juce::String& text)
    {
        auto* button = testing_support::buttonIn(dialog, text);
        if (button == nullptr)
            return ::testing::AssertionFailure() << "no button \"" << text << "\"";
        return user.click(*button, button->getLocalBounds().getCentre());
    }
}

TEST_F(ChainEditorWindow, opensInsideTheWindowWithItsContentAndCancels)
{
    auto* dialog = open("9,20,0,0,0,0,0_", true);
    ASSERT_NE(dialog, nullptr);
    auto& content = contentOf(*dialog);
    EXPECT_TRUE(content.isShowing());
    EXPECT_EQ(content.chainBoxes[0].getText(), "Invert everything to sit above tonic (4th oct.)");
    EXPECT_TRUE(window.getLocalBounds().contains(dialog->getContentAreaInWindow()));
    EXPECT_EQ(dialog->getContentAreaInWindow().getCentre(), window.getLocalBounds().getCentre());

    content.resetButton.triggerClick();
    ASSERT_TRUE(clickButton(user, *dialog, "Cancel"));
    EXPECT_EQ(answerWhenItComes(), "cancel");
    EXPECT_TRUE(pumpMessagesUntil([this] { return InWindowModal::frontMostOver(window) == nullptr; }, 10000));
    EXPECT_EQ(juce::Component::getNumCurrentlyModalComponents(), 0) << "the dialog stayed modal";
    EXPECT_EQ(testing_support::componentIn<InputTransformerEditor>(window), nullptr) << "the dialog stayed";
}

TEST_F(ChainEditorWindow, okAnswersTheChainOfTheBoxes)
{
    auto* dialog = open("9,20,0,0,0,0,0_");
    ASSERT_NE(dialog, nullptr);
    contentOf(*dialog).chainBoxes[2].setText("Open chord", juce::sendNotificationSync);
    ASSERT_TRUE(clickButton(user, *dialog, "OK"));
    EXPECT_EQ(answerWhenItComes(), "9,20,2,0,0,0,0_");
}

TEST_F(ChainEditorWindow, withoutAWindowAnswersCancelAtOnce)
{
    std::optional<juce::String> answered;
    InputTransformerEditor::editInputTransformerData("9,20,0,0,0,0,0_", false, nullptr, &model,
                                                     [&answered](const juce::String& edited) { answered = edited; });
    EXPECT_EQ(answered.value_or("(none)"), "cancel");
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
        ASSERT_TRUE(pumpMessagesUntil([dialog] { return testing_support::menuOpenOver(dialog) != nullptr; }))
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
        auto* dialog = open("9,20,0,0,0,0,0_");
        ASSERT_NE(dialog, nullptr);
        if (c.act)
            c.act(contentOf(*dialog), user);
        EXPECT_TRUE(user.press(*dialog, c.key).handled);
        EXPECT_EQ(answerWhenItComes(), juce::String(c.result));
        if (!pumpMessagesUntil([this] { return InWindowModal::frontMostOver(window) == nullptr; }, 10000))
        {
            ADD_FAILURE() << "the key did not close the dialog";
            juce::PopupMenu::dismissAllActiveMenus();
            if (auto* open = InWindowModal::frontMostOver(window))
                open->close(InputTransformerEditor::resultCancel);
            pumpMessagesUntil([this] { return InWindowModal::frontMostOver(window) == nullptr; }, 10000);
        }
    }
}
