#pragma once

#include "persistence/FilenameAndDatastring.h"

#include <juce_core/juce_core.h>

#include <functional>

class PageModel;
class PluginModel;

/** The import of container text (".odx" files, the system clipboard, generator pages) with its
    questions and notices: one container is loaded into a page, several are offered for saving
    as preset files. Finding and checking the containers is LoadSave's work; this class adds the
    dialogs (through UserDialogs and FileDialogs) and the plug-in model's notices.
*/
class DatastringImportFlow
{
public:
    /** Imports `text`: finds its containers (each optionally preceded by "Folder:" and "File:"
        headers naming a place under the presets folder) and keeps the valid ones of an accepted
        type id. One is loaded into `page` (not null) without its page-wide settings and channels;
        several are offered for saving (saveDatastringsAsFiles, which goes on after this returns on
        the message thread). With `showAlerts` a text without such containers gives "No Data", a
        refused page load "Error". Headers that would place a file outside the presets folder drop
        their container. On the message thread a long text
        is searched behind a progress window with Cancel (a modal loop: imports start from a
        user's click); a cancelled search changes nothing and shows nothing more. Always returns
        "". Thread of the caller (questions and notices appear on the message thread). */
    static juce::String handleOdxString(PageModel* page, const juce::String& text, bool showAlerts);

    /** Asks "Saving files" and, on "Yes", writes each record's payload to its file (which must lie
        inside the presets folder and must not be the tag database), asking once how to treat
        existing files ("Ask me for each file": the chooser "Overwrite file" for each). Every
        question is answered before anything is written. On the message thread many files are
        written behind a progress window with Cancel, which keeps the files written so far (each
        one whole) and writes no more. Files that could not be written are named in a notice; when
        anything was written and `model` is given, the model's current page announces
        "thePresetListHasChanged" and, unless the writing was cancelled, "Success!" is shown.
        When the application quits (`ApplicationQuit`) while it asks, it stops there: nothing more
        is asked or written; while it writes, it writes no further batch.
        On the message thread it returns at once and goes on from each answer as it comes, with no
        nested event loop; one save runs at a time (a newer one replaces it), and it stops with the
        editor of `model` (stopSavingFor). From another thread it is handed to the message thread,
        and the caller waits for its end. `onFinished` (when given) receives the number of files
        written once the save has ended, however it ended, on the calling thread. */
    static void saveDatastringsAsFiles(const juce::Array<FilenameAndDatastring>& records, PluginModel* model,
                                       std::function<void(int written)> onFinished = {});

    /** Stops the save that asks in the editor of `model`, which goes: its question or chooser
        closes and nothing is written. Message thread (or a thread that holds it while it destroys
        a plug-in instance). */
    static void stopSavingFor(PluginModel* model);

    /** Imports the system clipboard's text into `page` with alerts on (handleOdxString). Message
        thread. */
    static void pasteSystemClipboardIntoPage(PageModel* page);

private:
    DatastringImportFlow() = delete;
};
