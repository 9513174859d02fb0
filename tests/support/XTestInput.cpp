// Xlib's macros (KeyPress, None, Bool, ...) clash with the framework's names: the X headers come
// after every framework header, in a unit of their own.

#include "support/XTestInput.h"

#include "support/MessagePump.h"

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#undef KeyPress

#include <algorithm>
#include <functional>
#include <vector>

namespace testing_support
{
    namespace
    {
        /** How long a wait for the framework may take: room for a slow machine; a wait that
            succeeds ends as soon as its event is handled. */
        constexpr int longestWaitMs = 60000;

        /** How long after its press the server sends a click's release. */
        constexpr unsigned long clickMs = 50;

        /** The key code under which the framework's X11 layer keeps the state of the key with
            key symbol `symbol` (KeyPress::isKeyCurrentlyDown). */
        int frameworkKeyCode(KeySym symbol)
        {
            if (symbol < 0x100)
                return (int) symbol;
            if (symbol == XK_Return || symbol == XK_Escape || symbol == XK_Tab || symbol == XK_BackSpace)
                return (int) (symbol & 0xff);
            constexpr int extendedKeyFlag = 0x10000000; // the X11 layer's flag for the other keys
            return (int) (symbol & 0xff) | extendedKeyFlag;
        }

        /** The framework's modifier flag of a held key, or 0 for a key it keeps no flag for. */
        int modifierFlag(KeySym symbol)
        {
            switch (symbol)
            {
                case XK_Shift_L:
                case XK_Shift_R: return juce::ModifierKeys::shiftModifier;
                case XK_Control_L:
                case XK_Control_R: return juce::ModifierKeys::ctrlModifier;
                case XK_Alt_L:
                case XK_Alt_R: return juce::ModifierKeys::altModifier;
                default: return 0;
            }
        }

        bool frameworkHolds(int flag)
        {
            return (juce::ModifierKeys::currentModifiers.getRawFlags() & flag) != 0;
        }

        /** Notes the first key press that reaches the component it listens to, and leaves it to
            the component. */
        struct KeyRecorder : juce::KeyListener
        {
            bool keyPressed(const juce::KeyPress& key, juce::Component*) override
            {
                if (!seen)
                {
                    seen = true;
                    first = key;
                }
                return false;
            }

            bool seen = false;
            juce::KeyPress first;
        };

        /** `recorder` listens to `component` while this object lives (or the component does). */
        struct Listening
        {
            Listening(juce::Component* componentToListenTo, KeyRecorder& keyRecorder)
                : component(componentToListenTo), recorder(keyRecorder)
            {
                if (component != nullptr)
                    component->addKeyListener(&recorder);
            }
            ~Listening()
            {
                if (component != nullptr)
                    component->removeKeyListener(&recorder);
            }

            juce::Component::SafePointer<juce::Component> component;
            KeyRecorder& recorder;
        };
    }

    /* The framework reads its X connection when data arrives on it. An event that one of its own
       requests read off the connection together with the reply it waited for (a repaint does so)
       stays in Xlib's queue until the next arrival; on a desktop something arrives soon, here
       nothing may. So while a wait lasts, the window that has the input focus (else the last one
       used here) is sent now and then a message the framework ignores, and it looks again. */
    struct XTestInput::Connection
    {
        static constexpr int nudgeIntervalMs = 20;

        ::Display* display = nullptr;
        bool hasTestExtension = false;
        bool repeatWasOn = false;
        bool capsLockToggled = false;
        /** Keys pressed and not released yet, in the order they went down. */
        std::vector<KeyCode> held;
        /** Mouse buttons pressed and not released yet. */
        std::vector<unsigned> heldButtons;
        /** The framework's window last used here. */
        ::Window lastWindow = 0;
        Atom wakeUp = 0;

