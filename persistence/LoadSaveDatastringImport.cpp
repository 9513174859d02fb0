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

    juce::String randomName(const juce::String& piece)
    {
        juce::Random random;
        random.setSeedRandomly();
        auto name = juce::String::toHexString((juce::uint32) random.nextInt());
        if (piece.contains("ztp1") || piece.contains("mvp1"))
            name << LoadSave::presetExtension;
        return name;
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
        return PathGuard::liesInside(target, presets) && !LoadSave::isTagDatabaseFile(target) ? target : juce::File();
    }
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
    const std::string_view pieceEndMarker(datastringEndMarker);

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

        const int containerStart = piece.indexOf(datastringStartMarker);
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
        if (!container.contains(datastringEndMarker))
            container << datastringEndMarker;
        container = container.removeCharacters(";");

        if (isValidDatastring(container))
            found.add({target.getFullPathName(), container, {}, FilenameAndDatastring::validityValid});
    }
    return found;
}
