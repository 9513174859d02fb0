// A patch tile's drag handle dragged with a real (virtual-display) mouse onto a window of another
// X client that accepts file drops: the drop target receives the path of the file the press
// wrote. The target speaks the X drag-and-drop protocol itself, without JUCE.

#include "display_ui/PatchListFixture.h"
#include "ui/PatchModelMidiDragDropComponent.h"

#include <gtest/gtest.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

#include <atomic>
#include <mutex>
#include <thread>

using testing_support::PatchListFixture;
using testing_support::pumpMessagesUntil;

namespace
{
    /** A top-level window of its own X connection that accepts a drop of files, on its own
        thread: it answers every position with "copy accepted", asks for the dropped data as
        "text/uri-list" and keeps what it receives. */
    class FileDropTarget
    {
    public:
        // The window spans x 600 to 799 and y 200 to 399, so the pointer's last position in the
        // test, (701, 301), lies inside it and the path from the handle at (160, 230) enters it on
        // the way.
        static constexpr int x = 600;
        static constexpr int y = 200;
        static constexpr int size = 200;

        // The worker is the last member declared, so stop, textLock and received are all
        // constructed before run() starts on the new thread.
        FileDropTarget() : worker([this] { run(); }) {}

        ~FileDropTarget()
        {
            // run() checks stop between polls, at most every 2 ms, so join returns about one loop
            // turn later. If the display could not be opened, run() has already returned and join
            // returns at once.
            stop = true;
            worker.join();
        }

        // ready is set only after the window is mapped and the server has processed it. dropped is
        // set only after the dropped text is stored, so a reader that sees dropped also sees the
        // text. positionsAnswered counts the status replies sent.
        std::atomic<bool> ready{false};
        std::atomic<bool> dropped{false};
        std::atomic<int> positionsAnswered{0};

        // Returns a copy taken under the lock, because the worker thread writes received.
        juce::String receivedText()
        {
            std::lock_guard<std::mutex> lock(textLock);
            return received;
        }

    private:
        void run()
        {
            // An X connection of its own, used only on this thread. Its events never mix with
            // those of JUCE's connection or the fake pointer's.
            Display* display = XOpenDisplay(nullptr);
            if (display == nullptr)
                return;
            const auto atom = [display](const char* name) { return XInternAtom(display, name, False); };
            // With False as the last argument, XInternAtom creates an atom that does not exist
            // yet. The last one is a property name of this test's own, on which the converted
            // selection is delivered.
            const Atom xdndAware = atom("XdndAware"), xdndEnter = atom("XdndEnter"),
                       xdndPosition = atom("XdndPosition"), xdndStatus = atom("XdndStatus"),
                       xdndDrop = atom("XdndDrop"), xdndFinished = atom("XdndFinished"),
                       xdndSelection = atom("XdndSelection"), xdndActionCopy = atom("XdndActionCopy"),
                       uriList = atom("text/uri-list"), property = atom("LARKMOOR_TEST_DROP");

            XSetWindowAttributes attributes{};
            // override_redirect keeps a window manager from moving or decorating the window, so it
            // sits exactly at x, y, where the pointer path expects it.
            attributes.override_redirect = True;
            attributes.event_mask = PropertyChangeMask | StructureNotifyMask;
            const Window window =
                XCreateWindow(display, DefaultRootWindow(display), x, y, size, size, 0, CopyFromParent, InputOutput,
                              CopyFromParent, CWOverrideRedirect | CWEventMask, &attributes);
            // Format-32 property data is passed to Xlib as an array of long, hence a long. Version
            // 5 in XdndAware marks the window as a drop target.
            const long version = 5;
            XChangeProperty(display, window, xdndAware, XA_ATOM, 32, PropModeReplace,
                            reinterpret_cast<const unsigned char*>(&version), 1);
            XMapRaised(display, window);
            // XSync waits until the server has mapped the window; only then is ready set.
            XSync(display, False);
            ready = true;

            // Kept across events: the SelectionNotify that carries the data does not name the drag
            // source, yet XdndFinished must be sent to it.
            Window source = None;
            while (!stop)
            {
                // Polling instead of blocking in XNextEvent lets the loop see stop.
                if (XPending(display) == 0)
                {
                    std::this_thread::sleep_for(std::chrono::milliseconds(2));
                    continue;
                }
                XEvent event;
                XNextEvent(display, &event);
                if (event.type == ClientMessage)
                {
                    const auto& message = event.xclient;
                    if (message.message_type == xdndEnter)
                        source = (Window) message.data.l[0];
                    else if (message.message_type == xdndPosition)
                    {
                        // Each position message carries the source window in l[0]. In the status
                        // reply, flag bit 1 accepts the drop and bit 2 asks for a position message
                        // on every move. The rectangle fields stay zero.
                        source = (Window) message.data.l[0];
                        reply(display, source, xdndStatus, window, 1 | 2, (long) xdndActionCopy);
                        ++positionsAnswered;
                    }
                    else if (message.message_type == xdndDrop)
                        XConvertSelection(display, xdndSelection, uriList, property, window, (Time) message.data.l[2]);
                }
                else if (event.type == SelectionNotify && event.xselection.property != None)
                {
                    Atom type = None;
                    int format = 0;
                    unsigned long items = 0, after = 0;
                    unsigned char* data = nullptr;
                    if (XGetWindowProperty(display, window, property, 0, 65536, True, AnyPropertyType, &type, &format,
                                           &items, &after, &data) == Success &&
                        data != nullptr)
                    {
                        std::lock_guard<std::mutex> lock(textLock);
                        received = juce::String::fromUTF8(reinterpret_cast<const char*>(data), (int) items);
                        XFree(data);
                    }
                    // Sent whether or not the read succeeded, so the source's drag ends either
                    // way.
                    reply(display, source, xdndFinished, window, 1, (long) xdndActionCopy);
                    dropped = true;
                }
                // Xlib buffers requests; the flush sends the replies of this turn right away.
                XFlush(display);
            }
            // Torn down on the worker thread, which owns the connection.
            XDestroyWindow(display, window);
            XCloseDisplay(display);
        }

