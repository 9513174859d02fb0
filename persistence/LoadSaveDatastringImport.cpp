#include "persistence/LoadSave.h"

#include "core/BuildFlavour.h"
#include "core/FileDialogs.h"
#include "core/PageModel.h"
#include "core/PluginModel.h"
#include "core/TextClipboard.h"
#include "core/UserDialogs.h"
#include "persistence/AtomicTextFile.h"
#include "persistence/PathGuard.h"
#include "persistence/TagBrowserDataModel.h"

#include <algorithm>
#include <string>
#include <string_view>

namespace
{
    constexpr const char* startMarker = "odxs";
    constexpr const char* endMarker = "odxe";
    constexpr const char* folderHeader = "Folder:";
    constexpr const char* fileHeader = "File:";
    constexpr const char* presetExtension = ".pge";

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

    /** The folder of a "Folder:" header: trimmed, ending in a separator; empty for the presets
        folder itself. */
    juce::String folderFromHeader(const juce::String& text)
    {
        auto folder = text.trim();
        if (folder.isNotEmpty() && !folder.endsWithChar('/') && !folder.endsWithChar('\\'))
            folder << "/";
        return folder;
    }

    /** The name of a "File:" header: only characters a path may hold, no control characters, and
        no white space at either end (line breaks of the text have become ";" by now, so the
        characters are removed before the trimming). */
    juce::String nameFromHeader(const juce::String& text)
    {
        juce::String name;
        for (auto c : juce::File::createLegalPathName(text))
            if (c >= 0x20 && c != 0x7f)
                name += juce::String::charToString(c);
        return name.trim();
    }

    juce::String randomName(const juce::String& piece)
    {
        juce::Random random;
        random.setSeedRandomly();
        auto name = juce::String::toHexString((juce::uint32) random.nextInt());
        if (piece.contains("ztp1") || piece.contains("mvp1"))
            name << presetExtension;
        return name;
    }

    /** True for the tag database's own file, which an import must never replace (letter case
        ignored, for file systems that ignore it). */
    bool isTagDatabaseFile(const juce::File& target)
    {
        return target.getFullPathName().equalsIgnoreCase(
            LoadSave::presetsDirectory().getChildFile(TagBrowserDataModel::databaseFileName).getFullPathName());
    }

