#include "app/DatastringImportFlow.h"

#include "app/ApplicationQuit.h"
#include "app/FileDialogs.h"
#include "app/PluginModel.h"
#include "app/TextClipboard.h"
#include "app/UserDialogs.h"
#include "core/BuildFlavour.h"
#include "core/PageModel.h"
#include "persistence/AtomicBinaryFile.h"
#include "persistence/AtomicTextFile.h"
#include "persistence/LoadSave.h"
#include "persistence/OpenFolder.h"
#include "persistence/PathGuard.h"

#include <algorithm>
#include <functional>
#include <map>
#include <set>
#include <utility>
#include <vector>

namespace
{
    /** Lists longer than this name only their first entries in the notice. */
    constexpr int maxNamedFailures = 20;

    /** Texts at least this long (in characters) are searched behind a progress window with
        Cancel: about a tenth of a second of searching the worst text. */
    constexpr int textLengthWithProgress = 256 * 1024;

    /** Saves of at least this many files are written behind a progress window with Cancel. */
    constexpr size_t filesWithProgress = 64;

    /** The files of a save are written in batches of this many (the price of a batch that
        replaces files is one flush of the disk); Cancel stops between two batches. */
    constexpr size_t filesPerBatch = 256;

    juce::String progressTitle()
    {
        return BuildFlavour::productName() + ": Importing data...";
    }

    bool onMessageThread()
    {
        auto* manager = juce::MessageManager::getInstanceWithoutCreating();
        return manager != nullptr && manager->isThisTheMessageThread();
    }

    /** Runs `job` behind the progress window with Cancel, centred on the plug-in window, when
        `large` and on the message thread (imports start only from a click there: a paste, a
        chosen file); elsewhere on the calling thread with no progress to report to. */
    void runWithProgressWhen(bool large, PluginModel* model, const std::function<void(ProgressTask*)>& job)
    {
        if (!large || !onMessageThread())
        {
            job(nullptr);
            return;
        }
        UserDialogs::get().runWithProgress(
            progressTitle(), true, [&job](ProgressTask& task) { job(&task); },
            model != nullptr ? model->editor : nullptr);
    }

    PluginModel* pluginModelOf(PageModel* page)
    {
        return page != nullptr ? dynamic_cast<PluginModel*>(page->getModel()) : nullptr;
    }

    /** Notices may be asked for on a generator thread; they are shown on the message thread. */
    void showNotice(const juce::String& title, const juce::String& message)
    {
        auto* manager = juce::MessageManager::getInstanceWithoutCreating();
        if (manager != nullptr && !manager->isThisTheMessageThread())
        {
            juce::MessageManager::callAsync(
                [title, message] { UserDialogs::get().showNotice(UserDialogs::Icon::none, title, message); });
            return;
        }
        UserDialogs::get().showNotice(UserDialogs::Icon::none, title, message);
    }

    void showNoDataNotice()
    {
        showNotice("No Data", "Sorry, no compatible data was found.");
    }

    /** How the saving step treats targets that already exist. */
    enum class OverwriteMode
    {
        notAsked,
        always,
        never,
        askForEachFile
    };

    /** Lets the user pick another file for `target`; none when cancelled or not a local file. */
    juce::File chooseReplacement(const juce::File& target, juce::Component* associatedComponent)
    {
        FileDialogs::Request request;
        request.title = "Overwrite file";
        request.startingPoint = target;
        request.filePatterns = "*" + target.getFileExtension();
        request.mode = FileDialogs::Mode::save;
        request.useNativeDialog = false;
        request.warnAboutOverwriting = true;
        request.associatedComponent = associatedComponent;

        const auto chosen = FileDialogs::get().chooseModal(request);
        if (chosen.isEmpty() || !chosen.isLocalFile())
            return {};
        auto file = chosen.getLocalFile();
        if (file.getFileExtension() != target.getFileExtension())
            file = file.withFileExtension(target.getFileExtension());
        return file;
    }

    /** The folder a file of a save is written into. A file a container names lies below the
        presets folder, reached from its descriptor (`presets`, opened once by its path) one
        folder at a time without following a link: a link on the way, there before or swapped in
        while the save runs, leads nowhere and the file is not written. A file the user chose in
        the chooser is the user's choice: its folder is opened by its path. Folders are made
        where missing. */
    OpenFolder::Ptr folderToWriteInto(const juce::File& target, bool namedByContainer, const OpenFolder::Ptr& presets)
    {
        const auto folder = target.getParentDirectory();
        if (!namedByContainer)
            return OpenFolder::byPath(folder, OpenFolder::Make::yes);
        const auto presetsFolder = LoadSave::presetsDirectory();
        if (presets == nullptr || (folder != presetsFolder && !folder.isAChildOf(presetsFolder)))
            return nullptr;
        return presets->subfolder(folder == presetsFolder ? juce::String() : folder.getRelativePathFrom(presetsFolder),
                                  OpenFolder::Make::yes);
    }

