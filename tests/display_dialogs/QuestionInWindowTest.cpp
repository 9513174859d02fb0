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
