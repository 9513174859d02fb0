#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

/** The file dialogs of the system: the desktop's chooser or the framework's own, opened without
    waiting for them: the caller goes on from the answer, and no nested event loop runs behind the
    click that asked (a host may deliver that click inside a call of its own loop). The real
    implementation opens `juce::FileChooser` windows; tests install a synchronous fake, so every
    flow that asks for a file runs headless.

    One dialog at a time owns a plug-in instance (`Request::owner`): while one is open, a request
    of the same instance opens nothing (`launchAsync` returns none and its callback never runs).
    Another instance in the process opens its own. The desktop's own chooser (zenity, a program of
    its own) leaves the plug-in window live, unlike the framework's chooser, which is modal by
    itself: while it is open, the window the request names (`Request::window`) is covered and
    modal there, so that no click or key reaches the plug-in, in a host as in the Standalone (whose
    frame, menu bar included, is covered), while another instance's window stays live. The
    framework's own chooser takes the input of every window of the process and shows one at a
    time: while it is open, a click in another instance's window, or that instance's request for
    another of the framework's choosers, tells the user why nothing opens. That notice leaves the
    chooser usable, and closes with the chooser and with the window it is shown over.

    Once the application quits (`ApplicationQuit`), no dialog opens and one the quit closes never
    answers: a flow that asks for more than one file finds the quit begun and stops. The quit
    closes the desktop's chooser with the cover over the window.
*/
class PluginModel;

class FileDialogs
{
public:
    enum class Mode
    {
        open,
        save,
        /** Open mode that picks a folder instead of a file. */
        chooseFolder
    };

    /** What a dialog shows: a file to open or save, or a folder (`Mode::chooseFolder`). */
    struct Request
    {
        juce::String title;
        /** The folder, or the file (folder and proposed name), the dialog starts at. */
        juce::File startingPoint;
        /** Wildcards separated by ";" or ",", e.g. "*.pge; *.odx". */
        juce::String filePatterns;
        Mode mode = Mode::open;
        /** The operating system's dialog, or the framework's own. */
        bool useNativeDialog = true;
        /** Save mode: the dialog asks before an existing file is chosen. */
        bool warnAboutOverwriting = false;
        /** The framework's own dialog is shown inside this component when given (in a window of
            its own where the plug-in windows lie in a host's windows); not owned. */
        juce::Component* associatedComponent = nullptr;
        /** A component of the plug-in window the dialog is asked for from (a view in it, or the
            window itself); not owned. While the desktop's chooser is open, the top-level window
            it lies in is covered and takes no input. */
        juce::Component* window = nullptr;
        /** The plug-in instance the dialog is asked for (not owned), whose one open dialog it
            is; requests that name none share one. */
        const PluginModel* owner = nullptr;
    };

    /** The notice of a click that finds the framework's own chooser of another instance open. */
    static inline const juce::String chooserOpenElsewhereTitle = "Attention";
    /** Its text, naming the product. */
    static juce::String chooserOpenElsewhereMessage();

    /** An open asynchronous dialog. Deleting it closes the dialog; its callback then never runs. */
    class OpenDialog
    {
    public:
        virtual ~OpenDialog() = default;
    };

    /** Receives the chosen file or location: an empty URL when the dialog was cancelled. */
    using ResultCallback = std::function<void(const juce::URL& chosen)>;

    virtual ~FileDialogs() = default;

    /** Opens a dialog and returns at once; `callback` runs later on the message thread with the
        result, as long as the returned dialog is alive. While another dialog of the same owner is
        open, or while the application quits, nothing opens, the result is null and `callback`
        never runs; so too, with a notice that tells why, for the framework's own chooser while
        another owner's is open. Message thread. */
    virtual std::unique_ptr<OpenDialog> launchAsync(const Request& request, ResultCallback callback) = 0;

    /** The dialogs in use: the JUCE file choosers unless a test has installed its own. */
    static FileDialogs& get();

    /** Installs `dialogs` (not owned) in place of the JUCE file choosers; nullptr restores them.
        Test set-up only. */
    static void setForTesting(FileDialogs* dialogs);
};
