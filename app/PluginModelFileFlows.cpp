// The page and pattern file and clipboard flows of the plug-in model: dialogs, clipboard slots,
// file names, remembered folders, messages and alerts around the page and pattern XML of LoadSave.

#include "app/PluginModel.h"

#include "app/ApplicationQuit.h"
#include "app/DatastringImportFlow.h"
#include "app/LateAnswer.h"
#include "app/UserDialogs.h"
#include "core/BuildFlavour.h"
#include "persistence/AtomicTextFile.h"
#include "persistence/RegularFile.h"
#include "persistence/TagBrowserDataModel.h"

namespace
{
    constexpr const char* pageExtension = ".pge";

    /** A dialog result as a local file; none when cancelled or not a local file (a location the
        system cannot write to directly counts as cancelled). */
    juce::File localFileOf(const juce::URL& chosen)
    {
        if (chosen.isEmpty() || !chosen.isLocalFile())
            return {};
        return chosen.getLocalFile();
    }

    /** Reads a file chosen for loading with the limit counted while reading; a pipe or a device
        under its name is neither waited on nor read. "" with the reason for the load alert when
        the file is too large or no regular file; "" without one when it is missing, a folder or
        unreadable. */
    juce::String readChosenFile(const juce::File& file, size_t maxBytes, juce::String& reason)
    {
        juce::String text;
        switch (RegularFile::loadText(file, maxBytes, text))
        {
            case RegularFile::Outcome::tooLarge: reason = PluginModel::fileTooLargeMessage; break;
            case RegularFile::Outcome::notRegular: reason = PluginModel::notAFileMessage; break;
            case RegularFile::Outcome::read:
            case RegularFile::Outcome::missing:
            case RegularFile::Outcome::unreadable: break;
        }
        return text;
    }

    std::unique_ptr<juce::XmlElement> parseFile(const juce::File& file, juce::String& reason)
    {
        const auto text = readChosenFile(file, LoadSave::maxXmlDocumentBytes, reason);
        if (text.isEmpty())
            return nullptr;
        juce::String error;
        return LoadSave::parseXmlDocument(text, error);
    }

    /** The notices below show inside `window`, the instance's plug-in window (null: none open). */
    void showLoadAlert(const juce::String& reason, juce::Component* window)
    {
        if (reason.isNotEmpty())
            UserDialogs::get().showNotice(UserDialogs::Icon::none, "Attention",
                                          "Couldn't load file. Reason:\n" + reason, "OK", window);
    }

    /** A file refused before it was read: the reason becomes the loader's last error and shows
        in the load alert. No reason (a file missing or unparsable) shows nothing. */
    void showReadRefusal(LoadSave& loadSave, const juce::String& reason, juce::Component* window)
    {
        if (reason.isEmpty())
            return;
        loadSave.lastErrorMessage = reason;
        showLoadAlert(reason, window);
    }

    void showSaveAlert(const juce::File& file, juce::Component* window)
    {
        UserDialogs::get().showNotice(UserDialogs::Icon::none, "Error",
                                      "Couldn't save file:\n" + file.getFullPathName(), "OK", window);
    }

    FileDialogs::Request dialogRequest(const juce::String& title, const juce::File& start, const juce::String& patterns,
                                       FileDialogs::Mode mode, juce::Component* window, const PluginModel* owner)
    {
        FileDialogs::Request request;
        request.title = title;
        request.startingPoint = start;
        request.filePatterns = patterns;
        request.mode = mode;
        request.window = window;
        request.owner = owner;
        return request;
    }
}

//==================================================================================================
// Pages

void PluginModel::copyPage(PageModel* page, int pageIndex, bool toBackupSlot)
{
    JUCE_ASSERT_MESSAGE_THREAD
    if (page == nullptr)
        return;
    if (pageIndex == -1)
        pageIndex = currentPageNumber.load();

    const auto text = loadSave->getXmlForPageModel(page, pageIndex, true)->toString();
    if (toBackupSlot)
    {
        pageBackupClipboard = text;
        return;
    }
    pageClipboard = text;
    sendActionMessage("pastePageIsPossibleNow");
}

void PluginModel::pasteToPage(PageModel* page, bool fromBackupSlot)
{
    JUCE_ASSERT_MESSAGE_THREAD
    const auto& text = fromBackupSlot ? pageBackupClipboard : pageClipboard;
    if (page == nullptr || text.isEmpty())
        return;

    juce::String error;
    const auto xml = LoadSave::parseXmlDocument(text, error);
    if (xml == nullptr)
        return;
    loadSave->setPageModelFromXml(page, *xml, true, true);
    informHostAboutChanges();
}

void PluginModel::loadPage(PageModel* page, int)
{
    JUCE_ASSERT_MESSAGE_THREAD
    openFileChooser(
        dialogRequest("Choose a file to open...", LoadSave::presetsDirectory(), "*.pge; *.odx", FileDialogs::Mode::open,
                      editor, this),
        LateAnswer(*this, editor).then([this, page](const juce::URL& chosen) { loadChosenPageFile(page, chosen); }));
}

