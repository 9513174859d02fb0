// Questions the plug-in asks by itself show inside its window: the call returns at once, the
// panel is centred and modal there, and each button (or dismissing it) answers.

#include "app/InWindowModal.h"
#include "app/UserDialogs.h"

#include "support/FindComponents.h"
#include "support/MessagePump.h"
#include "support/XTestInput.h"

#include <gtest/gtest.h>

#include <optional>

using testing_support::buttonIn;
using testing_support::pumpMessagesUntil;

namespace
{
    /** The first child of `parent` of type T, or null. */
    template <typename T> T* findChildOfType(juce::Component& parent)
    {
        for (auto* child : parent.getChildren())
            if (auto* found = dynamic_cast<T*>(child))
                return found;
        return nullptr;
    }
}

TEST(QuestionInWindow, returnsAtOnceShowsCentredInTheWindowAndAnswersWithTheButtonsIndex)
{
    testing_support::XTestInput input;
    ASSERT_EQ(input.unavailable(), "");
    // Escape through the X server, with the keyboard focus where the dialog puts it, or where a
    // click on its text leaves it.
    const auto pressEscape = [&input](InWindowModal& q)
    {
        ASSERT_TRUE(input.focusWindowOf(q));
        const auto escape = input.press(q, "Escape");
        ASSERT_TRUE(escape.handled);
        EXPECT_TRUE(escape.reachedReceiver);
        EXPECT_FALSE(escape.passedOn) << "nothing behind the dialog gets the key";
    };
    const struct
    {
        const char* name;
        std::function<void(InWindowModal&)> act;
        int expectedAnswer;
    } cases[] = {
        {"first button", [](InWindowModal& q) { buttonIn(q, "Watch it")->triggerClick(); }, 0},
        {"second button", [](InWindowModal& q) { buttonIn(q, "Later")->triggerClick(); }, 1},
        {"Escape counts as the last button", pressEscape, 1},
        {"Escape after a click on the text",
         [&](InWindowModal& q)
         {
             auto* text = findChildOfType<juce::TextEditor>(q.getContent());
             ASSERT_NE(text, nullptr);
             ASSERT_TRUE(input.focusWindowOf(q));
             ASSERT_TRUE(input.click(*text, text->getLocalBounds().getCentre()));
             pressEscape(q);
         },
         1},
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

        ASSERT_NO_FATAL_FAILURE(c.act(*modal));
        ASSERT_TRUE(pumpMessagesUntil([&] { return answer.has_value(); }));
        EXPECT_EQ(*answer, c.expectedAnswer);
        question.reset();
        window.removeFromDesktop();
    }
}

// A notice that names a long path shows every line of its text: the path wraps inside a word
// wherever its characters reach the edge, and the panel is as tall as the text it shows needs, in
// a window of any size.
TEST(QuestionInWindow, showsEveryLineOfAMessageWithALongPathWhereverItWraps)
{
    const struct
    {
        const char* name;
        juce::String piece;
    } folderNames[] = {
        {"narrow letters", "il"},
        {"wide letters", "WM"},
        {"lower case letters", "settings"},
        {"digits and dashes", "2024-06-"},
        {"words with spaces", "My old projects "},
    };
    const struct
    {
        const char* name;
        int width, height;
    } windows[] = {
        {"a plug-in window", 900, 510},
        {"a small window", 420, 260},
    };
    // Folder names up to a few lines long, every few lengths: each length puts the break at
    // another place of the name.
    constexpr int longestFolderName = 260;
    constexpr int lengthStep = 9;

    for (const auto& size : windows)
    {
        SCOPED_TRACE(size.name);
        juce::Component window;
        window.setBounds(50, 50, size.width, size.height);
        window.addToDesktop(0);
        window.setVisible(true);

        juce::StringArray cutOff;
        for (const auto& folder : folderNames)
            for (int length = 1; length <= longestFolderName; length += lengthStep)
            {
                const auto folderName =
                    juce::String::repeatedString(folder.piece, length / folder.piece.length() + 1).substring(0, length);
                const auto path = "/home/" + folderName + "/.config/Larkmoor.settings.unreadable";
                const auto message = "The settings couldn't be read. Reason:\nThe file is too large.\n\n"
                                     "It starts with its default settings. The file was kept as \"" +
                                     path + "\".";
                auto question = UserDialogs::get().askQuestionInWindow(UserDialogs::Icon::warning, "Attention", message,
                                                                       juce::StringArray("OK"), &window, nullptr);
                auto* modal = dynamic_cast<InWindowModal*>(question.get());
                ASSERT_NE(modal, nullptr);
                juce::TextEditor* text = nullptr;
                for (auto* child : modal->getContent().getChildren())
                    if (auto* editor = dynamic_cast<juce::TextEditor*>(child))
                        text = editor;
                ASSERT_NE(text, nullptr);
                ASSERT_EQ(text->getText(), message);
                auto* ok = buttonIn(*modal, "OK");
                ASSERT_NE(ok, nullptr);

                // The text's own layout in the editor, against what the editor shows of it
                // without scrolling, above the button, inside the window.
                const int visibleHeight = text->getHeight() - text->getBorder().getTopAndBottom();
                if (text->getTextHeight() > visibleHeight || text->getBottom() > ok->getY() ||
                    !window.getLocalBounds().contains(modal->getContentAreaInWindow()))
                    cutOff.add(juce::String(folder.name) + ", " + juce::String(length) + " characters: text " +
                               juce::String(text->getTextHeight()) + " px, shown " + juce::String(visibleHeight) +
                               " px");
            }
        EXPECT_TRUE(cutOff.isEmpty()) << cutOff.size() << " messages cut off, among them:\n"
                                      << cutOff.joinIntoString("\n").substring(0, 2000);
        window.removeFromDesktop();
    }
}

