#include "persistence/LoadSave.h"

#include "core/BuildFlavour.h"
#include "persistence/PathGuard.h"
#include "persistence/TagBrowserDataModel.h"

#include <algorithm>
#include <string>
#include <string_view>

namespace
{
    constexpr const char* folderHeader = "Folder:";
    constexpr const char* fileHeader = "File:";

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

    juce::String randomName(juce::Random& random, const juce::String& piece)
    {
        auto name = juce::String::toHexString((juce::uint32) random.nextInt());
        if (piece.contains("ztp1") || piece.contains("mvp1"))
            name << LoadSave::presetExtension;
        return name;
    }

    /** Where the pieces of one import may go: the presets folder, resolved once. */
    class PresetsTargets
    {
    public:
        PresetsTargets()
            : presets(LoadSave::presetsDirectory()), guard(presets),
              database(presets.getChildFile(TagBrowserDataModel::databaseFileName).getFullPathName())
        {
        }

        /** The file a piece names, or none when its folder and name would leave the presets
            folder or name the tag database. */
        juce::File targetFor(const juce::String& folder, const juce::String& name) const
        {
            const auto relative = folder + name;
            if (!PathGuard::isPlainRelativePath(relative))
                return {};
            const auto target = presets.getChildFile(relative);
            // Letter case ignored as LoadSave::isTagDatabaseFile ignores it.
            return guard.holds(target) && !target.getFullPathName().equalsIgnoreCase(database) ? target : juce::File();
        }

    private:
        const juce::File& presets;
        PathGuard::ResolvedFolder guard;
        juce::String database;
    };

    /** How often, in bytes of the text, the search reports its progress and looks whether it
        should stop. */
    constexpr size_t progressStep = 64 * 1024;
}

bool LoadSave::isTagDatabaseFile(const juce::File& file)
{
    return file.getFullPathName().equalsIgnoreCase(
        presetsDirectory().getChildFile(TagBrowserDataModel::databaseFileName).getFullPathName());
}

juce::StringArray LoadSave::getAcceptedTypeIds()
{
    if (BuildFlavour::productName() == "Zantiphon")
        return {"ztp1"};
    if (BuildFlavour::productName() == "Morvantic" || BuildFlavour::productVariant() == "2")
        return {"mvp1", "ztp1"};
    return {"theType"};
}

juce::Array<FilenameAndDatastring> LoadSave::findDatastringsInText(const juce::String& importText,
                                                                   ProgressTask* progress)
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
    const std::string_view pieceEndMarker(datastringEndMarker);

    const PresetsTargets targets;
    juce::Random random;
    random.setSeedRandomly();
    juce::String folder;
    size_t nextReport = 0;
    for (size_t start = 0; start < all.size();)
    {
        if (progress != nullptr && start >= nextReport)
        {
            if (progress->shouldExit())
                return {};
            progress->setProgress((double) start / (double) all.size());
            nextReport = start + progressStep;
        }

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

        const int containerStart = piece.indexOf(datastringStartMarker);
        if (containerStart < 0)
            continue;

        // The container first: most pieces that are no container are dropped before their name
        // and target are worked out.
        auto container = piece.substring(containerStart).removeCharacters(" ");
        if (!container.contains(datastringEndMarker))
            container << datastringEndMarker;
        container = container.removeCharacters(";");
        if (!isValidDatastring(container))
            continue;

        juce::String name;
        if (const int header = piece.indexOfIgnoreCase(fileHeader); header >= 0 && header < containerStart)
            name = nameFromHeader(piece.substring(header + (int) juce::String(fileHeader).length(), containerStart));
        if (name.isEmpty())
            name = randomName(random, piece);

        const auto target = targets.targetFor(folder, name);
        if (target != juce::File())
            found.add({target.getFullPathName(), container, {}, FilenameAndDatastring::validityValid});
    }
    if (progress != nullptr)
        progress->setProgress(1.0);
    return found;
}
