// Moves a top-level window to a place on the screen, as a window manager does when the user drags
// it: the script tests' stand-in for that user on a virtual display without a window manager.
// Returns once the window's owner has handled the move, so that what the owner does next (write
// its settings at a quit, say) knows the new place.
//
//   larkmoor_move_window <window id> <x> <y>

#include <X11/Xlib.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <poll.h>

namespace
{
    /** How long the window's owner may take to answer on a busy machine. */
    constexpr auto answerDeadline = std::chrono::seconds(60);

    void sendTo(Display* display, Window window, Atom type, long first, long second, long third, long fifth)
    {
        XEvent event{};
        event.xclient.type = ClientMessage;
        event.xclient.display = display;
        event.xclient.window = window;
        event.xclient.message_type = type;
        event.xclient.format = 32;
        event.xclient.data.l[0] = first;
        event.xclient.data.l[1] = second;
        event.xclient.data.l[2] = third;
        event.xclient.data.l[4] = fifth;
        XSendEvent(display, window, False, NoEventMask, &event);
        XFlush(display);
    }

    /** Waits until the owner of `window` has handled every event the display queued for it so far.
        The owner hears of the move through such an event; a question sent after it is answered
        only once the owner has read it. The question is a drag and drop from a window of this
        program that offers nothing the owner takes: the owner answers its position with a
        status, and the drag then leaves. Returns whether the answer came. */
    bool awaitOwner(Display* display, Window window, int rootX, int rootY)
    {
        const Window source = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 1, 1, 0, 0, 0);
        const Atom enter = XInternAtom(display, "XdndEnter", False);
        const Atom position = XInternAtom(display, "XdndPosition", False);
        const Atom status = XInternAtom(display, "XdndStatus", False);
        const Atom leave = XInternAtom(display, "XdndLeave", False);
        const Atom copy = XInternAtom(display, "XdndActionCopy", False);
        const Atom nothingTaken = XInternAtom(display, "application/x-larkmoor-nothing", False);
        // The owner reads its connection only when data arrives: what it read off it while it
        // asked the display something waits for the next arrival, which this message (one it
        // ignores) brings.
        const Atom wakeUp = XInternAtom(display, "LARKMOOR_WAKE_UP", False);
        constexpr long protocolVersion = 3;

        sendTo(display, window, enter, (long) source, protocolVersion << 24, (long) nothingTaken, None);
        sendTo(display, window, position, (long) source, 0, ((long) rootX << 16) | (rootY & 0xffff), (long) copy);

        bool answered = false;
        const auto end = std::chrono::steady_clock::now() + answerDeadline;
        while (!answered && std::chrono::steady_clock::now() < end)
        {
            while (!answered && XPending(display) > 0)
            {
                XEvent event;
                XNextEvent(display, &event);
                answered = event.type == ClientMessage && event.xclient.window == source &&
                           event.xclient.message_type == status;
            }
            if (!answered)
            {
                pollfd connection{ConnectionNumber(display), POLLIN, 0};
                if (poll(&connection, 1, 100) == 0)
                    sendTo(display, window, wakeUp, 0, 0, 0, None);
            }
        }
        sendTo(display, window, leave, (long) source, 0, 0, None);
        XDestroyWindow(display, source);
        XSync(display, False);
        return answered;
    }
}

int main(int argc, char** argv)
{
    if (argc != 4)
    {
        std::fprintf(stderr, "usage: %s <window id> <x> <y>\n", argv[0]);
        return 2;
    }
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr)
    {
        std::fprintf(stderr, "no display\n");
        return 1;
    }
    const auto window = (Window) std::strtoul(argv[1], nullptr, 0);
    const int x = std::atoi(argv[2]);
    const int y = std::atoi(argv[3]);
    XMoveWindow(display, window, x, y);
    // Answered only after the display has handled the move and queued its news for the owner.
    XSync(display, False);
    const bool seen = awaitOwner(display, window, x + 1, y + 1);
    XCloseDisplay(display);
    if (!seen)
    {
        std::fprintf(stderr, "the window's owner did not answer within %lld s\n",
                     (long long) std::chrono::duration_cast<std::chrono::seconds>(answerDeadline).count());
        return 1;
    }
    return 0;
}