    juce::String displayName(const juce::String& path)
    {
        if (!juce::File::isAbsolutePath(path))
            return path;
        const juce::File file(path);
        return file.isAChildOf(LoadSave::presetsDirectory()) ? file.getRelativePathFrom(LoadSave::presetsDirectory())
                                                             : path;
    }

    void showNotWrittenNotice(const juce::StringArray& names)
    {
        auto list = names.joinIntoString("\n", 0, maxNamedFailures);
        if (names.size() > maxNamedFailures)
            list << "\n... and " << (names.size() - maxNamedFailures) << " more";
        showNotice("Error", "These files could not be written:\n" + list);
    }
}

juce::String DatastringImportFlow::handleOdxString(PageModel* page, const juce::String& text, bool showAlerts)
{
    jassert(page != nullptr);
    const auto accepted = LoadSave::getAcceptedTypeIds();

    juce::Array<FilenameAndDatastring> found;
    bool cancelled = false;
    runWithProgressWhen(text.length() >= textLengthWithProgress, pluginModelOf(page),
                        [&](ProgressTask* progress)
                        {
                            found = LoadSave::findDatastringsInText(text, progress);
                            cancelled = progress != nullptr && progress->shouldExit();
                        });
    // A cancelled search has found nothing and says nothing.
    if (cancelled)
        return {};

    juce::Array<FilenameAndDatastring> kept;
    for (auto record : found)
    {
        if (record.validity == FilenameAndDatastring::validityUnknown)
            record.validity = LoadSave::isValidDatastring(record.datastring) ? FilenameAndDatastring::validityValid
                                                                             : FilenameAndDatastring::validityInvalid;
        if (record.validity == FilenameAndDatastring::validityValid && record.typeId.isEmpty())
            record.typeId = LoadSave::getTypeIdFromDatastring(record.datastring);
        if (record.validity == FilenameAndDatastring::validityValid && accepted.contains(record.typeId))
            kept.add(record);
    }

    if (kept.isEmpty())
    {
        if (showAlerts)
            showNoDataNotice();
        return {};
    }

    if (kept.size() > 1)
    {
        saveDatastringsAsFiles(kept, pluginModelOf(page));
        return {};
    }

    auto* model = pluginModelOf(page);
    if (model == nullptr || model->loadSave == nullptr)
        return {};

    const auto payload = LoadSave::convertDatastringToString(kept.getReference(0).datastring);
    juce::String parseError;
    const auto xml = payload.isEmpty() ? nullptr : LoadSave::parseXmlDocument(payload, parseError);
    if (xml == nullptr)
        return {};

    auto& loadSave = *model->loadSave;
    if (!loadSave.setPageModelFromXml(page, *xml, false, false) && showAlerts)
        showNotice("Error", "Couldn't load the data. Reason:\n" + loadSave.lastErrorMessage);
    return {};
}

