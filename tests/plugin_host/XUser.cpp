// The script tests' stand-in for a user at the virtual display: clicks and keys sent through the X
// server's test extension (as a real mouse and keyboard deliver them), the text the user copied
// into the clipboard from another program, and a look at a part of a window.
//
//   larkmoor_x_user click <window id> <x> <y>    presses and releases the left button at <x>,<y>
//                                                 of the window
//   larkmoor_x_user key <window id> <key name>    gives the window the keyboard focus (as a window
//                                                 manager does) and presses and releases a key
//                                                 ("Return", "Escape")
//   larkmoor_x_user close <window id>             asks the window to close, as a window manager
//                                                 does when the user clicks its close box
//   larkmoor_x_user close-while-busy <window id> <ms>
//                                                 the same close, <ms> into a moment in which the
//                                                 display serves this program alone (a grab, as a
//                                                 window manager or a screenshot tool makes): what
//                                                 the window's owner asks the display meanwhile
//                                                 waits, and the close reaches it before the answer
//   larkmoor_x_user click-close <window id> <x> <y>
//                                                 clicks at <x>,<y> and asks the window to close
//                                                 at once after it: the owner gets both in one
//                                                 piece, as when the user closes the window in
//                                                 the moment the click's work starts
//   larkmoor_x_user place <window id> <x> <y>     puts a top-level window (another program's, say)
//                                                 at <x>,<y> of the screen, as a window manager does
//   larkmoor_x_user desktop                       makes the names a window manager makes for its
//                                                 protocols (the window's close among them), which
//                                                 the framework looks up only if they exist as it
//                                                 starts, and keeps them until the process is ended
//                                                 (a display forgets them once no program is left)
//   larkmoor_x_user clipboard <file>              owns the clipboard with the file's text (UTF-8)
//                                                 and serves it until another program takes it or
//                                                 the process is ended; prints "owner" once it
//                                                 owns it
//   larkmoor_x_user wake <window id>              sends the window's owner a message it ignores: the
//                                                 framework reads its X connection only when data
//                                                 arrives, and input it read off the connection
//                                                 while it asked the display something waits for
//                                                 the next arrival
//   larkmoor_x_user ping <window id> <seconds>    pings the window as a window manager does to see
//                                                 whether its program still answers
//                                                 (_NET_WM_PING); prints how long the answer took,
//                                                 and fails when none came within <seconds>
//   larkmoor_x_user look <window id> <x> <y> <w> <h>
//                                                 prints how many colours that part of the
//                                                 window shows, and a checksum of its pixels
//
// Each input command returns once the display has handled it.

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <poll.h>
#include <set>
#include <string>
#include <thread>
#include <unistd.h>

namespace
{
    /** How long a window may take to take the keyboard focus on a busy machine. */
    constexpr auto focusDeadline = std::chrono::seconds(60);

    int ignoreErrors(Display*, XErrorEvent*)
    {
        return 0;
    }

    Window windowOf(const char* text)
    {
        return (Window) std::strtoul(text, nullptr, 0);
    }

    /** Presses and releases the left button at `x`, `y` of `window`, without waiting for the
        display. */
    bool sendClick(Display* display, Window window, int x, int y)
    {
        int rootX = 0, rootY = 0;
        Window child = None;
        if (!XTranslateCoordinates(display, window, DefaultRootWindow(display), x, y, &rootX, &rootY, &child))
            return false;
        XTestFakeMotionEvent(display, DefaultScreen(display), rootX, rootY, CurrentTime);
        XTestFakeButtonEvent(display, 1, True, CurrentTime);
        XTestFakeButtonEvent(display, 1, False, CurrentTime);
        return true;
    }

    int click(Display* display, Window window, int x, int y)
    {
        if (!sendClick(display, window, x, y))
            return 1;
        XSync(display, False);
        return 0;
    }