    /** The file a piece names, or none when its folder and name would leave the presets folder
        or name the tag database. */
    juce::File targetFor(const juce::String& folder, const juce::String& name)
    {
        const auto relative = folder + name;
        const auto& presets = LoadSave::presetsDirectory();
        if (!PathGuard::isPlainRelativePath(relative))
            return {};
        const auto target = presets.getChildFile(relative);
        return PathGuard::liesInside(target, presets) && !isTagDatabaseFile(target) ? target : juce::File();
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

juce::StringArray LoadSave::getAcceptedTypeIds()
{
    if (BuildFlavour::productName() == "Zantiphon")
        return {"ztp1"};
    if (BuildFlavour::productName() == "Morvantic" || BuildFlavour::productVariant() == "2")
        return {"mvp1", "ztp1"};
    return {"theType"};
}

juce::Array<FilenameAndDatastring> LoadSave::findDatastringsInText(const juce::String& importText)
{
    juce::Array<FilenameAndDatastring> found;
    if (importText.length() > maxImportTextLength)
        return found;

    // One pass over the canonical UTF-8 bytes: the markers and the line feed are ASCII, which
    // never occurs inside the bytes of another character, so byte positions find what a search by
    // characters finds, and each piece is copied out once.
    auto text = textFromOutside(importText).toStdString();
    std::replace(text.begin(), text.end(), '\n', ';');
    const std::string_view all(text);
    const std::string_view pieceEndMarker(endMarker);

    juce::String folder;
    for (size_t start = 0; start < all.size();)
    {
        const auto end = all.find(pieceEndMarker, start);
        const auto pieceEnd = end == std::string_view::npos ? all.size() : end + pieceEndMarker.size();
        const auto piece = juce::String::fromUTF8(all.data() + start, (int) (pieceEnd - start));
        start = pieceEnd;

        if (const int header = piece.indexOfIgnoreCase(folderHeader); header >= 0)
        {
            const int valueStart = header + (int) juce::String(folderHeader).length();
            if (const int lineEnd = piece.indexOfChar(valueStart, ';'); lineEnd >= 0)
                folder = folderFromHeader(piece.substring(valueStart, lineEnd));
        }

        const int containerStart = piece.indexOf(startMarker);
        if (containerStart < 0)
            continue;

        juce::String name;
        if (const int header = piece.indexOfIgnoreCase(fileHeader); header >= 0 && header < containerStart)
            name = nameFromHeader(piece.substring(header + (int) juce::String(fileHeader).length(), containerStart));
        if (name.isEmpty())
            name = randomName(piece);

        const auto target = targetFor(folder, name);
        if (target == juce::File())
            continue;

        auto container = piece.substring(containerStart).removeCharacters(" ");
        if (!container.contains(endMarker))
            container << endMarker;
        container = container.removeCharacters(";");

        if (isValidDatastring(container))
            found.add({target.getFullPathName(), container, {}, FilenameAndDatastring::validityValid});
    }
    return found;
}

juce::String LoadSave::handleOdxString(PageModel* page, const juce::String& text, bool showAlerts)
{
    jassert(page != nullptr);
    const auto accepted = getAcceptedTypeIds();

    juce::Array<FilenameAndDatastring> kept;
    for (auto record : findDatastringsInText(text))
    {
        if (record.validity == FilenameAndDatastring::validityUnknown)
            record.validity = isValidDatastring(record.datastring) ? FilenameAndDatastring::validityValid
                                                                   : FilenameAndDatastring::validityInvalid;
        if (record.validity == FilenameAndDatastring::validityValid && record.typeId.isEmpty())
            record.typeId = getTypeIdFromDatastring(record.datastring);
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
        saveDatastringsAsFiles(kept, page != nullptr ? page->getModel() : nullptr);
        return {};
    }

    if (page == nullptr || page->getModel() == nullptr || page->getModel()->loadSave == nullptr)
        return {};

    const auto payload = convertDatastringToString(kept.getReference(0).datastring);
    juce::String parseError;
    const auto xml = payload.isEmpty() ? nullptr : parseXmlDocument(payload, parseError);
    if (xml == nullptr)
        return {};

    auto& loadSave = *page->getModel()->loadSave;
    if (!loadSave.setPageModelFromXml(page, *xml, false, false) && showAlerts)
        showNotice("Error", "Couldn't load the data. Reason:\n" + loadSave.lastErrorMessage);
    return {};
}

int LoadSave::saveDatastringsAsFiles(const juce::Array<FilenameAndDatastring>& records, PluginModel* model)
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

    for (auto record : records)
    {
        if (record.validity == FilenameAndDatastring::validityUnknown)
            record.validity = isValidDatastring(record.datastring) ? FilenameAndDatastring::validityValid
                                                                   : FilenameAndDatastring::validityInvalid;
        if (record.validity != FilenameAndDatastring::validityValid)
        {
            notWritten.add(displayName(record.filename));
            continue;
        }

        // Records may come from callers other than the import: their targets are held to the same
        // rule.
        if (!juce::File::isAbsolutePath(record.filename) ||
            !PathGuard::liesInside(juce::File(record.filename), presetsDirectory()) ||
            isTagDatabaseFile(juce::File(record.filename)))
        {
            notWritten.add(displayName(record.filename));
            continue;
        }
        auto target = juce::File(record.filename);

        if (target.existsAsFile())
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
                if (isTagDatabaseFile(target))
                {
                    notWritten.add(displayName(target.getFullPathName()));
                    continue;
                }
            }
        }

        const auto text = convertDatastringToString(record.datastring);
        if (text.isEmpty() || !AtomicTextFile::write(target, text))
        {
            notWritten.add(displayName(target.getFullPathName()));
            continue;
        }
        ++written;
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

void LoadSave::pasteSystemClipboardIntoPage(PageModel* page)
{
    handleOdxString(page, TextClipboard::get().getText(), true);
}
