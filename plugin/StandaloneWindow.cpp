// The X headers of the framework give the window's native size hints.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1

#include "plugin/StandaloneWindow.h"

void StandaloneWindow::setMenuBarAboveContent(juce::DocumentWindow& window, juce::MenuBarModel* menuBar,
                                              bool contentIsResizable)
{
    auto* content = window.getContentComponent();
    const auto contentSize = content != nullptr ? content->getBounds() : juce::Rectangle<int>();
    window.setMenuBar(menuBar);
    window.setResizable(contentIsResizable, false);
    if (content != nullptr)
        window.setContentComponentSize(contentSize.getWidth(), contentSize.getHeight());
}

StandaloneWindow::FixedSize::FixedSize(juce::Component& windowToFix) : window(windowToFix)
{
    window.addComponentListener(this);
    applyNowAndSoon();
}

StandaloneWindow::FixedSize::~FixedSize()
{
    window.removeComponentListener(this);
}

void StandaloneWindow::FixedSize::componentMovedOrResized(juce::Component&, bool, bool)
{
    applyNowAndSoon();
}

void StandaloneWindow::FixedSize::componentVisibilityChanged(juce::Component&)
{
    applyNowAndSoon();
}

void StandaloneWindow::FixedSize::applyNowAndSoon()
{
    apply();
    // The framework also rewrites the hints after some of its own calls that move no component
    // (while the window is being shown): once more when those are done.
    startTimer(reapplyDelayMs);
}

void StandaloneWindow::FixedSize::timerCallback()
{
    stopTimer();
    apply();
}

void StandaloneWindow::FixedSize::apply()
{
#if JUCE_LINUX
    // The framework replaces the window's size hints with a bare position and size whenever it
    // moves the window, which leaves it resizable for the window manager: the smallest and largest
    // size are set back to the window's own after every change.
    auto* peer = window.getPeer();
    auto* system = juce::XWindowSystem::getInstanceWithoutCreating();
    if (peer == nullptr || system == nullptr || system->getDisplay() == nullptr)
        return;
    auto* x11 = juce::X11Symbols::getInstance();
    auto* hints = x11->xAllocSizeHints();
    if (hints == nullptr)
        return;
    const auto bounds = peer->getBounds();
    hints->flags = PMinSize | PMaxSize | USPosition | USSize;
    hints->x = bounds.getX();
    hints->y = bounds.getY();
    hints->width = hints->min_width = hints->max_width = bounds.getWidth();
    hints->height = hints->min_height = hints->max_height = bounds.getHeight();
    {
        juce::XWindowSystemUtilities::ScopedXLock lock;
        x11->xSetWMNormalHints(system->getDisplay(), (::Window) peer->getNativeHandle(), hints);
        x11->xFlush(system->getDisplay());
    }
    x11->xFree(hints);
#endif
}