        ~Connection()
        {
            if (display == nullptr)
                return;
            const bool releasing = !held.empty() || !heldButtons.empty();
            while (!held.empty())
            {
                XTestFakeKeyEvent(display, held.back(), False, CurrentTime);
                held.pop_back();
            }
            for (const auto number : heldButtons)
                XTestFakeButtonEvent(display, number, False, CurrentTime);
            if (capsLockToggled)
                tap(XKeysymToKeycode(display, XK_Caps_Lock));
            if (repeatWasOn)
                XAutoRepeatOn(display);
            XSync(display, False);
            if (releasing) // the framework lets go of them too before the next test
                waitFor(
                    []
                    {
                        const auto now = juce::ModifierKeys::currentModifiers;
                        return !now.isAnyModifierKeyDown() && !now.isAnyMouseButtonDown();
                    },
                    5000);
            XCloseDisplay(display);
        }

        void nudge()
        {
            ::Window focus = 0;
            int revertTo = 0;
            XGetInputFocus(display, &focus, &revertTo);
            const ::Window target = focus > PointerRoot ? focus : lastWindow;
            if (target == 0)
                return;
            XEvent event{};
            event.xclient.type = ClientMessage;
            event.xclient.display = display;
            event.xclient.window = target;
            event.xclient.message_type = wakeUp;
            event.xclient.format = 32;
            XSendEvent(display, target, False, NoEventMask, &event);
            XFlush(display);
        }

        /** Runs the message loop until `done` answers true, nudging the framework now and then;
            false when `timeoutMs` passed first. */
        bool waitFor(const std::function<bool()>& done, int timeoutMs = longestWaitMs)
        {
            const auto start = juce::Time::getMillisecondCounter();
            auto lastNudge = start;
            while (!done())
            {
                const auto now = juce::Time::getMillisecondCounter();
                if (now - start >= (juce::uint32) timeoutMs)
                    return done();
                if (now - lastNudge >= (juce::uint32) nudgeIntervalMs)
                {
                    nudge();
                    lastNudge = now;
                }
                juce::MessageManager::getInstance()->runDispatchLoopUntil(5);
            }
            return true;
        }

        void tap(KeyCode code)
        {
            XTestFakeKeyEvent(display, code, True, CurrentTime);
            XTestFakeKeyEvent(display, code, False, CurrentTime);
        }

        void send(KeyCode code, bool down)
        {
            XTestFakeKeyEvent(display, code, down ? True : False, CurrentTime);
            XSync(display, False);
            if (down)
                held.push_back(code);
            else if (auto found = std::find(held.begin(), held.end(), code); found != held.end())
                held.erase(found);
        }

        ::testing::AssertionResult lookUp(const juce::String& name, KeySym& symbol, KeyCode& code) const
        {
            symbol = XStringToKeysym(name.toRawUTF8());
            if (symbol == NoSymbol)
                return ::testing::AssertionFailure() << "no key symbol named \"" << name << "\"";
            code = XKeysymToKeycode(display, symbol);
            if (code == 0)
                return ::testing::AssertionFailure() << "the display's keyboard has no key \"" << name << "\"";
            return ::testing::AssertionSuccess();
        }

        /** Presses the held keys, then presses and releases `key`, then releases the held keys,
            each step once the framework has handled the one before. */
        ::testing::AssertionResult pressAndRelease(const juce::String& key, const juce::StringArray& heldKeys)
        {
            std::vector<std::pair<KeyCode, int>> modifiers;
            for (const auto& name : heldKeys)
            {
                KeySym symbol = NoSymbol;
                KeyCode code = 0;
                if (auto found = lookUp(name, symbol, code); !found)
                    return found;
                const int flag = modifierFlag(symbol);
                if (flag == 0)
                    return ::testing::AssertionFailure() << name << " is no key the framework holds as a modifier";
                if (frameworkHolds(flag))
                    return ::testing::AssertionFailure() << "the framework holds " << name << " already";
                send(code, true);
                if (!waitFor([flag] { return frameworkHolds(flag); }))
                    return ::testing::AssertionFailure()
                           << "the window never got " << name << " pressed: it has no input focus";
                modifiers.emplace_back(code, flag);
            }

            KeySym symbol = NoSymbol;
            KeyCode code = 0;
            if (auto found = lookUp(key, symbol, code); !found)
                return found;
            const int keyCode = frameworkKeyCode(symbol);
            if (juce::KeyPress::isKeyCurrentlyDown(keyCode))
                return ::testing::AssertionFailure() << "the framework holds " << key << " down already";
            send(code, true);
            if (!waitFor([keyCode] { return juce::KeyPress::isKeyCurrentlyDown(keyCode); }))
                return ::testing::AssertionFailure()
                       << "the window never got " << key << " pressed: it has no input focus";
            pumpPendingMessages(0);
            send(code, false);
            if (!waitFor([keyCode] { return !juce::KeyPress::isKeyCurrentlyDown(keyCode); }))
                return ::testing::AssertionFailure() << "the window never got " << key << " released";

            for (auto it = modifiers.rbegin(); it != modifiers.rend(); ++it)
            {
                send(it->first, false);
                const int flag = it->second;
                if (!waitFor([flag] { return !frameworkHolds(flag); }))
                    return ::testing::AssertionFailure() << "the window never got a held key released";
            }
            return ::testing::AssertionSuccess();
        }
    };