    /** Sends `window` a client message of `type` with `first` and `second` as its data. */
    int sendClientMessage(Display* display, Window window, const char* type, long first = 0, long second = 0)
    {
        XEvent event{};
        event.xclient.type = ClientMessage;
        event.xclient.window = window;
        event.xclient.message_type = XInternAtom(display, type, False);
        event.xclient.format = 32;
        event.xclient.data.l[0] = first;
        event.xclient.data.l[1] = second;
        event.xclient.data.l[2] = (long) window;
        if (XSendEvent(display, window, False, NoEventMask, &event) == 0)
            return 1;
        XSync(display, False);
        return 0;
    }

    int place(Display* display, Window window, int x, int y)
    {
        XMoveWindow(display, window, x, y);
        XSync(display, False);
        return 0;
    }

    int wake(Display* display, Window window)
    {
        return sendClientMessage(display, window, "LARKMOOR_WAKE_UP");
    }

    /** Whether the keyboard focus is `window` or a window inside it. */
    bool hasFocus(Display* display, Window window)
    {
        Window focus = None;
        int revertTo = 0;
        XGetInputFocus(display, &focus, &revertTo);
        // PointerRoot gives the keys to whatever is under the pointer: not a window's own focus.
        while (focus != None && focus != PointerRoot)
        {
            if (focus == window)
                return true;
            Window root = None, parent = None;
            Window* children = nullptr;
            unsigned count = 0;
            if (!XQueryTree(display, focus, &root, &parent, &children, &count))
                return false;
            if (children != nullptr)
                XFree(children);
            if (parent == root)
                return false;
            focus = parent;
        }
        return false;
    }

