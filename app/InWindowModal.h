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
    protocols), so it works in hosts without one. Once the plug-in window is on screen the
    backdrop enters the framework's modal state, so nothing else of the plug-in window takes input
    (keys included) while it is open. The framework's modal state is one for the process; this
    dialog holds only its own window: the window of another plug-in instance in the same host
    takes its input as it would without this dialog.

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

    ~InWindowModal() override;

    /** Closes the dialog and reports `result` (asynchronously, from the message loop). */
    void close(int result);

    /** The content as it was given. */
    juce::Component& getContent() { return *content; }
    /** True once the dialog has entered the framework's modal state. */
    bool isInModalState() const { return enteredModalState; }
    /** The content's area in the window's coordinates (after scaling). */
    juce::Rectangle<int> getContentAreaInWindow() const;

    void paint(juce::Graphics&) override;
    void resized() override;
    bool keyPressed(const juce::KeyPress&) override;
    /** What lies in another top-level window than the dialog's is held back only by the modal
        components opened before it. */
    bool canModalEventBeSentToComponent(const juce::Component* target) override;

private:
    InWindowModal(juce::Component& window, std::unique_ptr<juce::Component> content, std::function<void(int)> onClosed,
                  bool escapeDismisses);

    void timerCallback() override;
    void componentMovedOrResized(juce::Component&, bool, bool) override;
    void componentBeingDeleted(juce::Component&) override;
    void report(int result);

    juce::Component* window;
    std::unique_ptr<juce::Component> content;
    std::function<void(int)> onClosed;
    const bool escapeDismisses;
    bool enteredModalState = false;
    /** Cleared when this object goes, so a late modal callback does nothing. */
    std::shared_ptr<bool> alive = std::make_shared<bool>(true);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(InWindowModal)
};
