#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

/** The Standalone window's frame around the plug-in window. */
namespace StandaloneWindow
{
    /** Puts `menuBar` (not owned; null removes it) above the window's content and sizes the window
        so that the content keeps the size it had: the menu bar adds to the window instead of
        taking its height from the plug-in window. The window can be resized by the user and the
        window manager only when `contentIsResizable` (the product's art is drawn for fixed
        sizes). Message thread. */
    void setMenuBarAboveContent(juce::DocumentWindow& window, juce::MenuBarModel* menuBar, bool contentIsResizable);

    /** Space starts and stops the transport wherever it is not typed into a text: while this
        object lives, Space without modifiers that reaches `window` unused (from whatever has the
        keyboard focus in it) calls `toggleTransport`, as long as no modal component is open. A
        text field types the space instead, and an open dialog or chooser inside the window keeps
        the keys. Message thread. */
    class TransportKey : private juce::KeyListener
    {
    public:
        TransportKey(juce::Component& window, std::function<void()> toggleTransport);
        ~TransportKey() override;

    private:
        bool keyPressed(const juce::KeyPress& key, juce::Component*) override;

        juce::Component::SafePointer<juce::Component> window;
        std::function<void()> toggle;
    };

    /** Keeps a window that is not resizable at the size of its content (the plug-in window) plus
        the window's own parts around it (title bar, menu bar), the content's size being the one it
        had when this object was made, while this object lives.

        The window manager is told so (its smallest and largest size are that size), and told
        again whenever the framework has replaced that with a bare position and size: it does so
        when it moves the window and when it repaints the window after a while without painting
        (around a dialog or a file chooser, say), without any change of the window's bounds. A size
        the window manager or anyone else gives the window is undone, so the plug-in window is
        never laid out at another size.

        The look at the window manager's view waits for the display's answer, and that wait reads
        whatever the display sent before the answer (the window's close, a click) off the
        connection into Xlib's queue. The framework's loop sleeps until new data arrives on the
        connection and does not look there: what the wait read is handed to the framework's
        dispatch of the connection at once, so that nothing waits for the next event; so is, at
        the next look, what any other call outside that dispatch left there. Message thread. */
    class FixedSize : private juce::ComponentListener, private juce::Timer, private juce::AsyncUpdater
    {
    public:
        /** How often the window manager's view of the size is checked, in milliseconds. */
        static constexpr int checkIntervalMs = 100;
        /** Restores of the size in one second at most: a window manager that insists on another
            size (a screen smaller than the window) is not answered at the rate of its events. */
        static constexpr int maxRestoresPerSecond = 10;

        explicit FixedSize(juce::ResizableWindow& window);
        ~FixedSize() override;

        /** The size the window keeps: the content's plus the window's parts around it. */
        juce::Rectangle<int> getSizeToKeep() const;

    private:
        void componentMovedOrResized(juce::Component&, bool, bool) override;
        void componentVisibilityChanged(juce::Component&) override;
        void timerCallback() override;
        /** Runs the framework's dispatch of the display connection over the events in Xlib's
            queue. */
        void handleAsyncUpdate() override;

        /** Gives the window its size back when it has another one, then tells the window manager
            the size when it does not know it yet. */
        void keepSize();
        /** True when the window manager's size hints hold the size to keep as both the smallest
            and the largest size (or when there is no window on the screen to ask about). */
        bool hintsHoldTheSize() const;
        void applyHints();
        /** After a look at the display: events that the wait for its answer read into Xlib's
            queue go to the framework's dispatch, from the message loop (never from inside the
            dispatch itself, which may have called this). */
        void handOverReadEvents();
        /** False once `maxRestoresPerSecond` restores were made in the current second. */
        bool mayRestoreNow();

        juce::ResizableWindow& window;
        const juce::Rectangle<int> contentSize;
        bool restoring = false;
        juce::uint32 restoresCountedSinceMs = 0;
        int restoresCounted = 0;
    };
}
