// A small LV2 host with a window, as the desktop's LV2 hosts are made: the plug-in's X11 user
// interface sits inside the host's own top-level window and is driven from the host's own event
// loop through its idle interface, so that whatever the plug-in does inside a call of the host's
// (a click handled during an idle call) holds the host's loop for as long as it takes. The loop
// answers the window manager's pings (_NET_WM_PING) and takes SIGTERM, SIGINT and SIGHUP through a
// pipe it watches, as a GTK host does; a quit closes the user interfaces and frees the plug-ins.
// With a count, it hosts that many instances of the plug-in in one process, as a host with the
// plug-in on several tracks does: each user interface in a host window of its own (all at the
// screen's top left; a test places them). A window's close closes its user interface (the plug-in
// instance stays), as a host closes a plug-in's window; the host ends once every window is closed.
//
//   larkmoor_lv2_ui_host <bundle folder> <plug-in URI> [<count>]
//
// Prints "host <window id>" for each instance, in order, once its user interface is in its window,
// and "closed <window id>" once a window's close has closed its user interface; ends with status 0
// after a quit, printing how it came ("ended by SIGTERM", "ended by the window's close").

#include "Lv2Runner.h"
#include "QuitSignals.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <lv2/instance-access/instance-access.h>
#include <lv2/ui/ui.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <fcntl.h>
#include <memory>
#include <poll.h>
#include <string>
#include <unistd.h>
#include <utility>
#include <vector>

namespace
{
    /** How often the host gives the user interface its idle call, as GTK hosts do at a screen's
        pace. */
    constexpr int idleIntervalMs = 30;
    /** The window's size until the user interface asks for its own. */
    constexpr int initialWidth = 640, initialHeight = 480;
    constexpr double sampleRate = 48000.0;
    constexpr int blockSize = 512;

    /** The host keeps running through errors of its own connection, as a GTK host does. */
    int reportError(Display* display, XErrorEvent* error)
    {
        char text[256] = {};
        XGetErrorText(display, error->error_code, text, sizeof(text));
        std::fprintf(stderr, "X error in the host: %s (request %d)\n", text, error->request_code);
        return 0;
    }

    struct HostWindow
    {
        Display* display;
        Window window;
    };

    int resizeHostWindow(LV2UI_Feature_Handle handle, int width, int height)
    {
        auto* host = static_cast<HostWindow*>(handle);
        if (width <= 0 || height <= 0)
            return 1;
        XResizeWindow(host->display, host->window, (unsigned) width, (unsigned) height);
        XFlush(host->display);
        return 0;
    }

    void writeNothing(LV2UI_Controller, uint32_t, uint32_t, uint32_t, const void*) {}

    const LV2UI_Descriptor* findUiDescriptor(void* library, const std::string& uri)
    {
        auto* entry = reinterpret_cast<LV2UI_DescriptorFunction>(dlsym(library, "lv2ui_descriptor"));
        if (entry == nullptr)
            return nullptr;
        for (uint32_t index = 0;; ++index)
        {
            const LV2UI_Descriptor* descriptor = entry(index);
            if (descriptor == nullptr || uri == descriptor->URI)
                return descriptor;
        }
    }

    /** One instance of the plug-in, with its user interface in a host window of its own. */
    struct HostedInstance
    {
        HostedInstance(Display* display, Window root, const char* bundle, const char* uri)
            : host{display, XCreateSimpleWindow(display, root, 0, 0, initialWidth, initialHeight, 0, 0, 0)},
              plugin(bundle, uri, sampleRate, blockSize)
        {
        }

        HostWindow host;
        Lv2Runner plugin;
        LV2UI_Resize resize{&host, resizeHostWindow};
        LV2UI_Handle handle = nullptr;
        /** The window was closed: its user interface is gone. */
        bool closed = false;
    };
}

