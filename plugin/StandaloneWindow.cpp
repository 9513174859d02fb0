// The X headers of the framework give the window's native size hints.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1

#include "plugin/StandaloneWindow.h"

#if JUCE_LINUX
// The framework's dispatch of a descriptor its loop watches (the display connection's).
# include <juce_events/native/juce_linux_EventLoopInternal.h>
#endif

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

StandaloneWindow::TransportKey::TransportKey(juce::Component& windowToListenTo, std::function<void()> toggleTransport)
    : window(&windowToListenTo), toggle(std::move(toggleTransport))
{
    window->addKeyListener(this);
}

StandaloneWindow::TransportKey::~TransportKey()
{
    if (window != nullptr)
        window->removeKeyListener(this);
}

bool StandaloneWindow::TransportKey::keyPressed(const juce::KeyPress& key, juce::Component*)
{
    if (key != juce::KeyPress(juce::KeyPress::spaceKey))
        return false;
    // A modal component inside the window (the framework's own file chooser, a question) passes
    // on the keys it leaves unused; they are its, not the transport's.
    if (juce::ModalComponentManager::getInstance()->getNumModalComponents() > 0)
        return false;
    toggle();
    return true;
}

StandaloneWindow::FixedSize::FixedSize(juce::ResizableWindow& windowToFix)
    : window(windowToFix),
      contentSize(window.getContentComponent() != nullptr ? window.getContentComponent()->getLocalBounds()
                                                          : juce::Rectangle<int>())
{
    window.addComponentListener(this);
    keepSize();
    startTimer(checkIntervalMs);
}

StandaloneWindow::FixedSize::~FixedSize()
{
    window.removeComponentListener(this);
    cancelPendingUpdate();
}

juce::Rectangle<int> StandaloneWindow::FixedSize::getSizeToKeep() const
{
    if (window.getContentComponent() == nullptr)
        return window.getLocalBounds();
    return window.getContentComponentBorder().addedTo(contentSize).withZeroOrigin();
}

void StandaloneWindow::FixedSize::componentMovedOrResized(juce::Component&, bool, bool)
{
    keepSize();
}

void StandaloneWindow::FixedSize::componentVisibilityChanged(juce::Component&)
{
    keepSize();
}

void StandaloneWindow::FixedSize::timerCallback()
{
    keepSize();
}

bool StandaloneWindow::FixedSize::mayRestoreNow()
{
    constexpr juce::uint32 countingPeriodMs = 1000;
    const auto now = juce::Time::getMillisecondCounter();
    if (now - restoresCountedSinceMs >= countingPeriodMs)
    {
        restoresCountedSinceMs = now;
        restoresCounted = 0;
    }
    return restoresCounted++ < maxRestoresPerSecond;
}

void StandaloneWindow::FixedSize::keepSize()
{
    if (restoring)
        return;
    const auto size = getSizeToKeep();
    if (window.getLocalBounds() != size && mayRestoreNow())
    {
        // Back to its own size; the content (and the plug-in window in it) follows.
        const juce::ScopedValueSetter<bool> guard(restoring, true);
        window.setSize(size.getWidth(), size.getHeight());
    }
    if (!hintsHoldTheSize())
        applyHints();
    handOverReadEvents();
}

#if JUCE_LINUX
namespace
{
    /** The window's X window and the connection it lives on, or nothing when it is not on the
        screen. */
    struct NativeWindow
    {
        ::Display* display = nullptr;
        ::Window handle = 0;
        /** The size in the screen's pixels. */
        juce::Rectangle<int> physical;
    };

    NativeWindow nativeWindowOf(juce::Component& window, juce::Rectangle<int> size)
    {
        auto* peer = window.getPeer();
        auto* system = juce::XWindowSystem::getInstanceWithoutCreating();
        if (peer == nullptr || system == nullptr || system->getDisplay() == nullptr)
            return {};
        const auto onScreen = size.withPosition(window.getScreenPosition());
        return {system->getDisplay(), (::Window) peer->getNativeHandle(),
                juce::Desktop::getInstance().getDisplays().logicalToPhysical(onScreen)};
    }
}
#endif

