#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** One alert with up to three buttons, filled on any thread and shown on the message thread.
    With an associated component the alert is placed inside it, so a question appears inside the
    plug-in window rather than behind the host's windows.

    Button results: with two buttons the first gives 1 and the second 0; with three the first
    gives 1, the second 2 and the third 0. The Escape key gives 0.
*/
class AlertWindowInfo
{
public:
    /** A request with empty button texts and no result yet. `associatedComponent` may be null;
        `callback` (not owned by the request) is used only when `isModal` is false. */
    AlertWindowInfo(const juce::String& title, const juce::String& message, juce::Component* associatedComponent,
                    juce::MessageBoxIconType iconType, int numberOfButtons,
                    juce::ModalComponentManager::Callback* callback, bool isModal);

    /** Shows the alert described by `request` (an AlertWindowInfo). A modal request runs the
        window's modal loop and stores the pressed button's result; otherwise the window enters the
        modal state with the request's callback (which it takes over), notes itself in the request's
        `window` and deletes itself once closed. Always returns null (the form
        `juce::MessageManager::callFunctionOnMessageThread` expects). Message thread. */
    static void* showCallback(void* request);

    /** Shows a request without waiting for it: the platform's own OK/Cancel or Yes/No/Cancel box
        when the look-and-feel asks for native alert windows, otherwise showCallback. Returns at
        once, with no nested event loop; the request's callback (taken over, not null) receives
        the result once the alert is closed, or 0 at once when no alert could be made. Message
        thread. */
    static void showAsync(AlertWindowInfo& request);

    /** Shows a modal request on the message thread and waits for it: the platform's own OK/Cancel
        or Yes/No/Cancel box when the look-and-feel asks for native alert windows, otherwise
        showCallback. Returns the result, which is also stored in `request`. Any thread; another
        thread waits while the message thread shows the alert, so it must not hold anything the
        message thread needs. */
    static int runModal(AlertWindowInfo& request);

    juce::String title;
    juce::String message;
    juce::String button1Text;
    juce::String button2Text;
    juce::String button3Text;
    juce::MessageBoxIconType iconType = juce::MessageBoxIconType::NoIcon;
    /** 1 to 3. */
    int numberOfButtons = 1;
    /** The pressed button's result (see the class comment); 0 until the alert was answered. */
    int result = 0;
    juce::WeakReference<juce::Component> associatedComponent;
    juce::ModalComponentManager::Callback* callback = nullptr;
    bool modal = true;
    /** The framework's alert window that a request shown without waiting opened, while it exists
        (null for the platform's own box). */
    juce::Component::SafePointer<juce::AlertWindow> window;

private:
    static void* runOnMessageThread(void* request);
};