void PluginModel::loadChosenPageFile(PageModel* page, const juce::URL& chosen)
{
    const auto file = localFileOf(chosen);
    const auto path = file.getFullPathName();

    if (path.toLowerCase().endsWith("odx"))
    {
        juce::String reason;
        const auto text = readChosenFile(file, (size_t) maxOdxFileBytes, reason);
        if (reason.isNotEmpty())
            showReadRefusal(*loadSave, reason, editor);
        else if (text.isNotEmpty())
            DatastringImportFlow::handleOdxString(page, text, true);
        return;
    }

    if (path.isNotEmpty())
        loadPageFromFilename(page, path);
}

bool PluginModel::loadPageFromFilename(PageModel* page, const juce::String& fullPath)
{
    JUCE_ASSERT_MESSAGE_THREAD
    if (page == nullptr || !juce::File::isAbsolutePath(fullPath))
        return false;

    juce::String reason;
    const auto xml = parseFile(juce::File(fullPath), reason);
    if (xml == nullptr)
    {
        showReadRefusal(*loadSave, reason, editor);
        return false;
    }

    const bool accepted = loadSave->setPageModelFromXml(page, *xml, false, true);
    informHostAboutChanges();
    if (!accepted)
        showLoadAlert(loadSave->lastErrorMessage, editor);
    return accepted;
}

void PluginModel::savePage(PageModel* page, int pageIndex)
{
    JUCE_ASSERT_MESSAGE_THREAD
    if (page == nullptr)
        return;
    if (pageIndex == -1)
        pageIndex = currentPageNumber.load();

    // Taken now: edits made while the dialog is open are not part of the file.
    const auto text = loadSave->getXmlForPageModel(page, pageIndex, false)->toString();

    openFileChooser(dialogRequest("Save as...", LoadSave::lastPresetsDirectory().getChildFile("preset.pge"), "*.pge",
                                  FileDialogs::Mode::save, editor, this),
                    [this, page, text, answer = LateAnswer(*this, editor)](const juce::URL& chosen)
                    { saveChosenPageFile(page, text, chosen, answer); });
}

void PluginModel::saveChosenPageFile(PageModel* page, const juce::String& text, const juce::URL& chosen,
                                     const LateAnswer& answer)
{
    const auto chosenFile = localFileOf(chosen);
    if (chosenFile == juce::File())
        return;

    // Only the name is made legal; the folder is the one the user chose.
    auto name = chosenFile.getFileName();
    if (!name.toLowerCase().endsWith(pageExtension))
        name << pageExtension;
    const auto file = chosenFile.getParentDirectory().getChildFile(juce::File::createLegalFileName(name));

    if (!AtomicTextFile::write(file, text))
    {
        showSaveAlert(file, editor);
        return;
    }

    const auto& presets = LoadSave::presetsDirectory();
    const auto folder = file.getParentDirectory();
    LoadSave::lastPresetsDirectory() = folder.isAChildOf(presets) ? folder : presets;

    rescanPresetDatabaseAfterSave();

    // The file holds the page as it was at the click, whatever came since; the page takes its name
    // only while it is still that page: a host restore meanwhile put another page in its place.
    const bool samePage = answer.holds();
    if (auto* current = getCurrentPage(); current != nullptr && !current->quiet.load())
    {
        if (samePage)
            informHostAboutChanges();
        current->sendActionMessage("thePresetListHasChanged");
    }

    if (samePage)
        page->setPresetName(LoadSave::getPresetName(file, nullptr));
}

void PluginModel::holdCurrentPageForEditing()
{
    JUCE_ASSERT_MESSAGE_THREAD
    pageChangeAllowed = false;
    loadSave->takeStateSnapshot();
    heldPage = getCurrentPage();
    copyPage(heldPage, -1, true);
}

void PluginModel::releaseHeldPage(bool putBack)
{
    JUCE_ASSERT_MESSAGE_THREAD
    if (auto* page = std::exchange(heldPage, nullptr); page != nullptr && putBack)
    {
        // Put back quietly, and the views told once: loaded loudly, each of the page's patterns
        // would post a message for every field and step it sets.
        const bool wasQuiet = page->quiet.load();
        page->quiet = true;
        pasteToPage(page, true);
        page->quiet = wasQuiet;
        if (!wasQuiet)
            sendActionMessage(repaintEverythingMessage);
    }
    pageBackupClipboard.clear();
    if (loadSave != nullptr)
        loadSave->clearStateSnapshot();
    pageChangeAllowed = true;
}

//==================================================================================================
// Patterns

