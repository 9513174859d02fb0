// Moves a top-level window to a place on the screen, as a window manager does when the user drags
// it: the script tests' stand-in for that user on a virtual display without a window manager.
// Returns once the display has moved it.
//
//   larkmoor_move_window <window id> <x> <y>

#include <X11/Xlib.h>

#include <cstdio>
#include <cstdlib>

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
    XMoveWindow(display, window, std::atoi(argv[2]), std::atoi(argv[3]));
    // Answered only after the display has handled the move and told the window's owner.
    XSync(display, False);
    XCloseDisplay(display);
    return 0;
}