    /** Presses and releases the key once `window` has the keyboard focus. Without a window
        manager, which gives a window the focus when the user clicks it, the window is given the
        focus here when it has not taken it; it has it once its owner has heard so. */
    int key(Display* display, Window window, const char* name)
    {
        const KeySym symbol = XStringToKeysym(name);
        const KeyCode code = symbol == NoSymbol ? 0 : XKeysymToKeycode(display, symbol);
        if (code == 0)
        {
            std::fprintf(stderr, "no key named %s\n", name);
            return 1;
        }
        if (!hasFocus(display, window))
            XSetInputFocus(display, window, RevertToParent, CurrentTime);
        const auto end = std::chrono::steady_clock::now() + focusDeadline;
        while (!hasFocus(display, window))
        {
            if (std::chrono::steady_clock::now() >= end)
            {
                std::fprintf(stderr, "the window did not take the keyboard focus\n");
                return 1;
            }
            wake(display, window);
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        XTestFakeKeyEvent(display, code, True, CurrentTime);
        XTestFakeKeyEvent(display, code, False, CurrentTime);
        XSync(display, False);
        return 0;
    }

    int close(Display* display, Window window)
    {
        return sendClientMessage(display, window, "WM_PROTOCOLS",
                                 (long) XInternAtom(display, "WM_DELETE_WINDOW", False), CurrentTime);
    }

    /** Asks `window` to close while the display serves this program alone (a grab of the
        server, as a window manager or a screenshot tool makes): for `busyMs` before the close,
        whatever the owner asks the display waits, and the close reaches the owner ahead of the
        answer. */
    int closeWhileBusy(Display* display, Window window, int busyMs)
    {
        XGrabServer(display);
        XSync(display, False);
        std::this_thread::sleep_for(std::chrono::milliseconds(busyMs));
        const int result = close(display, window);
        XUngrabServer(display);
        XSync(display, False);
        return result;
    }

    int pingWindow(Display* display, Window window, double seconds)
    {
        const Window root = DefaultRootWindow(display);
        const Atom protocols = XInternAtom(display, "WM_PROTOCOLS", False);
        const Atom ping = XInternAtom(display, "_NET_WM_PING", False);
        // The answer is sent to the root window for whoever listens there.
        XSelectInput(display, root, SubstructureNotifyMask);
        const auto start = std::chrono::steady_clock::now();
        const auto end = start + std::chrono::duration<double>(seconds);
        if (sendClientMessage(display, window, "WM_PROTOCOLS", (long) ping, CurrentTime) != 0)
            return 1;
        while (std::chrono::steady_clock::now() < end)
        {
            while (XPending(display) > 0)
            {
                XEvent event;
                XNextEvent(display, &event);
                if (event.type == ClientMessage && event.xclient.message_type == protocols &&
                    (Atom) event.xclient.data.l[0] == ping && (Window) event.xclient.data.l[2] == window)
                {
                    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
                    std::printf("answered after %.3f s\n", took.count());
                    return 0;
                }
            }
            pollfd connection{ConnectionNumber(display), POLLIN, 0};
            poll(&connection, 1, 10);
        }
        std::printf("no answer within %.0f s\n", seconds);
        return 1;
    }

    int keepDesktopNames(Display* display)
    {
        for (const char* name : {"WM_PROTOCOLS", "WM_DELETE_WINDOW", "WM_TAKE_FOCUS", "_NET_WM_PING"})
            XInternAtom(display, name, False);
        XSync(display, False);
        std::printf("ready\n");
        std::fflush(stdout);
        for (;;)
            pause();
    }

    int clickAndClose(Display* display, Window window, int x, int y)
    {
        // The atoms are asked for first: the click and the close then leave in one flush.
        XInternAtom(display, "WM_PROTOCOLS", False);
        XInternAtom(display, "WM_DELETE_WINDOW", False);
        if (!sendClick(display, window, x, y))
            return 1;
        return close(display, window);
    }

    int serveClipboard(Display* display, const char* path)
    {
        std::ifstream file(path, std::ios::binary);
        if (!file)
        {
            std::fprintf(stderr, "cannot read %s\n", path);
            return 1;
        }
        const std::string text{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
        // Served in one piece: the framework reads a selection only so.
        const long maxRequestUnits =
            XExtendedMaxRequestSize(display) != 0 ? XExtendedMaxRequestSize(display) : XMaxRequestSize(display);
        if ((long) text.size() > maxRequestUnits * 4 - 64)
        {
            std::fprintf(stderr, "%zu bytes are more than one request carries\n", text.size());
            return 1;
        }
        const Atom clipboard = XInternAtom(display, "CLIPBOARD", False);
        const Atom utf8 = XInternAtom(display, "UTF8_STRING", False);
        const Atom targets = XInternAtom(display, "TARGETS", False);
        const Window window = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 1, 1, 0, 0, 0);
        XSetSelectionOwner(display, clipboard, window, CurrentTime);
        if (XGetSelectionOwner(display, clipboard) != window)
        {
            std::fprintf(stderr, "could not take the clipboard\n");
            return 1;
        }
        std::printf("owner\n");
        std::fflush(stdout);

        for (;;)
        {
            XEvent event;
            XNextEvent(display, &event);
            if (event.type == SelectionClear)
                return 0;
            if (event.type != SelectionRequest)
                continue;
            const auto& request = event.xselectionrequest;
            XSelectionEvent reply{};
            reply.type = SelectionNotify;
            reply.display = display;
            reply.requestor = request.requestor;
            reply.selection = request.selection;
            reply.target = request.target;
            reply.time = request.time;
            reply.property = request.property == None ? request.target : request.property;
            if (request.target == targets)
            {
                const Atom offered[] = {targets, utf8, XA_STRING};
                XChangeProperty(display, request.requestor, reply.property, XA_ATOM, 32, PropModeReplace,
                                reinterpret_cast<const unsigned char*>(offered), 3);
            }
            else if (request.target == utf8 || request.target == XA_STRING)
            {
                XChangeProperty(display, request.requestor, reply.property, request.target, 8, PropModeReplace,
                                reinterpret_cast<const unsigned char*>(text.data()), (int) text.size());
            }
            else
            {
                reply.property = None;
            }
            XSendEvent(display, request.requestor, False, NoEventMask, reinterpret_cast<XEvent*>(&reply));
            XFlush(display);
        }
    }

    int look(Display* display, Window window, int x, int y, int width, int height)
    {
        XImage* image = XGetImage(display, window, x, y, (unsigned) width, (unsigned) height, AllPlanes, ZPixmap);
        if (image == nullptr)
            return 1;
        // FNV-1a over the pixels, and the colours seen.
        std::uint64_t sum = 14695981039346656037ull;
        std::set<unsigned long> colours;
        for (int row = 0; row < height; ++row)
            for (int column = 0; column < width; ++column)
            {
                const unsigned long pixel = XGetPixel(image, column, row) & 0xffffff;
                colours.insert(pixel);
                for (int shift = 0; shift < 24; shift += 8)
                {
                    sum ^= (pixel >> shift) & 0xff;
                    sum *= 1099511628211ull;
                }
            }
        XDestroyImage(image);
        std::printf("%zu %016llx\n", colours.size(), (unsigned long long) sum);
        return 0;
    }
}

int main(int argc, char** argv)
{
    const std::string command = argc > 1 ? argv[1] : "";
    const bool known =
        (command == "click" && argc == 5) || (command == "key" && argc == 4) || (command == "close" && argc == 3) ||
        (command == "wake" && argc == 3) || (command == "close-while-busy" && argc == 4) ||
        ((command == "click-close" || command == "place") && argc == 5) || (command == "desktop" && argc == 2) ||
        (command == "clipboard" && argc == 3) || (command == "ping" && argc == 4) || (command == "look" && argc == 7);
    if (!known)
    {
        std::fprintf(stderr,
                     "usage: %s click <window> <x> <y> | key <window> <name> | close <window> | "
                     "close-while-busy <window> <ms> | click-close <window> <x> <y> | place <window> <x> <y> | "
                     "desktop | wake <window> | clipboard <file> | ping <window> <seconds> | look "
                     "<window> <x> <y> <w> <h>\n",
                     argv[0]);
        return 2;
    }
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr)
    {
        std::fprintf(stderr, "no display\n");
        return 1;
    }
    int eventBase = 0, errorBase = 0, major = 0, minor = 0;
    if (!XTestQueryExtension(display, &eventBase, &errorBase, &major, &minor))
    {
        std::fprintf(stderr, "the display has no test extension\n");
        return 1;
    }
    // A window that went away meanwhile is reported by the result, not by ending the process.
    XSetErrorHandler(ignoreErrors);