bool StandaloneWindow::FixedSize::hintsHoldTheSize() const
{
#if JUCE_LINUX
    const auto native = nativeWindowOf(window, getSizeToKeep());
    if (native.display == nullptr)
        return true;
    // The property as the window manager reads it: flags, then position, size, smallest and
    // largest size, each a 32-bit item.
    constexpr long flagsItem = 0, minWidthItem = 5, minHeightItem = 6, maxWidthItem = 7, maxHeightItem = 8;
    constexpr long itemsRead = maxHeightItem + 1;
    auto* x11 = juce::X11Symbols::getInstance();
    ::Atom type = None;
    int format = 0;
    unsigned long items = 0, bytesLeft = 0;
    unsigned char* data = nullptr;
    bool holds = false;
    {
        juce::XWindowSystemUtilities::ScopedXLock lock;
        if (x11->xGetWindowProperty(native.display, native.handle, XA_WM_NORMAL_HINTS, 0, itemsRead, False,
                                    XA_WM_SIZE_HINTS, &type, &format, &items, &bytesLeft, &data) == Success &&
            data != nullptr && format == 32 && items >= (unsigned long) itemsRead)
        {
            const auto* hints = reinterpret_cast<const long*>(data);
            holds = (hints[flagsItem] & (PMinSize | PMaxSize)) == (PMinSize | PMaxSize) &&
                    hints[minWidthItem] == native.physical.getWidth() &&
                    hints[maxWidthItem] == native.physical.getWidth() &&
                    hints[minHeightItem] == native.physical.getHeight() &&
                    hints[maxHeightItem] == native.physical.getHeight();
        }
    }
    if (data != nullptr)
        x11->xFree(data);
    return holds;
#else
    return true;
#endif
}

void StandaloneWindow::FixedSize::handOverReadEvents()
{
#if JUCE_LINUX
    auto* system = juce::XWindowSystem::getInstanceWithoutCreating();
    if (system == nullptr || system->getDisplay() == nullptr)
        return;
    bool queued = false;
    {
        juce::XWindowSystemUtilities::ScopedXLock lock;
        queued = juce::X11Symbols::getInstance()->xPending(system->getDisplay()) > 0;
    }
    if (queued)
        triggerAsyncUpdate();
#endif
}

void StandaloneWindow::FixedSize::handleAsyncUpdate()
{
#if JUCE_LINUX
    // The same dispatch that runs when the loop sees data on the connection: it takes every
    // event Xlib has queued, in order.
    if (auto* system = juce::XWindowSystem::getInstanceWithoutCreating())
        if (auto* display = system->getDisplay())
            juce::LinuxEventLoopInternal::invokeEventLoopCallbackForFd(
                juce::X11Symbols::getInstance()->xConnectionNumber(display));
#endif
}

void StandaloneWindow::FixedSize::applyHints()
{
#if JUCE_LINUX
    // The framework replaces the window's size hints with a bare position and size, which leaves
    // the window resizable for the window manager: the smallest and largest size are set back to
    // the size the window keeps.
    const auto native = nativeWindowOf(window, getSizeToKeep());
    if (native.display == nullptr)
        return;
    auto* x11 = juce::X11Symbols::getInstance();
    auto* hints = x11->xAllocSizeHints();
    if (hints == nullptr)
        return;
    hints->flags = PMinSize | PMaxSize | USPosition | USSize;
    hints->x = native.physical.getX();
    hints->y = native.physical.getY();
    hints->width = hints->min_width = hints->max_width = native.physical.getWidth();
    hints->height = hints->min_height = hints->max_height = native.physical.getHeight();
    {
        juce::XWindowSystemUtilities::ScopedXLock lock;
        x11->xSetWMNormalHints(native.display, native.handle, hints);
        x11->xFlush(native.display);
    }
    x11->xFree(hints);
#endif
}
