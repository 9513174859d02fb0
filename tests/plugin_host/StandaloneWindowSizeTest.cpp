// The Standalone's window on a screen with a window manager (openbox): it keeps the plug-in
// window's size plus its menu bar through a file chooser, a dialog, the framework's own rewrites of
// its size hints and a resize forced on it.

#include "plugin/StandaloneWindow.h"

#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <chrono>
#include <thread>

namespace
{
    /** The smallest and largest size the window manager may give a window, and its size. */
    struct WindowManagerView
    {
        bool fixed = false;
        juce::Rectangle<int> minimum, maximum, size;
    };

    /** A connection of the test's own to the display, as another client (the window manager, a
        tool) sees the window. */
    class OtherClient
    {
    public:
        OtherClient() : display(XOpenDisplay(nullptr)) {}
        ~OtherClient()
        {
            if (display != nullptr)
                XCloseDisplay(display);
        }

        bool isOpen() const { return display != nullptr; }

        bool hasWindowManager() const
        {
            const auto check = XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", False);
            Atom type = None;
            int format = 0;
            unsigned long items = 0, bytesLeft = 0;
            unsigned char* data = nullptr;
            const bool found =
                XGetWindowProperty(display, DefaultRootWindow(display), check, 0, 1, False, AnyPropertyType, &type,
                                   &format, &items, &bytesLeft, &data) == Success &&
                items > 0;
            if (data != nullptr)
                XFree(data);
            return found;
        }

        WindowManagerView viewOf(::Window window) const
        {
            WindowManagerView view;
            XSizeHints hints{};
            long supplied = 0;
            if (XGetWMNormalHints(display, window, &hints, &supplied) != 0)
            {
                view.fixed = (hints.flags & (PMinSize | PMaxSize)) == (PMinSize | PMaxSize);
                view.minimum = {hints.min_width, hints.min_height};
                view.maximum = {hints.max_width, hints.max_height};
            }
            XWindowAttributes attributes{};
            if (XGetWindowAttributes(display, window, &attributes) != 0)
                view.size = {attributes.width, attributes.height};
            return view;
        }

        /** What the framework does whenever it moves or repaints a window after a pause: size hints
            with a position and size only, which leave the window resizable. */
        void replaceHintsWithBareSize(::Window window) const
        {
            const auto view = viewOf(window);
            XSizeHints hints{};
            hints.flags = USPosition | USSize;
            hints.width = view.size.getWidth();
            hints.height = view.size.getHeight();
            XSetWMNormalHints(display, window, &hints);
            XSync(display, False);
        }

        /** A resize asked of the window manager for the window, as a tool (xdotool) asks it. */
        void resize(::Window window, int width, int height) const
        {
            XResizeWindow(display, window, (unsigned int) width, (unsigned int) height);
            XSync(display, False);
        }

    private:
        ::Display* display;
    };

    /** openbox on the test's display while this object lives. */
    class WindowManager
    {
    public:
        explicit WindowManager(const OtherClient& display)
        {
            if (display.hasWindowManager() || !process.start("openbox --sm-disable", 0))
                return;
            // A busy machine may take many seconds to start it.
            const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
            while (!display.hasWindowManager() && std::chrono::steady_clock::now() < end)
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        ~WindowManager()
        {
            if (process.isRunning())
                process.kill();
        }

    private:
        juce::ChildProcess process;
    };

    /** The "Transport" menu as the menu bar shows it. */
    class TransportMenuStub : public juce::MenuBarModel
    {
    public:
        juce::StringArray getMenuBarNames() override { return {"Transport"}; }
        juce::PopupMenu getMenuForIndex(int, const juce::String&) override { return {}; }
        void menuItemSelected(int, int) override {}
    };

    void runMessageLoop(int ms)
    {
        juce::MessageManager::getInstance()->runDispatchLoopUntil(ms);
    }