int DatastringImportFlow::saveDatastringsAsFiles(const juce::Array<FilenameAndDatastring>& records, PluginModel* model)
{
    auto* associatedComponent = model != nullptr ? model->editor : nullptr;

    const int saveAnswer =
        UserDialogs::get().askQuestion(UserDialogs::Icon::none, "Saving files",
                                       "Several files were found inside the container. Save all these files to disc?",
                                       {"Yes", "No"}, associatedComponent);
    if (saveAnswer != 0)
        return 0;

    auto mode = OverwriteMode::notAsked;
    int written = 0;
    juce::StringArray notWritten;
    // Every question is answered before anything is written; the files are then written in a few
    // batches, each for the price of at most one flush of the disk (a flush per file made a large
    // import take minutes).
    struct Planned
    {
        juce::File target;
        const juce::String* datastring;
        /** The target is the one the container named, not one the user chose instead. */
        bool namedByContainer;
    };
    std::vector<Planned> planned;
    std::set<juce::String> targetsToWrite;
    const PathGuard::ResolvedFolder presets(LoadSave::presetsDirectory());

    for (const auto& record : records)
    {
        const bool valid = record.validity == FilenameAndDatastring::validityUnknown
                               ? LoadSave::isValidDatastring(record.datastring)
                               : record.validity == FilenameAndDatastring::validityValid;
        if (!valid)
        {
            notWritten.add(displayName(record.filename));
            continue;
        }

        // Records may come from callers other than the import: their targets are held to the same
        // rule.
        if (!juce::File::isAbsolutePath(record.filename) || !presets.holds(juce::File(record.filename)) ||
            LoadSave::isTagDatabaseFile(juce::File(record.filename)))
        {
            notWritten.add(displayName(record.filename));
            continue;
        }
        auto target = juce::File(record.filename);
        bool namedByContainer = true;

        if (target.existsAsFile() || targetsToWrite.count(target.getFullPathName()) != 0)
        {
            bool askForThisFile = false;
            switch (mode)
            {
                case OverwriteMode::notAsked:
                {
                    const int answer = UserDialogs::get().askQuestion(
                        UserDialogs::Icon::none, "Overwriting files",
                        "At least one file was found that already exists. What should we do?",
                        {"Always overwrite", "Never overwrite", "Ask me for each file"}, associatedComponent);
                    // The application quits: the import stops here, before anything is written.
                    if (answer == UserDialogs::closedByQuit)
                        return 0;
                    if (answer == 0)
                        mode = OverwriteMode::always;
                    else if (answer == 1)
                        mode = OverwriteMode::never;
                    else
                        askForThisFile = true;
                    break;
                }
                case OverwriteMode::askForEachFile: askForThisFile = true; break;
                case OverwriteMode::always:
                case OverwriteMode::never: break;
            }

            if (mode == OverwriteMode::never)
                continue;
            if (askForThisFile)
            {
                mode = OverwriteMode::askForEachFile;
                target = chooseReplacement(target, associatedComponent);
                if (ApplicationQuit::hasBegun())
                    return 0;
                namedByContainer = false;
                if (target == juce::File())
                    continue;
                if (LoadSave::isTagDatabaseFile(target))
                {
                    notWritten.add(displayName(target.getFullPathName()));
                    continue;
                }
            }
        }
        targetsToWrite.insert(target.getFullPathName());
        planned.push_back({target, &record.datastring, namedByContainer});
    }

    if (ApplicationQuit::hasBegun())
        return 0;

    // Cancel, or the application's quit, keeps what the batches before it wrote (each file whole)
    // and writes nothing more.
    // A batch holds its folders open until it is written: it ends at its count of files or of
    // folders.
    bool cancelled = false;
    runWithProgressWhen(
        planned.size() >= filesWithProgress, model,
        [&](ProgressTask* progress)
        {
            const auto presets = OpenFolder::byPath(LoadSave::presetsDirectory(), OpenFolder::Make::yes);
            for (size_t next = 0; next < planned.size();)
            {
                if (progress != nullptr)
                {
                    if (progress->shouldExit())
                    {
                        cancelled = true;
                        return;
                    }
                    progress->setProgress((double) next / (double) planned.size());
                }
                // By the folder's path and whether it is reached from the presets folder.
                std::map<std::pair<juce::String, bool>, OpenFolder::Ptr> folders;
                std::vector<AtomicTextFile::EntryIn> batch;
                std::vector<juce::File> targets;
                for (; next < planned.size() && batch.size() < filesPerBatch; ++next)
                {
                    const auto& file = planned[next];
                    const auto key =
                        std::make_pair(file.target.getParentDirectory().getFullPathName(), file.namedByContainer);
                    auto folder = folders.find(key);
                    if (folder == folders.end())
                    {
                        if (folders.size() >= AtomicBinaryFile::maxFoldersPerBatch)
                            break;
                        folder =
                            folders.emplace(key, folderToWriteInto(file.target, file.namedByContainer, presets)).first;
                    }
                    auto text = LoadSave::convertDatastringToString(*file.datastring);
                    if (text.isEmpty())
                        notWritten.add(displayName(file.target.getFullPathName()));
                    else
                    {
                        batch.push_back({folder->second, file.target.getFileName(), std::move(text)});
                        targets.push_back(file.target);
                    }
                }
                const auto results = AtomicTextFile::writeAll(batch);
                for (size_t i = 0; i < batch.size(); ++i)
                {
                    if (results[i])
                        ++written;
                    else
                        notWritten.add(displayName(targets[i].getFullPathName()));
                }
            }
        });

    if (!notWritten.isEmpty())
        showNotWrittenNotice(notWritten);

    if (model != nullptr && written > 0)
    {
        if (auto* page = model->getCurrentPage(); page != nullptr && !page->quiet.load())
        {
            model->informHostAboutChanges();
            page->sendActionMessage("thePresetListHasChanged");
        }
        if (!cancelled)
            showNotice("Success!", "You can find the new files in the preset list now.");
    }
    return written;
}

void DatastringImportFlow::pasteSystemClipboardIntoPage(PageModel* page)
{
    handleOdxString(page, TextClipboard::get().getText(), true);
}
