#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The Standalone window's frame around the plug-in window. */
namespace StandaloneWindow
{
    /** Puts `menuBar` (not owned; null removes it) above the window's content and sizes the window
        so that the content keeps the size it had: the menu bar adds to the window instead of
        taking its height from the plug-in window. The window can be resized by the user and the
        window manager only when `contentIsResizable` (the product's art is drawn for fixed
        sizes). Message thread. */
    void setMenuBarAboveContent(juce::DocumentWindow& window, juce::MenuBarModel* menuBar, bool contentIsResizable);

    /** Keeps a window that is not resizable at its size for the window manager too (the
        smallest and largest size the window manager may give it are its own) while this object
        lives. Message thread. */
    class FixedSize : private juce::ComponentListener, private juce::Timer
    {
    public:
        static constexpr int reapplyDelayMs = 300;

        explicit FixedSize(juce::Component& window);
        ~FixedSize() override;

    private:
        void componentMovedOrResized(juce::Component&, bool, bool) override;
        void componentVisibilityChanged(juce::Component&) override;
        void timerCallback() override;
        void applyNowAndSoon();
        void apply();

        juce::Component& window;
    };
}
