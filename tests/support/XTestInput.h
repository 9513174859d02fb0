#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

#include <memory>

namespace testing_support
{
    /** A user's keyboard and mouse as the X server has them: key presses and clicks sent through
        the server's test extension (XTest) on a connection of their own. The framework receives
        them from the server as it receives a user's, so a key arrives in the form a real window
        delivers it (Ctrl+C as key code 'c' with text character 3, Escape as key code 27), and it
        goes to the window that has the server's input focus.

        Keys are named by their X key symbol names: letters ("c"), digits, "space", "Escape",
        "Return", "Tab", "BackSpace", "Down"; held keys "Control_L", "Shift_L", "Alt_L". Each call
        waits until the framework has handled what it sent: every key it presses and releases,
        each held key before the next one goes (as fingers press them), and the pointer at each
        place. A key goes up only once the framework has handled its press and what that posted
        (a list or menu it opens is there by then), as a finger holds it for a moment. No fixed
        pause stands in for that; a wait that does not end fails the call (after a minute, the
        room a slow machine needs). A call may come from inside a modal loop (a timer of a
        dialog's loop that runs in the test's stack): its waits run the message loop there.

        The server's automatic key repeat is off while this object lives (a press held through a
        slow wait would arrive twice); it is switched back, and every key this object still holds
        is released and Caps Lock put back, when it goes. Message thread (the test's main thread),
        under a display (tests/support/isolate.sh --display). */
    class XTestInput
    {
    public:
        XTestInput();
        ~XTestInput();

        /** Empty when keys and clicks can be sent; otherwise why not. */
        juce::String unavailable() const;

        /** Gives the window that shows `component` the server's input focus, as a window manager
            gives it to the window the user works in, and waits until the framework has taken
            note. After that a click inside the window moves the framework's keyboard focus only
            where the click puts it. */
        ::testing::AssertionResult focusWindowOf(juce::Component& component);

        /** Puts `component` on the desktop as a window of its own with its top left at
            `topLeft`, waits until it shows and what its opening posted is handled, then gives
            it the input focus (focusWindowOf). */
        ::testing::AssertionResult showAsFocusedWindow(juce::Component& component, juce::Point<int> topLeft = {10, 10});

        /** The window's focus (focusWindowOf), then the framework's keyboard focus on
            `component`, as a click on it (or Tab) would give it. */
        ::testing::AssertionResult focus(juce::Component& component);

        /** What one key press did in the window. */
        struct KeyOutcome
        {
            /** The press was sent and handled (press and release, held keys included). */
            ::testing::AssertionResult handled = ::testing::AssertionFailure();
            /** The framework delivered the key to the receiver (from the focused component
                inside it, or to itself). */
            bool reachedReceiver = false;
            /** The key as it reached the receiver: key code, modifiers, text character. */
            juce::KeyPress delivered;
            /** It went on to the receiver's parent: nothing from the focused component up to the
                receiver used it. */
            bool passedOn = false;
        };

        /** Presses and releases the key `key` while the keys `heldKeys` are held (each pressed
            as a key of its own before it, in order, and released after it, in reverse), and
            tells what reached `receiver`, the component the test expects the key at. */
        KeyOutcome press(juce::Component& receiver, const juce::String& key, const juce::StringArray& heldKeys = {});

        /** Types `text` key by key (letters, digits and spaces; a capital letter with Shift). */
        ::testing::AssertionResult type(const juce::String& text);

        enum class Button
        {
            left,
            right
        };

        /** Moves the pointer to `position` of `component` (its own coordinates) and clicks
            `button` there, the release a moment after the press however long the framework
            takes to handle it (pressButton and releaseButton hold it longer); waits until the
            framework has handled the move, the press and the release. */
        ::testing::AssertionResult click(juce::Component& component, juce::Point<int> position,
                                         Button button = Button::left);

        /** The parts of a click, for a button held down or a drag: moves the pointer to
            `position` of `component` (a held button drags there); presses `button` there; releases
            it wherever the pointer is. Each waits until the framework has handled it; a release
            `toNoWindow` (the window it was pressed in has gone since) is only sent. */
        ::testing::AssertionResult movePointer(juce::Component& component, juce::Point<int> position);
        ::testing::AssertionResult pressButton(juce::Component& component, juce::Point<int> position,
                                               Button button = Button::left);
        ::testing::AssertionResult releaseButton(Button button = Button::left, bool toNoWindow = false);

        /** Waits until a top-level window titled `title` shows (another program's: the desktop's
            chooser, say) and moves it to `topLeft` of the screen, as a user drags a window aside;
            without a window manager a window stays where it opens, over whatever lies there. */
        ::testing::AssertionResult moveWindowTitled(const juce::String& title, juce::Point<int> topLeft);

        /** Waits until `count` top-level windows titled `title` show (the desktop's choosers of
            several plug-in instances, say) and moves the first `count` of them to `topLeft`. */
        ::testing::AssertionResult moveWindowsTitled(const juce::String& title, int count, juce::Point<int> topLeft);

        /** Switches Caps Lock on or off (at the server, where every later key press takes it
            from). */
        ::testing::AssertionResult setCapsLock(bool on);

    private:
        struct Connection;
        std::unique_ptr<Connection> connection;

        JUCE_DECLARE_NON_COPYABLE(XTestInput)
    };
}
