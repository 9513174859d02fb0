#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

/** A dialog that the plug-in opens by itself, shown inside its own window instead of in a
    top-level window of its own: a dimmed backdrop over the whole window that takes every click,
    with the dialog's content centred on it (scaled down when the window is smaller than the
    content). It never runs a nested event loop: `show` returns at once, and the result arrives
    through a callback when the dialog closes.

    Opening no window of its own, it depends on nothing of a window manager (no window types, no
    protocols), so it works in hosts without one. Once the plug-in window is on screen nothing else
    of it takes input (keys included) while the dialog is open; the window of another plug-in
    instance in the same process takes its input as it would without this dialog. Where the
    plug-in windows are top-level windows of their own (the Standalone, a test program) the
    backdrop enters the framework's modal state, which is one for the process, and answers for
    the other windows as if it were not there. Where they lie inside windows of a host
    (`windowsLieInHostWindows`) the dialog stays out of the framework's modal state and holds its
    window by itself: the backdrop covers the window and takes its clicks, and the keyboard focus
    stays in the dialog. However many dialogs are open over one window, the one that began to hold
    it last is its front-most (`frontMostOver`): it lies over the others and takes the keys, and
    the others wait behind it, to be answered in turn; no dialog takes the focus from another.
    The framework reckons the screen place of every window that lies in a
    host's window from the host window it looked at last, so that to it such windows lie over each
    other, and at a click in another window than the modal component's it brings the modal
    component's window to the front: a modal component in one instance's window would take the
    clicks of every other instance's window.

    The returned object owns the dialog; destroying it closes the dialog without calling back.
    Message thread only.
*/
class InWindowModal : public juce::Component, private juce::Timer, private juce::ComponentListener
{
public:
    /** Result reported when the dialog closes without a choice (Escape, or the window went away
        while it was open). */
    static constexpr int resultDismissed = 0;
    /** How often the backdrop looks whether the window has reached the screen. */
    static constexpr int showCheckIntervalMs = 20;
    /** The backdrop's shade over the window. */
    static constexpr juce::uint32 backdropColour = 0x99000000;

    /** Puts `content` (owned) centred over `window`, which must outlive the returned object or
        be the component it is shown in. `onClosed` is called once, on the message thread, with
        the value passed to `close` (or `resultDismissed`); it may destroy the returned object. */
    static std::unique_ptr<InWindowModal> show(juce::Component& window, std::unique_ptr<juce::Component> content,
                                               std::function<void(int)> onClosed, bool escapeDismisses = true);

    /** Shows a dialog as `show` does that owns itself: it goes once `onClosed` has returned, and
        it goes with its window, when `onClosed` is called with `resultDismissed` at once, while
        the window is being deleted. Returns the dialog (not owned), which `close` closes. */
    static InWindowModal& showUntilClosed(juce::Component& window, std::unique_ptr<juce::Component> content,
                                          std::function<void(int)> onClosed, bool escapeDismisses = true);

    ~InWindowModal() override;

    /** Closes the dialog and reports `result` (asynchronously, from the message loop). */
    void close(int result);

    /** The content as it was given. */
    juce::Component& getContent() { return *content; }
    /** True once the dialog has entered the framework's modal state (never where the windows lie
        in a host's windows). */
    bool isInModalState() const { return enteredModalState; }
    /** The content's area in the window's coordinates (after scaling). */
    juce::Rectangle<int> getContentAreaInWindow() const;

    void paint(juce::Graphics&) override;
    void resized() override;
    /** Escape closes the dialog when it may; Return presses the content's one button when it has
        one (a notice's "OK"); nothing behind the dialog takes a key. */
    bool keyPressed(const juce::KeyPress&) override;
    /** What lies in another top-level window than the dialog's is held back only by the modal
        components opened before it. */
    bool canModalEventBeSentToComponent(const juce::Component* target) override;

    /** Whether the modal components opened before `modal` let `target` take input: the framework
        asks only the modal component on top, which answers so for those below it. True when
        `modal` is not on the framework's modal stack or nothing was opened before it. */
    static bool modalComponentsBelowLetThrough(const juce::Component& modal, const juce::Component* target);

    /** Whether the plug-in windows of this process lie inside windows of a host: a plug-in
        format's wrapper puts the plug-in window into the window the host passes, while the
        Standalone's and a test program's windows are top-level windows of their own. */
    static bool windowsLieInHostWindows();

    /** The front-most of the dialogs that hold the window `component` lies in (or is): the one
        that began to hold it last; null when none holds it. */
    static InWindowModal* frontMostOver(const juce::Component& component);

private:
    InWindowModal(juce::Component& window, std::unique_ptr<juce::Component> content, std::function<void(int)> onClosed,
                  bool escapeDismisses);

    void timerCallback() override;
    void componentMovedOrResized(juce::Component&, bool, bool) override;
    void componentBeingDeleted(juce::Component&) override;
    void report(int result);
    /** Lets go of the window; the keys go on to the front-most dialog left over it. */
    void stopHolding();

    class FocusKeeper;

    juce::Component* window;
    std::unique_ptr<juce::Component> content;
    std::function<void(int)> onClosed;
    const bool escapeDismisses;
    /** Made by `showUntilClosed`: it deletes itself. */
    bool ownsItself = false;
    bool enteredModalState = false;
    /** From the moment it is on the screen until it closes: it holds its window. */
    bool holding = false;
    /** Holding the window by itself: while it is the front-most, the keyboard focus comes back to
        it when it moves behind (FocusKeeper). */
    bool keepingFocus = false;
    /** Set once the dialog closes or its window goes: it no longer starts to hold the window. */
    bool ended = false;
    /** Cleared when this object goes, so a late modal callback does nothing. */
    std::shared_ptr<bool> alive = std::make_shared<bool>(true);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(InWindowModal)
};