        // Builds a 32-bit XDND client message. l[0] is the sender window, l[1] the flags and l[4]
        // the action; l[2] and l[3] stay zero from event{}. With propagation off and an empty
        // mask, X delivers it to the client that created `to`.
        static void reply(Display* display, Window to, Atom type, Window from, long flags, long action)
        {
            XEvent event{};
            event.xclient.type = ClientMessage;
            event.xclient.display = display;
            event.xclient.window = to;
            event.xclient.message_type = type;
            event.xclient.format = 32;
            event.xclient.data.l[0] = (long) from;
            event.xclient.data.l[1] = flags;
            event.xclient.data.l[4] = action;
            XSendEvent(display, to, False, NoEventMask, &event);
        }

        std::atomic<bool> stop{false};
        std::mutex textLock;
        juce::String received;
        std::thread worker;
    };

    /** Moves and presses the virtual display's pointer through the X test extension. */
    struct FakePointer
    {
        // A third X connection. It may be null, which the test checks before any use.
        FakePointer() : display(XOpenDisplay(nullptr)) {}
        ~FakePointer()
        {
            if (display != nullptr)
                XCloseDisplay(display);
        }

        void moveTo(int x, int y)
        {
            // Coordinates are root-window positions on the default screen. The dispatch loop
            // afterwards gives JUCE time to handle the resulting motion before the next step.
            XTestFakeMotionEvent(display, DefaultScreen(display), x, y, CurrentTime);
            XFlush(display);
            juce::MessageManager::getInstance()->runDispatchLoopUntil(40);
        }

        void button(bool down)
        {
            // Button 1, the left button.
            XTestFakeButtonEvent(display, 1, down ? True : False, CurrentTime);
            XFlush(display);
            juce::MessageManager::getInstance()->runDispatchLoopUntil(80);
        }

        Display* display;
    };
}

TEST(ExternalFileDrag, aDropTargetOfAnotherProgramReceivesThePathOfTheWrittenFile)
{
    FakePointer pointer;
    ASSERT_NE(pointer.display, nullptr) << "needs an X display";
    int eventBase = 0, errorBase = 0, major = 0, minor = 0;
    // XTest is required to fake the pointer; without it the test fails here.
    ASSERT_TRUE(XTestQueryExtension(pointer.display, &eventBase, &errorBase, &major, &minor));

    PatchListFixture f;
    f.addPlainPatches(1);
    juce::MidiMessageSequence track;
    // One note, 60, from tick 0 to tick 96: one quarter note at 96 ticks per quarter. This gives
    // the handle a MIDI file to write.
    track.addEvent(juce::MidiMessage::noteOn(1, 60, (juce::uint8) 100), 0.0);
    track.addEvent(juce::MidiMessage::noteOff(1, 60), 96.0);
    juce::MidiFile midi;
    midi.setTicksPerQuarterNote(96);
    midi.addTrack(track);
    f.patch(0)->setMidiFile(midi);

    FileDropTarget target;
    // The target window must exist before the pointer reaches its position.
    ASSERT_TRUE(pumpMessagesUntil([&] { return target.ready.load(); }));

    PatchModelMidiDragDropComponent handle(f.patch(0));
    // On the desktop these are screen coordinates, x 100 to 229 and y 200 to 257; the press at
    // (160, 230) falls inside.
    handle.setBounds(100, 200, 130, 58);
    handle.addToDesktop(0);
    handle.setVisible(true);
    ASSERT_TRUE(pumpMessagesUntil([&] { return handle.isShowing() && handle.getPeer() != nullptr; }));
    juce::MessageManager::getInstance()->runDispatchLoopUntil(200);

    pointer.moveTo(160, 230);
    pointer.button(true);
    // The press travels through the display server first: wait for the component to see it.
    ASSERT_TRUE(pumpMessagesUntil([&] { return handle.exportedFilePath.isNotEmpty(); }));
    // Twelve equal steps toward (700, 300). Each step adds 45 px in x; y adds step * 70 / 12 with
    // integer division, so step 1 gives 235 and step 12 gives 300.
    for (int step = 1; step <= 12; ++step)
        pointer.moveTo(160 + step * (700 - 160) / 12, 230 + step * (300 - 230) / 12);
    // One more move inside the target, after the last step, so a position message follows the
    // entry.
    pointer.moveTo(701, 301);
    // EXPECT rather than ASSERT, so the button is still released when no status came.
    EXPECT_TRUE(pumpMessagesUntil([&] { return target.positionsAnswered.load() > 0; }));
    pointer.button(false);

    ASSERT_TRUE(pumpMessagesUntil([&] { return target.dropped.load(); }));
    // Trimming removes the trailing line break of the uri-list, so a single URI gives exactly one
    // line.
    const auto uris = juce::StringArray::fromLines(target.receivedText().trim());
    ASSERT_EQ(uris.size(), 1) << target.receivedText();
    // Strips the scheme and undoes percent escapes, so the URI can be compared with the plain file
    // path.
    EXPECT_EQ(juce::URL::removeEscapeChars(uris[0].fromFirstOccurrenceOf("file://", false, false)),
              handle.exportedFilePath);
    EXPECT_TRUE(juce::File(handle.exportedFilePath).existsAsFile());
    handle.removeFromDesktop();
}
