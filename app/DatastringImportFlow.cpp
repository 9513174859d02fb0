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

    /** Notices show inside the plug-in window of `model`'s instance. They may be asked for on a
        generator thread; they are shown on the message thread then, where no window of an
        instance is reached from another thread. */
    void showNotice(const PluginModel* model, const juce::String& title, const juce::String& message)
    {
        auto* manager = juce::MessageManager::getInstanceWithoutCreating();
        if (manager != nullptr && !manager->isThisTheMessageThread())
        {
            juce::MessageManager::callAsync(
                [title, message] { UserDialogs::get().showNotice(UserDialogs::Icon::none, title, message); });
            return;
        }
        UserDialogs::get().showNotice(UserDialogs::Icon::none, title, message, "OK",
                                      model != nullptr ? model->editor : nullptr);
    }

    void showNoDataNotice(const PluginModel* model)
    {
        showNotice(model, "No Data", "Sorry, no compatible data was found.");
    }

    /** The request of the chooser that lets the user pick another file for `target`. */
    FileDialogs::Request replacementRequest(const juce::File& target, juce::Component* associatedComponent,
                                            const PluginModel* owner)
    {
        FileDialogs::Request request;
        request.title = "Overwrite file";
        request.startingPoint = target;
        request.filePatterns = "*" + target.getFileExtension();
        request.mode = FileDialogs::Mode::save;
        request.useNativeDialog = false;
        request.warnAboutOverwriting = true;
        request.associatedComponent = associatedComponent;
        request.owner = owner;
        return request;
    }

    /** The file the user chose in place of `target`, with the target's extension; none when the
        chooser was cancelled or the choice is not a local file. */
    juce::File replacementFrom(const juce::URL& chosen, const juce::File& target)
    {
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

    void showNotWrittenNotice(const PluginModel* model, const juce::StringArray& names)
    {
        auto list = names.joinIntoString("\n", 0, maxNamedFailures);
        if (names.size() > maxNamedFailures)
            list << "\n... and " << (names.size() - maxNamedFailures) << " more";
        showNotice(model, "Error", "These files could not be written:\n" + list);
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
            showNoDataNotice(pluginModelOf(page));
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
        showNotice(model, "Error", "Couldn't load the data. Reason:\n" + loadSave.lastErrorMessage);
    return {};
}

namespace
{
    /** One save of several files, from "Saving files" to its notices. It goes on from each answer
        (a question's, a chooser's) as it comes, on the message thread, and runs no nested event
        loop while the user decides: a host whose thread the click came on goes on meanwhile. Every
        question is answered before anything is written. */
    class Saving : public std::enable_shared_from_this<Saving>
    {
    public:
        Saving(const juce::Array<FilenameAndDatastring>& recordsToSave, PluginModel* pluginModel,
               std::function<void(int)> whenFinished)
            : records(recordsToSave), model(pluginModel),
              associatedComponent(pluginModel != nullptr ? pluginModel->editor : nullptr),
              presets(LoadSave::presetsDirectory()), onFinished(std::move(whenFinished))
        {
        }

        /** Dropped before its end (its window went, or a newer save came): its question or chooser
            closes and nothing is written. */
        ~Saving()
        {
            question.reset();
            chooser.reset();
            if (auto done = std::exchange(onFinished, nullptr))
                done(0);
        }

        PluginModel* savedFor() const { return model; }

        /** Asks "Saving files"; the rest follows from the answers. True when the save has ended
            already (every answer came at once). */
        bool start()
        {
            starting = true;
            ask("Saving files", "Several files were found inside the container. Save all these files to disc?",
                {"Yes", "No"},
                [this](int answer)
                {
                    if (answer == 0)
                        plan();
                    else
                        finish(0);
                });
            starting = false;
            return finished;
        }

    private:
        /** How the save treats targets that already exist. */
        enum class OverwriteMode
        {
            notAsked,
            always,
            never,
            askForEachFile
        };

        struct Planned
        {
            juce::File target;
            /** The record (an index into `records`) whose payload is written. */
            int record;
            /** The target is the one the container named, not one the user chose instead. */
            bool namedByContainer;
        };

        /** Asks a question; `then` receives the user's answer. A quit that closes it stops the save. */
        void ask(const juce::String& title, const juce::String& message, const juce::StringArray& buttons,
                 std::function<void(int)> then)
        {
            auto open = UserDialogs::get().askQuestionAsync(UserDialogs::Icon::none, title, message, buttons,
                                                            associatedComponent,
                                                            [this, then = std::move(then)](int answer)
                                                            {
                                                                question.reset();
                                                                // The application quits: the save stops
                                                                // here, before anything is written.
                                                                if (answer == UserDialogs::closedByQuit)
                                                                    finish(0);
                                                                else
                                                                    then(answer);
                                                            });
            // An answer given before the call returned may have opened the next question already.
            if (open != nullptr)
                question = std::move(open);
        }

        /** Goes through the records from `next` on, asking where a target exists; writes once every
            record has its answer. */
        void plan()
        {
            for (; next < records.size(); ++next)
            {
                if (ApplicationQuit::hasBegun())
                {
                    finish(0);
                    return;
                }
                const auto& record = records.getReference(next);
                // Records may come from callers other than the import: their targets are held to
                // the same rule.
                if (!isValid(record) || !juce::File::isAbsolutePath(record.filename) ||
                    !presets.holds(juce::File(record.filename)) ||
                    LoadSave::isTagDatabaseFile(juce::File(record.filename)))
                {
                    notWritten.add(displayName(record.filename));
                    continue;
                }
                const juce::File target(record.filename);
                if (!target.existsAsFile() && targetsToWrite.count(target.getFullPathName()) == 0)
                {
                    add(target, true);
                    continue;
                }
                switch (mode)
                {
                    case OverwriteMode::notAsked: askHowToOverwrite(); return;
                    case OverwriteMode::always: add(target, true); break;
                    case OverwriteMode::never: break;
                    case OverwriteMode::askForEachFile:
                        // Nothing opens while another chooser is open: the file is kept then.
                        if (chooseReplacementFor(target))
                            return;
                        break;
                }
            }
            write();
        }

        static bool isValid(const FilenameAndDatastring& record)
        {
            return record.validity == FilenameAndDatastring::validityUnknown
                       ? LoadSave::isValidDatastring(record.datastring)
                       : record.validity == FilenameAndDatastring::validityValid;
        }

        void add(const juce::File& target, bool namedByContainer)
        {
            targetsToWrite.insert(target.getFullPathName());
            planned.push_back({target, next, namedByContainer});
        }

        /** Asks once how to treat existing files, at the first one; the record at `next` is taken
            again with the answer. Dismissed, it asks for each file. */
        void askHowToOverwrite()
        {
            ask("Overwriting files", "At least one file was found that already exists. What should we do?",
                {"Always overwrite", "Never overwrite", "Ask me for each file"},
                [this](int answer)
                {
                    mode = answer == 0   ? OverwriteMode::always
                           : answer == 1 ? OverwriteMode::never
                                         : OverwriteMode::askForEachFile;
                    plan();
                });
        }

        /** Opens "Overwrite file" for the record at `next`, whose target exists; false when nothing
            opened. */
        bool chooseReplacementFor(const juce::File& target)
        {
            auto open = FileDialogs::get().launchAsync(replacementRequest(target, associatedComponent, model),
                                                       [this, target](const juce::URL& chosen)
                                                       { replacementChosen(replacementFrom(chosen, target)); });
            if (open == nullptr)
                return false;
            chooser = std::move(open);
            return true;
        }

        /** The chooser's answer for the record at `next`: none (cancelled) keeps the file. */
        void replacementChosen(const juce::File& file)
        {
            if (file != juce::File())
            {
                if (LoadSave::isTagDatabaseFile(file))
                    notWritten.add(displayName(file.getFullPathName()));
                else
                    add(file, false);
            }
            ++next;
            plan();
        }

        /** Writes what the answers planned, in a few batches, each for the price of at most one
            flush of the disk (a flush per file made a large import take minutes): many files
            behind a progress window with Cancel, which keeps what the batches before it wrote
            (each file whole) and writes nothing more. */
        void write()
        {
            if (ApplicationQuit::hasBegun())
            {
                finish(0);
                return;
            }
            int written = 0;
            bool cancelled = false;
            // A batch holds its folders open until it is written: it ends at its count of files or
            // of folders.
            runWithProgressWhen(
                planned.size() >= filesWithProgress, model,
                [&](ProgressTask* progress)
                {
                    const auto presetsFolder = OpenFolder::byPath(LoadSave::presetsDirectory(), OpenFolder::Make::yes);
                    for (size_t first = 0; first < planned.size();)
                    {
                        if (progress != nullptr)
                        {
                            if (progress->shouldExit())
                            {
                                cancelled = true;
                                return;
                            }
                            progress->setProgress((double) first / (double) planned.size());
                        }
                        // By the folder's path and whether it is reached from the presets folder.
                        std::map<std::pair<juce::String, bool>, OpenFolder::Ptr> folders;
                        std::vector<AtomicTextFile::EntryIn> batch;
                        std::vector<juce::File> targets;
                        for (; first < planned.size() && batch.size() < filesPerBatch; ++first)
                        {
                            const auto& file = planned[first];
                            const auto key = std::make_pair(file.target.getParentDirectory().getFullPathName(),
                                                            file.namedByContainer);
                            auto folder = folders.find(key);
                            if (folder == folders.end())
                            {
                                if (folders.size() >= AtomicBinaryFile::maxFoldersPerBatch)
                                    break;
                                folder = folders
                                             .emplace(key, folderToWriteInto(file.target, file.namedByContainer,
                                                                             presetsFolder))
                                             .first;
                            }
                            auto text =
                                LoadSave::convertDatastringToString(records.getReference(file.record).datastring);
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
                showNotWrittenNotice(model, notWritten);

            if (model != nullptr && written > 0)
            {
                if (auto* page = model->getCurrentPage(); page != nullptr && !page->quiet.load())
                {
                    model->informHostAboutChanges();
                    page->sendActionMessage("thePresetListHasChanged");
                }
                if (!cancelled)
                    showNotice(model, "Success!", "You can find the new files in the preset list now.");
            }
            finish(written);
        }

        /** The save has ended: tells whoever waits, and lets go of this save from the message loop
            (this runs inside a call of its own, or of its dialog's). */
        void finish(int written);

        juce::Array<FilenameAndDatastring> records;
        PluginModel* model;
        juce::Component* associatedComponent;
        const PathGuard::ResolvedFolder presets;
        std::function<void(int)> onFinished;
        bool finished = false;
        /** Inside start(): its caller lets go of a save that ended there. */
        bool starting = false;

        int next = 0;
        OverwriteMode mode = OverwriteMode::notAsked;
        std::vector<Planned> planned;
        std::set<juce::String> targetsToWrite;
        juce::StringArray notWritten;

        std::unique_ptr<UserDialogs::OpenQuestion> question;
        std::unique_ptr<FileDialogs::OpenDialog> chooser;
    };

    /** The save that runs, at most one in the process: its questions are modal. Message thread. */
    std::shared_ptr<Saving> runningSave;

    void Saving::finish(int written)
    {
        if (finished)
            return;
        finished = true;
        if (auto done = std::exchange(onFinished, nullptr))
            done(written);
        if (starting)
            return;
        juce::MessageManager::callAsync(
            [ended = weak_from_this()]
            {
                if (auto save = ended.lock(); save != nullptr && save == runningSave)
                    runningSave.reset();
            });
    }
}

void DatastringImportFlow::saveDatastringsAsFiles(const juce::Array<FilenameAndDatastring>& records, PluginModel* model,
                                                  std::function<void(int)> onFinished)
{
    if (!onMessageThread())
    {
        // The save asks on the message thread, which this thread does not hold while it waits.
        juce::WaitableEvent ended;
        int written = 0;
        juce::MessageManager::callAsync(
            [&]
            {
                saveDatastringsAsFiles(records, model,
                                       [&](int count)
                                       {
                                           written = count;
                                           ended.signal();
                                       });
            });
        ended.wait();
        if (onFinished)
            onFinished(written);
        return;
    }

    // A newer save replaces one still asking (it cannot be reached while one asks: its questions
    // and its chooser are modal).
    runningSave.reset();
    auto save = std::make_shared<Saving>(records, model, std::move(onFinished));
    runningSave = save;
    if (save->start())
        runningSave.reset();
}

void DatastringImportFlow::stopSavingFor(PluginModel* model)
{
    if (runningSave != nullptr && runningSave->savedFor() == model)
        runningSave.reset();
}

void DatastringImportFlow::pasteSystemClipboardIntoPage(PageModel* page)
{
    handleOdxString(page, TextClipboard::get().getText(), true);
}