int main(int argc, char** argv)
{
    const int count = argc == 4 ? std::atoi(argv[3]) : 1;
    if ((argc != 3 && argc != 4) || count < 1)
    {
        std::fprintf(stderr, "usage: %s <bundle folder> <plug-in URI> [<count>]\n", argv[0]);
        return 2;
    }
    // Before any other call of Xlib in the process: the plug-in's framework uses Xlib from threads
    // of its own.
    XInitThreads();
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr)
    {
        std::fprintf(stderr, "no display\n");
        return 1;
    }
    XSetErrorHandler(reportError);

    const int signals = quit_signals::watch();
    if (signals < 0)
        return 1;

    const Window root = DefaultRootWindow(display);
    const Atom protocols = XInternAtom(display, "WM_PROTOCOLS", False);
    const Atom deleteWindow = XInternAtom(display, "WM_DELETE_WINDOW", False);
    const Atom ping = XInternAtom(display, "_NET_WM_PING", False);
    std::vector<std::unique_ptr<HostedInstance>> instances;
    for (int i = 0; i < count; ++i)
    {
        auto& instance = *instances.emplace_back(std::make_unique<HostedInstance>(display, root, argv[1], argv[2]));
        XStoreName(display, instance.host.window, "LV2 host");
        Atom offered[] = {deleteWindow, ping};
        XSetWMProtocols(display, instance.host.window, offered, 2);
        XSelectInput(display, instance.host.window, StructureNotifyMask);
        XMapWindow(display, instance.host.window);
        XFlush(display);
        if (!instance.plugin.error().empty())
        {
            std::fprintf(stderr, "%s\n", instance.plugin.error().c_str());
            return 1;
        }
    }
    const auto ui = instances.front()->plugin.x11Ui();
    void* library = ui ? dlopen(ui->binaryPath.c_str(), RTLD_NOW | RTLD_LOCAL) : nullptr;
    const LV2UI_Descriptor* descriptor = library != nullptr ? findUiDescriptor(library, ui->uri) : nullptr;
    if (descriptor == nullptr)
    {
        std::fprintf(stderr, "the plug-in has no X11 user interface the host can load\n");
        return 1;
    }

    const LV2UI_Idle_Interface* idle = nullptr;
    bool opened = false;
    const char* ending = "the user interface";
    for (bool running = true; running;)
    {
        pollfd watched[] = {{ConnectionNumber(display), POLLIN, 0}, {signals, POLLIN, 0}};
        if (poll(watched, 2, XPending(display) > 0 ? 0 : idleIntervalMs) < 0 && errno != EINTR)
            break;
        unsigned char number = 0;
        if (read(signals, &number, 1) == 1)
        {
            ending = quit_signals::nameOf(number);
            break;
        }
        while (XPending(display) > 0)
        {
            XEvent event;
            XNextEvent(display, &event);
            if (event.type != ClientMessage || event.xclient.message_type != protocols)
                continue;
            if ((Atom) event.xclient.data.l[0] == deleteWindow)
            {
                // Closes that window's user interface, as a host closes a plug-in's window; the
                // host ends with the last one.
                for (auto& instance : instances)
                {
                    if (instance->host.window != event.xclient.window || instance->closed)
                        continue;
                    instance->closed = true;
                    if (instance->handle != nullptr)
                        descriptor->cleanup(std::exchange(instance->handle, nullptr));
                    XUnmapWindow(display, instance->host.window);
                    XFlush(display);
                    std::printf("closed 0x%lx\n", (unsigned long) instance->host.window);
                    std::fflush(stdout);
                }
                if (std::all_of(instances.begin(), instances.end(), [](auto& i) { return i->closed; }))
                {
                    ending = "the window's close";
                    running = false;
                }
            }
            else if ((Atom) event.xclient.data.l[0] == ping)
            {
                event.xclient.window = root;
                XSendEvent(display, root, False, SubstructureNotifyMask | SubstructureRedirectMask, &event);
                XFlush(display);
            }
        }
        if (!running)
            break;
        // The user interfaces open in the loop's first turn, as in a GTK host's idle callback.
        if (!opened)
        {
            opened = true;
            for (auto& instance : instances)
            {
                if (instance->closed)
                    continue;
                LV2_Feature mapFeature{LV2_URID__map, instance->plugin.uridMap()};
                LV2_Feature instanceFeature{LV2_INSTANCE_ACCESS_URI, instance->plugin.instanceHandle()};
                LV2_Feature parentFeature{LV2_UI__parent, reinterpret_cast<void*>((uintptr_t) instance->host.window)};
                LV2_Feature resizeFeature{LV2_UI__resize, &instance->resize};
                const LV2_Feature* features[] = {&mapFeature, &instanceFeature, &parentFeature, &resizeFeature,
                                                 nullptr};
                LV2UI_Widget widget = nullptr;
                instance->handle = descriptor->instantiate(descriptor, argv[2], ui->bundlePath.c_str(), writeNothing,
                                                           nullptr, &widget, features);
                if (instance->handle == nullptr)
                {
                    std::fprintf(stderr, "the user interface did not open\n");
                    return 1;
                }
                std::printf("host 0x%lx\n", (unsigned long) instance->host.window);
                std::fflush(stdout);
            }
            if (descriptor->extension_data != nullptr)
                idle = static_cast<const LV2UI_Idle_Interface*>(descriptor->extension_data(LV2_UI__idleInterface));
        }
        else if (idle != nullptr)
        {
            for (auto& instance : instances)
                if (instance->handle != nullptr && idle->idle(instance->handle) != 0)
                    running = false;
        }
    }

    for (auto& instance : instances)
        if (instance->handle != nullptr)
            descriptor->cleanup(instance->handle);
    std::printf("ended by %s\n", ending);
    std::fflush(stdout);
    for (auto& instance : instances)
        XDestroyWindow(display, instance->host.window);
    instances.clear();
    XCloseDisplay(display);
    return 0;
}
