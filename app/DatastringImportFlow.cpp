#include "app/DatastringImportFlow.h"

#include "app/FileDialogs.h"
#include "app/PluginModel.h"
#include "app/TextClipboard.h"
#include "app/UserDialogs.h"
#include "core/PageModel.h"
#include "persistence/AtomicTextFile.h"
#include "persistence/LoadSave.h"
#include "persistence/PathGuard.h"

#include <set>
#include <vector>

namespace
{
    /** Lists longer than this name only their first entries in the notice. */
    constexpr int maxNamedFailures = 20;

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

    juce::Array<FilenameAndDatastring> kept;
    for (auto record : LoadSave::findDatastringsInText(text))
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
        saveDatastringsAsFiles(kept, page != nullptr ? dynamic_cast<PluginModel*>(page->getModel()) : nullptr);
        return {};
    }

    auto* model = page != nullptr ? dynamic_cast<PluginModel*>(page->getModel()) : nullptr;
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
    // The files are written together once every question is answered: one flush of the disk for
    // all of them instead of one each, which made a large import take minutes.
    std::vector<AtomicTextFile::Entry> toWrite;
    std::set<juce::String> targetsToWrite;

    for (auto record : records)
    {
        if (record.validity == FilenameAndDatastring::validityUnknown)
            record.validity = LoadSave::isValidDatastring(record.datastring) ? FilenameAndDatastring::validityValid
                                                                             : FilenameAndDatastring::validityInvalid;
        if (record.validity != FilenameAndDatastring::validityValid)
        {
            notWritten.add(displayName(record.filename));
            continue;
        }

        // Records may come from callers other than the import: their targets are held to the same
        // rule.
        if (!juce::File::isAbsolutePath(record.filename) ||
            !PathGuard::liesInside(juce::File(record.filename), LoadSave::presetsDirectory()) ||
            LoadSave::isTagDatabaseFile(juce::File(record.filename)))
        {
            notWritten.add(displayName(record.filename));
            continue;
        }
        auto target = juce::File(record.filename);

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
                if (target == juce::File())
                    continue;
                if (LoadSave::isTagDatabaseFile(target))
                {
                    notWritten.add(displayName(target.getFullPathName()));
                    continue;
                }
            }
        }

        auto text = LoadSave::convertDatastringToString(record.datastring);
        if (text.isEmpty())
        {
            notWritten.add(displayName(target.getFullPathName()));
            continue;
        }
        targetsToWrite.insert(target.getFullPathName());
        toWrite.push_back({target, std::move(text)});
    }

    const auto results = AtomicTextFile::writeAll(toWrite);
    for (size_t i = 0; i < toWrite.size(); ++i)
    {
        if (results[i])
            ++written;
        else
            notWritten.add(displayName(toWrite[i].target.getFullPathName()));
    }

    if (!notWritten.isEmpty())
        showNotWrittenNotice(notWritten);

    if (model != nullptr && written > 0)
    {
        if (auto* page = model->getCurrentPage(); page != nullptr && !page->quiet.load())
        {
            model->informHostAboutChanges();
            page->sendActionMessage("thePresetListHasChanged");
        }
        showNotice("Success!", "You can find the new files in the preset list now.");
    }
    return written;
}

void DatastringImportFlow::pasteSystemClipboardIntoPage(PageModel* page)
{
    handleOdxString(page, TextClipboard::get().getText(), true);
}