    int result = 0;
    if (command == "click")
        result = click(display, windowOf(argv[2]), std::atoi(argv[3]), std::atoi(argv[4]));
    else if (command == "key")
        result = key(display, windowOf(argv[2]), argv[3]);
    else if (command == "close")
        result = close(display, windowOf(argv[2]));
    else if (command == "close-while-busy")
        result = closeWhileBusy(display, windowOf(argv[2]), std::atoi(argv[3]));
    else if (command == "click-close")
        result = clickAndClose(display, windowOf(argv[2]), std::atoi(argv[3]), std::atoi(argv[4]));
    else if (command == "desktop")
        result = keepDesktopNames(display);
    else if (command == "place")
        result = place(display, windowOf(argv[2]), std::atoi(argv[3]), std::atoi(argv[4]));
    else if (command == "wake")
        result = wake(display, windowOf(argv[2]));
    else if (command == "ping")
        result = pingWindow(display, windowOf(argv[2]), std::atof(argv[3]));
    else if (command == "clipboard")
        result = serveClipboard(display, argv[2]);
    else
        result = look(display, windowOf(argv[2]), std::atoi(argv[3]), std::atoi(argv[4]), std::atoi(argv[5]),
                      std::atoi(argv[6]));
    XCloseDisplay(display);
    return result;
}
