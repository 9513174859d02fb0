#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The window of the first-start dialog (see FirstStartDialogContent for what it shows).

    The real implementation puts the content into a modal `juce::AlertWindow` without title,
    message or icon; tests install a synchronous fake, so the plug-in model's window hooks run
    without a display.
*/
class FirstStartDialog
{
public:
    /** What `runModal` returns when the window was closed without a button (Escape). */
    static constexpr int resultDismissed = 0;

    virtual ~FirstStartDialog() = default;

    /** Shows `picture` with "OK" (and "Start with example chords" when `offerExample`) in a modal
        window, centred on `centreOn` when it is given, and waits until it is closed. Returns
        FirstStartDialogContent::resultOk, FirstStartDialogContent::resultStartWithExample or
        `resultDismissed`. Message thread.
    */
    virtual int runModal(const juce::Image& picture, bool offerExample, juce::Component* centreOn) = 0;

    /** The dialog in use: the JUCE window unless a test has installed its own. */
    static FirstStartDialog& get();

    /** Installs `dialog` (not owned) in place of the JUCE window; nullptr restores it. Test
        set-up only.
    */
    static void setForTesting(FirstStartDialog* dialog);
};