// Asked without waiting (a question behind a click in a host's window, whose thread must go on),
// the question returns at once, open inside its window, and its answer comes from the message
// loop: the button's index, the last button's for Escape. Dropped, it closes with no answer.
TEST(QuestionInWindow, askedWithoutWaitingReturnsAtOnceAndAnswersFromTheMessageLoop)
{
    juce::Component window;
    window.setBounds(50, 50, 700, 500);
    window.addToDesktop(0);
    window.setVisible(true);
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
        auto* dialog = InWindowModal::frontMostOver(window);
        ASSERT_NE(dialog, nullptr) << "open as the call returns";
        EXPECT_EQ(dialog->getParentComponent(), &window);
        EXPECT_FALSE(answer.has_value());

        if (c.press == nullptr)
            dialog->keyPressed(juce::KeyPress(juce::KeyPress::escapeKey));
        else
            buttonIn(*dialog, c.press)->triggerClick();
        EXPECT_FALSE(answer.has_value()) << "answered inside the click";
        ASSERT_TRUE(pumpMessagesUntil([&answer] { return answer.has_value(); }));
        EXPECT_EQ(answer, std::optional<int>(c.index));
        question.reset();
        testing_support::pumpPendingMessages();
        EXPECT_EQ(window.getNumChildComponents(), 0) << "the question is gone afterwards";
    }

    std::optional<int> answer;
    auto question = UserDialogs::get().askQuestionAsync(UserDialogs::Icon::none, "Title", "Text", {"Yes", "No"},
                                                        &window, [&answer](int index) { answer = index; });
    ASSERT_NE(InWindowModal::frontMostOver(window), nullptr);
    question.reset();
    testing_support::pumpPendingMessages();
    EXPECT_EQ(InWindowModal::frontMostOver(window), nullptr);
    EXPECT_EQ(juce::Component::getCurrentlyModalComponent(), nullptr);
    EXPECT_EQ(window.getNumChildComponents(), 0) << "a question dropped closes";
    EXPECT_FALSE(answer.has_value()) << "and never answers";
    window.removeFromDesktop();
}

// A question asked without waiting lies inside the plug-in window and closes with it (the editor
// closes, or the instance goes with the question it holds), in either order; only a question
// still held hears that it was dismissed.
TEST(QuestionInWindow, askedWithoutWaitingGoesWithItsWindow)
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
        auto window = std::make_unique<juce::Component>();
        window->setBounds(50, 50, 700, 500);
        window->addToDesktop(0);
        window->setVisible(true);
        std::optional<int> answer;
        auto question = UserDialogs::get().askQuestionAsync(UserDialogs::Icon::none, "Title", "Text", {"Yes", "No"},
                                                            window.get(), [&answer](int index) { answer = index; });
        juce::Component::SafePointer<juce::Component> dialog(InWindowModal::frontMostOver(*window));
        ASSERT_NE(dialog, nullptr);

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
        EXPECT_EQ(dialog, nullptr) << "the question is gone with its window and the question";
        EXPECT_EQ(juce::Component::getCurrentlyModalComponent(), nullptr);
    }
}