    XTestInput::XTestInput() : connection(std::make_unique<Connection>())
    {
        auto& x = *connection;
        x.display = XOpenDisplay(nullptr);
        if (x.display == nullptr)
            return;
        int eventBase = 0, errorBase = 0, major = 0, minor = 0;
        x.hasTestExtension = XTestQueryExtension(x.display, &eventBase, &errorBase, &major, &minor) != 0;
        x.wakeUp = XInternAtom(x.display, "LARKMOOR_TEST_WAKE_UP", False);
        XKeyboardState keyboard{};
        XGetKeyboardControl(x.display, &keyboard);
        x.repeatWasOn = keyboard.global_auto_repeat == AutoRepeatModeOn;
        XAutoRepeatOff(x.display);
        XSync(x.display, False);
    }

    XTestInput::~XTestInput() = default;

    juce::String XTestInput::unavailable() const
    {
        if (connection->display == nullptr)
            return "no X display (tests/support/isolate.sh --display gives one)";
        if (!connection->hasTestExtension)
            return "the X display has no test extension (XTest)";
        return {};
    }

    ::testing::AssertionResult XTestInput::focusWindowOf(juce::Component& component)
    {
        if (const auto reason = unavailable(); reason.isNotEmpty())
            return ::testing::AssertionFailure() << reason;
        if (!component.isShowing())
            return ::testing::AssertionFailure() << "the component is not on the screen";
        auto* peer = component.getPeer();
        if (peer == nullptr)
            return ::testing::AssertionFailure() << "the component has no window";
        auto& x = *connection;
        x.lastWindow = (::Window)(juce::pointer_sized_uint) peer->getNativeHandle();
        XSetInputFocus(x.display, x.lastWindow, RevertToParent, CurrentTime);
        XSync(x.display, False);
        // The window learns of its focus from an event the server queued before the key below:
        // once the framework has handled the key, it has handled the focus too.
        if (auto tapped = x.pressAndRelease("Shift_L", {}); !tapped)
            return tapped;
        if (!peer->isFocused())
            return ::testing::AssertionFailure() << "the window lost the input focus again";
        return ::testing::AssertionSuccess();
    }

    ::testing::AssertionResult XTestInput::showAsFocusedWindow(juce::Component& component, juce::Point<int> topLeft)
    {
        component.setTopLeftPosition(topLeft);
        component.addToDesktop(0);
        component.setVisible(true);
        if (!pumpMessagesUntil([&component] { return component.isShowing(); }))
            return ::testing::AssertionFailure() << "the window did not show";
        pumpPendingMessages();
        return focusWindowOf(component);
    }

    ::testing::AssertionResult XTestInput::focus(juce::Component& component)
    {
        if (auto windowFocused = focusWindowOf(component); !windowFocused)
            return windowFocused;
        component.grabKeyboardFocus();
        if (!component.hasKeyboardFocus(false))
            return ::testing::AssertionFailure() << "the component did not take the keyboard focus";
        return ::testing::AssertionSuccess();
    }

    XTestInput::KeyOutcome XTestInput::press(juce::Component& receiver, const juce::String& key,
                                             const juce::StringArray& heldKeys)
    {
        KeyOutcome outcome;
        if (const auto reason = unavailable(); reason.isNotEmpty())
        {
            outcome.handled = ::testing::AssertionFailure() << reason;
            return outcome;
        }
        KeyRecorder atReceiver, atParent;
        {
            const Listening receiverListening(&receiver, atReceiver);
            const Listening parentListening(receiver.getParentComponent(), atParent);
            outcome.handled = connection->pressAndRelease(key, heldKeys);
        }
        outcome.reachedReceiver = atReceiver.seen;
        outcome.delivered = atReceiver.first;
        outcome.passedOn = atParent.seen;
        return outcome;
    }

