// Opens the built plug-in's window through the framework's hosting classes on an account where the
// product never ran, under a display without a window manager: the host's calls return at once,
// no later idle call is held up by an event loop of the plug-in's, and the plug-in opens no
// top-level window of its own (what it shows by itself shows inside its window) and causes no X
// error. Runs only with a display (see CMakeLists.txt).

// Before the X headers, whose macros clash with its names.
#include <gtest/gtest.h>

// The framework's X headers: the host's own display connection.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace
{
    /** X errors on the plug-in's own connections (the host's are the host's business). */
    std::atomic<int> pluginXErrors{0};
    std::atomic<::Display*> hostDisplay{nullptr};

    int countXError(::Display* display, XErrorEvent*)
    {
        if (display != hostDisplay.load())
            ++pluginXErrors;
        return 0;
    }

    /** The top-level windows on the display. */
    int topLevelWindows()
    {
        Display* display = XOpenDisplay(nullptr);
        if (display == nullptr)
            return -1;
        ::Window root = 0, parent = 0;
        ::Window* children = nullptr;
        unsigned int count = 0;
        XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count);
        if (children != nullptr)
            XFree(children);
        XCloseDisplay(display);
        return (int) count;
    }

    /** Runs `call` on the message thread's behalf and says whether it came back within `limit`;
        when it does not, every modal component is closed so a nested loop ends. */
    template <typename Call> bool returnsWithin(std::chrono::milliseconds limit, Call&& call)
    {
        std::atomic<bool> returned{false};
        std::atomic<bool> stuck{false};
        std::thread watchdog(
            [&]
            {
                const auto end = std::chrono::steady_clock::now() + limit;
                while (!returned && std::chrono::steady_clock::now() < end)
                    std::this_thread::sleep_for(std::chrono::milliseconds(5));
                if (!returned)
                {
                    stuck = true;
                    juce::MessageManager::callAsync(
                        [] { juce::ModalComponentManager::getInstance()->cancelAllModalComponents(); });
                }
            });
        call();
        returned = true;
        watchdog.join();
        return !stuck;
    }
}

TEST(HostedWindowOpening, theHostsCallsReturnAndThePluginOpensNoWindowOfItsOwn)
{
    if (juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() == nullptr)
        GTEST_SKIP() << "no display";
    const juce::File vst3(LARKMOOR_HOSTED_VST3);
    ASSERT_TRUE(vst3.exists()) << vst3.getFullPathName();

    juce::VST3PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> found;
    format.findAllTypesForFile(found, vst3.getFullPathName());
    ASSERT_EQ(found.size(), 1);
    juce::String error;
    auto instance = format.createInstanceFromDescription(*found[0], 44100.0, 512, error);
    ASSERT_NE(instance, nullptr) << error;

    juce::Component hostWindow;
    hostWindow.setBounds(40, 30, 400, 300);
    hostWindow.addToDesktop(0);
    hostWindow.setVisible(true);
    juce::MessageManager::getInstance()->runDispatchLoopUntil(200);
    const int windowsBefore = topLevelWindows();
    hostDisplay = juce::XWindowSystem::getInstance()->getDisplay();
    XSetErrorHandler(countXError);

    std::unique_ptr<juce::AudioProcessorEditor> editor;
    EXPECT_TRUE(returnsWithin(std::chrono::seconds(60),
                              [&]
                              {
                                  editor.reset(instance->createEditorIfNeeded());
                                  if (editor != nullptr)
                                  {
                                      hostWindow.setSize(editor->getWidth(), editor->getHeight());
                                      hostWindow.addAndMakeVisible(*editor);
                                  }
                              }));
    ASSERT_NE(editor, nullptr);

    // The host's idle calls while the plug-in window opens (factory content, first-start dialog).
    for (int i = 0; i < 150; ++i)
        ASSERT_TRUE(returnsWithin(std::chrono::seconds(60),
                                  [] { juce::MessageManager::getInstance()->runDispatchLoopUntil(20); }))
            << "idle call " << i;

    EXPECT_EQ(topLevelWindows(), windowsBefore) << "the plug-in opened a window of its own";
    EXPECT_EQ(pluginXErrors.load(), 0) << "X errors on the plug-in's connection";

    editor.reset();
    hostWindow.removeFromDesktop();
    instance.reset();
    juce::MessageManager::getInstance()->runDispatchLoopUntil(100);
}