    bool runMessageLoopUntil(const std::function<bool()>& done, int timeoutMs = 60000)
    {
        const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;
        while (!done() && juce::Time::getMillisecondCounter() < end)
            runMessageLoop(10);
        return done();
    }
}

// Through a chooser, a dialog, the framework's bare size hints and a resize the window manager
// lets through, the window keeps the plug-in window's size plus the menu bar, tells the window
// manager so, and never lays the plug-in window out at another size.
TEST(StandaloneWindow, keepsThePluginWindowsSizeThroughDialogsAndForcedResizes)
{
    const OtherClient display;
    ASSERT_TRUE(display.isOpen()) << "needs a display (tests/support/isolate.sh --display)";
    auto windowManager = std::make_unique<WindowManager>(display);
    ASSERT_TRUE(display.hasWindowManager()) << "needs openbox (scripts/setup.sh installs it)";

    constexpr int pluginWidth = 900, pluginHeight = 510;
    juce::DocumentWindow window("Larkmoor", juce::Colours::black,
                                juce::DocumentWindow::minimiseButton | juce::DocumentWindow::closeButton);
    auto* content = new juce::Component();
    content->setSize(pluginWidth, pluginHeight);
    window.setContentOwned(content, true);
    TransportMenuStub menu;
    StandaloneWindow::setMenuBarAboveContent(window, &menu, false);
    // Room on the screen (1280 x 1024) for the larger size below.
    window.setTopLeftPosition(20, 20);
    window.setVisible(true);
    const StandaloneWindow::FixedSize fixedSize(window);

    auto* peer = window.getPeer();
    ASSERT_NE(peer, nullptr);
    const auto xWindow = (::Window) peer->getNativeHandle();
    const auto ownSize = fixedSize.getSizeToKeep();
    EXPECT_EQ(ownSize.getHeight(),
              pluginHeight + window.getMenuBarComponent()->getHeight() + window.getTitleBarHeight() + 2)
        << "the plug-in window, the menu bar, the title bar and a frame of one pixel";

    const auto keepsItsSize = [&]
    {
        const auto view = display.viewOf(xWindow);
        return view.fixed && view.minimum == ownSize && view.maximum == ownSize && view.size == ownSize &&
               window.getLocalBounds() == ownSize && content->getWidth() == pluginWidth &&
               content->getHeight() == pluginHeight;
    };
    const auto describe = [&]
    {
        const auto view = display.viewOf(xWindow);
        return "hints " + juce::String(view.fixed ? "fixed" : "not fixed") + " min " + view.minimum.toString() +
               " max " + view.maximum.toString() + ", window " + view.size.toString() + ", content " +
               content->getLocalBounds().toString() + ", kept " + ownSize.toString();
    };
    ASSERT_TRUE(runMessageLoopUntil(keepsItsSize)) << "at the start: " << describe();

    {
        SCOPED_TRACE("a file chooser");
        juce::FileChooser chooser("Choose a chord progression", {}, "*", false);
        bool chooserClosed = false;
        chooser.launchAsync(juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles,
                            [&chooserClosed](const juce::FileChooser&) { chooserClosed = true; });
        ASSERT_TRUE(runMessageLoopUntil([] { return juce::Component::getCurrentlyModalComponent() != nullptr; }));
        // The framework leaves the hints bare for a moment when a modal opens; the window sets
        // them back at its next check, which a loaded machine may run late.
        runMessageLoop(300);
        EXPECT_TRUE(runMessageLoopUntil(keepsItsSize)) << "while open: " << describe();
        juce::ModalComponentManager::getInstance()->cancelAllModalComponents();
        EXPECT_TRUE(runMessageLoopUntil([&] { return chooserClosed; }));
        EXPECT_TRUE(runMessageLoopUntil(keepsItsSize)) << "after Cancel: " << describe();
    }
    {
        SCOPED_TRACE("a dialog");
        juce::AlertWindow::showMessageBoxAsync(juce::MessageBoxIconType::WarningIcon, "No audio device",
                                               "No audio output is open.", "OK", &window);
        ASSERT_TRUE(runMessageLoopUntil([] { return juce::Component::getCurrentlyModalComponent() != nullptr; }));
        // The framework leaves the hints bare for a moment when a modal opens; the window sets
        // them back at its next check, which a loaded machine may run late.
        runMessageLoop(300);
        EXPECT_TRUE(runMessageLoopUntil(keepsItsSize)) << "while open: " << describe();
        juce::ModalComponentManager::getInstance()->cancelAllModalComponents();
        EXPECT_TRUE(runMessageLoopUntil(keepsItsSize)) << "after OK: " << describe();
    }

    const struct
    {
        const char* name;
        int width, height;
        bool windowManagerRuns;
    } resizes[] = {{"larger", 1200, 800, true},
                   {"smaller", 700, 450, true},
                   {"without a window manager, which gives any size asked for", 1100, 700, false}};
    for (const auto& resize : resizes)
    {
        SCOPED_TRACE(resize.name);
        if (!resize.windowManagerRuns && windowManager != nullptr)
        {
            windowManager.reset();
            runMessageLoop(300);
        }
        // The framework leaves the window resizable for a moment, and the window manager takes a
        // resize in that moment (the message loop does not run here, so nothing answers before).
        display.replaceHintsWithBareSize(xWindow);
        display.resize(xWindow, resize.width, resize.height);
        const auto asked = juce::Rectangle<int>(resize.width, resize.height);
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (display.viewOf(xWindow).size != asked && std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        const auto xSizeAfterResize = display.viewOf(xWindow).size;
        ASSERT_EQ(xSizeAfterResize, asked) << "the window manager gave the window the size asked for";
        EXPECT_TRUE(runMessageLoopUntil(keepsItsSize)) << "after the resize: " << describe();
        runMessageLoop(300);
        EXPECT_TRUE(keepsItsSize()) << "and stays so: " << describe();
    }

    window.setMenuBar(nullptr);
}