    ::testing::AssertionResult XTestInput::type(const juce::String& text)
    {
        if (const auto reason = unavailable(); reason.isNotEmpty())
            return ::testing::AssertionFailure() << reason;
        for (const auto character : text)
        {
            juce::String key;
            juce::StringArray held;
            if (character == ' ')
                key = "space";
            else if (juce::CharacterFunctions::isLetterOrDigit(character) && character < 0x80)
            {
                key = juce::String::charToString(juce::CharacterFunctions::toLowerCase(character));
                if (juce::CharacterFunctions::isUpperCase(character))
                    held.add("Shift_L");
            }
            else
                return ::testing::AssertionFailure()
                       << "no key types \"" << juce::String::charToString(character) << "\" here";
            if (auto typed = connection->pressAndRelease(key, held); !typed)
                return typed;
        }
        return ::testing::AssertionSuccess();
    }

    ::testing::AssertionResult XTestInput::movePointer(juce::Component& component, juce::Point<int> position)
    {
        if (const auto reason = unavailable(); reason.isNotEmpty())
            return ::testing::AssertionFailure() << reason;
        if (!component.isShowing())
            return ::testing::AssertionFailure() << "the component is not on the screen";
        auto& x = *connection;
        if (auto* peer = component.getPeer())
            x.lastWindow = (::Window)(juce::pointer_sized_uint) peer->getNativeHandle();
        const auto target = component.localPointToGlobal(position);
        // A move to where the pointer already is sends the window nothing: a step beside it first.
        XTestFakeMotionEvent(x.display, -1, target.x + 1, target.y, CurrentTime);
        XTestFakeMotionEvent(x.display, -1, target.x, target.y, CurrentTime);
        XSync(x.display, False);
        const auto mouse = juce::Desktop::getInstance().getMainMouseSource();
        if (!x.waitFor([&] { return mouse.getScreenPosition().roundToInt() == target; }))
            return ::testing::AssertionFailure() << "the window never saw the pointer at " << target.toString();
        return ::testing::AssertionSuccess();
    }

    namespace
    {
        unsigned buttonNumber(XTestInput::Button button)
        {
            return button == XTestInput::Button::right ? 3 : 1;
        }

        int buttonModifier(XTestInput::Button button)
        {
            return button == XTestInput::Button::right ? juce::ModifierKeys::rightButtonModifier
                                                       : juce::ModifierKeys::leftButtonModifier;
        }
    }

    ::testing::AssertionResult XTestInput::pressButton(juce::Component& component, juce::Point<int> position,
                                                       Button button)
    {
        if (auto moved = movePointer(component, position); !moved)
            return moved;
        auto& x = *connection;
        XTestFakeButtonEvent(x.display, buttonNumber(button), True, CurrentTime);
        x.heldButtons.push_back(buttonNumber(button));
        XSync(x.display, False);
        const int modifier = buttonModifier(button);
        if (!x.waitFor([modifier] { return juce::ModifierKeys::currentModifiers.testFlags(modifier); }))
            return ::testing::AssertionFailure() << "the window never got the button pressed";
        return ::testing::AssertionSuccess();
    }

    ::testing::AssertionResult XTestInput::releaseButton(Button button, bool toNoWindow)
    {
        if (const auto reason = unavailable(); reason.isNotEmpty())
            return ::testing::AssertionFailure() << reason;
        auto& x = *connection;
        XTestFakeButtonEvent(x.display, buttonNumber(button), False, CurrentTime);
        x.heldButtons.erase(std::remove(x.heldButtons.begin(), x.heldButtons.end(), buttonNumber(button)),
                            x.heldButtons.end());
        XSync(x.display, False);
        // No window of the framework's sees a release where the window went: it reads the
        // buttons from the server instead, as it does when asked for them at once (a later move
        // then ends the press it still held).
        if (toNoWindow &&
            !x.waitFor([] { return !juce::ModifierKeys::getCurrentModifiersRealtime().isAnyMouseButtonDown(); }))
            return ::testing::AssertionFailure() << "the server never had the button released";
        if (toNoWindow)
            return ::testing::AssertionSuccess();
        if (!x.waitFor([] { return !juce::ModifierKeys::currentModifiers.isAnyMouseButtonDown(); }))
            return ::testing::AssertionFailure() << "the window never got the button released";
        return ::testing::AssertionSuccess();
    }

