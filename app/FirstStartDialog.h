#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

/** The window of the first-start dialog (see FirstStartDialogContent for what it shows).

    The real implementation shows the content inside the plug-in window (InWindowModal): centred
    on it, modal within it, without a window or an event loop of its own, so the host's call that
    opened the plug-in window returns at once. Tests install a synchronous fake, so the plug-in
    model's window hooks run without a display.
*/
class FirstStartDialog
{
public:
    /** What the dialog reports when it was closed without a button (Escape, or the plug-in
        window closed). */
    static constexpr int resultDismissed = 0;

    virtual ~FirstStartDialog() = default;

    /** Shows `picture` with "OK" (and "Start with example chords" when `offerExample`) centred in
        `window` and returns at once. `onClosed` receives FirstStartDialogContent::resultOk,
        FirstStartDialogContent::resultStartWithExample or `resultDismissed` when the dialog
        closes; without a window it is dismissed at once. The returned object owns the open
        dialog (null when nothing stays open); destroying it closes the dialog without calling
        back. Message thread.
    */
    virtual std::unique_ptr<juce::Component> show(const juce::Image& picture, bool offerExample,
                                                  juce::Component* window, std::function<void(int)> onClosed) = 0;

    /** The dialog in use: the JUCE window unless a test has installed its own. */
    static FirstStartDialog& get();

    /** Installs `dialog` (not owned) in place of the JUCE window; nullptr restores it. Test
        set-up only.
    */
    static void setForTesting(FirstStartDialog* dialog);
};