void PluginModel::copyPattern(PatternModel* pattern)
{
    JUCE_ASSERT_MESSAGE_THREAD
    if (pattern == nullptr)
        return;
    patternClipboard = loadSave->getXmlForPatternModel(pattern, 0)->toString();
    sendActionMessage("pastePatternIsPossibleNow");
}

void PluginModel::pasteToPattern(PatternModel* pattern)
{
    JUCE_ASSERT_MESSAGE_THREAD
    if (pattern == nullptr || patternClipboard.isEmpty())
        return;

    juce::String error;
    if (const auto xml = LoadSave::parseXmlDocument(patternClipboard, error))
        loadSave->setPatternModelFromXml(pattern, *xml, true, true);
}

void PluginModel::savePattern(PatternModel* pattern, juce::Component* openedFrom)
{
    JUCE_ASSERT_MESSAGE_THREAD
    if (pattern == nullptr)
        return;
    const auto text = loadSave->getXmlForPatternModel(pattern, 0)->toString();
    auto* view = openedFrom != nullptr ? openedFrom : editor;
    // The chooser is the model's: its answer never comes once the model has gone.
    const auto write = [this, text](const juce::URL& chosen)
    {
        const auto file = localFileOf(chosen);
        if (file != juce::File() && !AtomicTextFile::write(file, text))
            showSaveAlert(file, editor);
    };
    // The text is the pattern as it was at the click: it is written whatever came in between, as
    // long as the view it was asked in is there to have asked.
    openFileChooser(dialogRequest("Save as...", LoadSave::patternsDirectory().getChildFile("pattern.ptn"), "*.ptn",
                                  FileDialogs::Mode::save, view, this),
                    view != nullptr ? FileDialogs::ResultCallback(LateAnswer::inView(*view, nullptr).then(write))
                                    : FileDialogs::ResultCallback(write));
}

void PluginModel::loadPattern(PatternModel* pattern, juce::Component* openedFrom)
{
    JUCE_ASSERT_MESSAGE_THREAD
    auto* view = openedFrom != nullptr ? openedFrom : editor;
    openFileChooser(dialogRequest("Choose a file to open...", LoadSave::patternsDirectory(), "*.ptn",
                                  FileDialogs::Mode::open, view, this),
                    LateAnswer(*this, view)
                        .then(
                            [this, pattern](const juce::URL& chosen)
                            {
                                juce::String reason;
                                const auto xml = parseFile(localFileOf(chosen), reason);
                                if (pattern == nullptr)
                                    return;
                                if (xml == nullptr)
                                {
                                    showReadRefusal(*loadSave, reason, editor);
                                    return;
                                }
                                if (!loadSave->setPatternModelFromXml(pattern, *xml, true, true))
                                    showLoadAlert(loadSave->lastErrorMessage, editor);
                            }));
}

void PluginModel::openFileChooser(const FileDialogs::Request& request, FileDialogs::ResultCallback onAnswer)
{
    activeFileChooser.reset();
    activeFileChooserView = request.window;
    activeFileChooser = FileDialogs::get().launchAsync(request, std::move(onAnswer));
}

void PluginModel::closeDialogsOpenedIn(juce::Component& view)
{
    JUCE_ASSERT_MESSAGE_THREAD
    auto* openedFrom = activeFileChooserView.getComponent();
    if (activeFileChooser != nullptr && openedFrom != nullptr && (openedFrom == &view || view.isParentOf(openedFrom)))
        activeFileChooser.reset();
}

void PluginModel::rescanPresetDatabaseAfterSave()
{
    // Only the page-engine flavour with the preset browser on its main screen keeps the database
    // current after every save; the others scan when their browser asks for it. The scan runs off
    // the message thread (a library may hold 200,000 presets), and the browser shows the saved
    // preset when it has ended.
    if (BuildFlavour::productVariant() != "0" || tagBrowserDataModel == nullptr)
        return;
    tagBrowserDataModel->setHasBeenScanned();
    tagBrowserDataModel->requestScan();
    if (presetScanJob != nullptr)
        presetScanWanted = true;
    else
        startPresetScanJob();
}

void PluginModel::startPresetScanJob()
{
    JUCE_ASSERT_MESSAGE_THREAD
    if (shuttingDown || ApplicationQuit::hasBegun())
        return;
    auto* database = tagBrowserDataModel.get();
    auto running = UserDialogs::get().startInBackground([database](ProgressTask& progress)
                                                        { database->makeRequestedScans(&progress); },
                                                        [safe = juce::WeakReference<PluginModel>(this)]
                                                        {
                                                            // The job goes once its own callback has returned.
                                                            juce::MessageManager::callAsync(
                                                                [safe]
                                                                {
                                                                    if (safe != nullptr)
                                                                        safe->presetScanJobEnded();
                                                                });
                                                        });
    if (running != nullptr)
        presetScanJob = std::move(running);
}

void PluginModel::presetScanJobEnded()
{
    presetScanJob.reset();
    if (std::exchange(presetScanWanted, false))
        startPresetScanJob();
}