    ::testing::AssertionResult XTestInput::click(juce::Component& component, juce::Point<int> position, Button button)
    {
        if (auto moved = movePointer(component, position); !moved)
            return moved;
        // A click lasts a moment, as a finger makes it, however long the framework takes to
        // handle the press: it takes a press held longer than 300 ms for a drag (a text box opens
        // no editor then), and a loaded machine may take that long. So the release goes with the
        // press, for the server to send a moment after it, and the wait is for both.
        auto& x = *connection;
        const auto& desktop = juce::Desktop::getInstance();
        const int pressesBefore = desktop.getMouseButtonClickCounter();
        XTestFakeButtonEvent(x.display, buttonNumber(button), True, CurrentTime);
        XTestFakeButtonEvent(x.display, buttonNumber(button), False, clickMs);
        XSync(x.display, False);
        if (!x.waitFor(
                [&desktop, pressesBefore]
                {
                    return desktop.getMouseButtonClickCounter() != pressesBefore &&
                           !juce::ModifierKeys::currentModifiers.isAnyMouseButtonDown();
                }))
            return ::testing::AssertionFailure() << "the window never got the click";
        return ::testing::AssertionSuccess();
    }

    ::testing::AssertionResult XTestInput::moveWindowTitled(const juce::String& title, juce::Point<int> topLeft)
    {
        return moveWindowsTitled(title, 1, topLeft);
    }

    ::testing::AssertionResult XTestInput::moveWindowsTitled(const juce::String& title, int count,
                                                             juce::Point<int> topLeft)
    {
        auto& x = *connection;
        if (x.display == nullptr)
            return ::testing::AssertionFailure() << "no display";
        // The top-level windows titled so, bottom first: the one that opened first, without a
        // window manager that raises another.
        const auto titled = [&x, &title]
        {
            std::vector<::Window> found;
            ::Window root = 0, parent = 0, *children = nullptr;
            unsigned all = 0;
            if (XQueryTree(x.display, DefaultRootWindow(x.display), &root, &parent, &children, &all) == 0)
                return found;
            for (unsigned i = 0; i < all; ++i)
            {
                char* name = nullptr;
                if (XFetchName(x.display, children[i], &name) != 0 && name != nullptr)
                {
                    if (juce::String::fromUTF8(name) == title)
                        found.push_back(children[i]);
                    XFree(name);
                }
            }
            if (children != nullptr)
                XFree(children);
            return found;
        };
        std::vector<::Window> windows;
        if (!x.waitFor([&] { return (int) (windows = titled()).size() >= count; }))
            return ::testing::AssertionFailure()
                   << windows.size() << " windows titled \"" << title << "\" showed, not " << count;
        for (int i = 0; i < count; ++i)
            XMoveWindow(x.display, windows[(size_t) i], topLeft.x, topLeft.y);
        XSync(x.display, False);
        return ::testing::AssertionSuccess();
    }

    ::testing::AssertionResult XTestInput::setCapsLock(bool on)
    {
        if (const auto reason = unavailable(); reason.isNotEmpty())
            return ::testing::AssertionFailure() << reason;
        auto& x = *connection;
        const auto isOn = [&x]
        {
            XkbStateRec state{};
            XkbGetState(x.display, XkbUseCoreKbd, &state);
            return (state.locked_mods & LockMask) != 0;
        };
        if (isOn() == on)
            return ::testing::AssertionSuccess();
        x.tap(XKeysymToKeycode(x.display, XK_Caps_Lock));
        XSync(x.display, False);
        x.capsLockToggled = !x.capsLockToggled;
        if (isOn() != on)
            return ::testing::AssertionFailure() << "Caps Lock did not switch";
        return ::testing::AssertionSuccess();
    }
}
