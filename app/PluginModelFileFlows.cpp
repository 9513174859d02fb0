// The page and pattern file and clipboard flows of the plug-in model: dialogs, clipboard slots,
// file names, remembered folders, messages and alerts around the page and pattern XML of LoadSave.

#include "app/PluginModel.h"

#include "app/DatastringImportFlow.h"
#include "app/UserDialogs.h"
#include "core/BuildFlavour.h"
#include "persistence/AtomicTextFile.h"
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

    /** Reads a file chosen for loading; "" when it is missing, a folder, unreadable or larger than
        `maxBytes`. */
    juce::String readSmallTextFile(const juce::File& file, juce::int64 maxBytes)
    {
        if (!file.existsAsFile() || file.getSize() > maxBytes)
            return {};
        return file.loadFileAsString();
    }

    std::unique_ptr<juce::XmlElement> parseFile(const juce::File& file)
    {
        const auto text = readSmallTextFile(file, (juce::int64) LoadSave::maxXmlDocumentBytes);
        if (text.isEmpty())
            return nullptr;
        juce::String error;
        return LoadSave::parseXmlDocument(text, error);
    }

    void showLoadAlert(const juce::String& reason)
    {
        if (reason.isNotEmpty())
            UserDialogs::get().showNotice(UserDialogs::Icon::none, "Attention",
                                          "Couldn't load file. Reason:\n" + reason);
    }

    void showSaveAlert(const juce::File& file)
    {
        UserDialogs::get().showNotice(UserDialogs::Icon::none, "Error",
                                      "Couldn't save file:\n" + file.getFullPathName());
    }

    FileDialogs::Request dialogRequest(const juce::String& title, const juce::File& start, const juce::String& patterns,
                                       FileDialogs::Mode mode)
    {
        FileDialogs::Request request;
        request.title = title;
        request.startingPoint = start;
        request.filePatterns = patterns;
        request.mode = mode;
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
    activeFileChooser.reset();
    activeFileChooser =
        FileDialogs::get().launchAsync(dialogRequest("Choose a file to open...", LoadSave::presetsDirectory(),
                                                     "*.pge; *.odx", FileDialogs::Mode::open),
                                       [this, page](const juce::URL& chosen) { loadChosenPageFile(page, chosen); });
}

void PluginModel::loadChosenPageFile(PageModel* page, const juce::URL& chosen)
{
    const auto file = localFileOf(chosen);
    const auto path = file.getFullPathName();

    if (path.toLowerCase().endsWith("odx"))
    {
        if (!file.existsAsFile())
            return;
        if (file.getSize() > maxOdxFileBytes)
        {
            loadSave->lastErrorMessage = fileTooLargeMessage;
            showLoadAlert(loadSave->lastErrorMessage);
            return;
        }
        const auto text = file.loadFileAsString();
        if (text.isNotEmpty())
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

    const auto xml = parseFile(juce::File(fullPath));
    if (xml == nullptr)
        return false;

    const bool accepted = loadSave->setPageModelFromXml(page, *xml, false, true);
    informHostAboutChanges();
    if (!accepted)
        showLoadAlert(loadSave->lastErrorMessage);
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

    activeFileChooser.reset();
    activeFileChooser = FileDialogs::get().launchAsync(
        dialogRequest("Save as...", LoadSave::lastPresetsDirectory().getChildFile("preset.pge"), "*.pge",
                      FileDialogs::Mode::save),
        [this, page, text](const juce::URL& chosen) { saveChosenPageFile(page, text, chosen); });
}

void PluginModel::saveChosenPageFile(PageModel* page, const juce::String& text, const juce::URL& chosen)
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
        showSaveAlert(file);
        return;
    }

    const auto& presets = LoadSave::presetsDirectory();
    const auto folder = file.getParentDirectory();
    LoadSave::lastPresetsDirectory() = folder.isAChildOf(presets) ? folder : presets;

    rescanPresetDatabaseAfterSave();

    if (auto* current = getCurrentPage(); current != nullptr && !current->quiet.load())
    {
        informHostAboutChanges();
        current->sendActionMessage("thePresetListHasChanged");
    }

    page->setPresetName(LoadSave::getPresetName(file, nullptr));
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

void PluginModel::savePattern(PatternModel* pattern)
{
    JUCE_ASSERT_MESSAGE_THREAD
    if (pattern == nullptr)
        return;
    const auto text = loadSave->getXmlForPatternModel(pattern, 0)->toString();

    activeFileChooser.reset();
    activeFileChooser = FileDialogs::get().launchAsync(
        dialogRequest("Save as...", LoadSave::patternsDirectory().getChildFile("pattern.ptn"), "*.ptn",
                      FileDialogs::Mode::save),
        [text](const juce::URL& chosen)
        {
            const auto file = localFileOf(chosen);
            if (file != juce::File() && !AtomicTextFile::write(file, text))
                showSaveAlert(file);
        });
}

void PluginModel::loadPattern(PatternModel* pattern)
{
    JUCE_ASSERT_MESSAGE_THREAD
    activeFileChooser.reset();
    activeFileChooser = FileDialogs::get().launchAsync(
        dialogRequest("Choose a file to open...", LoadSave::patternsDirectory(), "*.ptn", FileDialogs::Mode::open),
        [this, pattern](const juce::URL& chosen)
        {
            const auto xml = parseFile(localFileOf(chosen));
            if (xml == nullptr || pattern == nullptr)
                return;
            if (!loadSave->setPatternModelFromXml(pattern, *xml, true, true))
                showLoadAlert(loadSave->lastErrorMessage);
        });
}

void PluginModel::rescanPresetDatabaseAfterSave()
{
    // Only the page-engine flavour with the preset browser on its main screen keeps the database
    // current after every save; the others scan when their browser asks for it.
    if (BuildFlavour::productVariant() != "0" || tagBrowserDataModel == nullptr)
        return;
    tagBrowserDataModel->scanBaseDirectoryNonThreaded(nullptr);
    tagBrowserDataModel->setHasBeenScanned();
}
