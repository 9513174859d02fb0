#include "host/SoundFontLibrary.h"

#include "core/FolderWalk.h"
#include "core/StringTools.h"
#include "core/Tools.h"
#include "persistence/RegularFile.h"

#include <cmath>
#include <cstring>
#include <unordered_set>

namespace
{
    constexpr const char* soundFontExtensions[] = {".sf2", ".sf3"};

    /** The four file names tried for one sound, in the order they are tried. */
    juce::StringArray candidateFileNames(const juce::String& soundName)
    {
        juce::StringArray names;
        for (auto* extension : soundFontExtensions)
        {
            names.add(soundName + extension);
            names.add(soundName + "_" + extension);
        }
        return names;
    }

    juce::File firstExistingFile(const juce::File& folder, const juce::String& soundName)
    {
        if (folder == juce::File())
            return {};
        for (auto& name : candidateFileNames(soundName))
            if (auto file = folder.getChildFile(name); file.existsAsFile())
                return file;
        return {};
    }
}

SoundFontLibrary::SoundFontLibrary(juce::File userSoundsFolder, juce::File commonSoundsFolder)
    : userFolder(std::move(userSoundsFolder)), commonFolder(std::move(commonSoundsFolder))
{
}

SoundFontLibrary SoundFontLibrary::forProduct(const juce::String& productName)
{
    const auto subPath = productName + "/data/sounds";
    return {Tools::getBaseDirectory(subPath, false), Tools::getBaseDirectory(subPath, true)};
}

juce::StringArray SoundFontLibrary::findSoundFontNames() const
{
    // Each name is looked up in a hash set, not in the list: a scan of the list per file made
    // the listing quadratic in the number of files.
    juce::StringArray names;
    std::unordered_set<juce::String> seen;
    for (auto& folder : {userFolder, commonFolder})
    {
        if (!folder.isDirectory())
            continue;
        FolderWalk::Options options;
        options.wildcard = soundFontPatterns;
        for (auto& file : FolderWalk::find(folder, options))
        {
            auto name = file.getFileNameWithoutExtension();
            if (name.endsWith("_"))
                name = name.dropLastCharacters(1);
            if (seen.insert(name).second)
                names.add(std::move(name));
        }
    }
    names.sort(true);
    return names;
}

juce::File SoundFontLibrary::findSoundFontFile(const juce::String& soundName, juce::String& resolvedName) const
{
    if (isAcceptableSoundName(soundName))
    {
        for (auto& folder : {commonFolder, userFolder})
        {
            if (auto file = firstExistingFile(folder, soundName); file.existsAsFile())
            {
                resolvedName = soundName;
                return file;
            }
        }
    }

    if (auto file = firstExistingFile(userFolder, fallbackSoundName); file.existsAsFile())
    {
        resolvedName = fallbackSoundName;
        return file;
    }
    return {};
}

bool SoundFontLibrary::isAcceptableSoundName(const juce::String& soundName)
{
    if (soundName.containsAnyOf("/\\") || soundName.contains("..") || soundName.startsWithChar('~'))
        return false;
    for (auto p = soundName.getCharPointer(); !p.isEmpty(); ++p)
        if (*p < 0x20 || *p == 0x7f)
            return false;
    return true;
}

juce::File SoundFontLibrary::getGainFile(const juce::File& soundFontFile)
{
    // Only the extension is replaced: folder names that happen to hold ".sf2" stay as they are.
    auto path = soundFontFile.getFullPathName();
    for (auto* extension : soundFontExtensions)
        if (path.endsWith(extension))
            return juce::File(path.dropLastCharacters((int) std::strlen(extension)) + gainFileSuffix);
    return {};
}

double SoundFontLibrary::readGain(const juce::File& soundFontFile)
{
    const auto gainFile = getGainFile(soundFontFile);
    // Read with the limit counted while reading: a pipe or a device under its name is neither
    // waited on nor read.
    juce::String text;
    if (gainFile == juce::File() ||
        RegularFile::loadText(gainFile, (size_t) maxGainFileBytes, text) != RegularFile::Outcome::read)
        return defaultGain;
    return parseGainText(text);
}

double SoundFontLibrary::parseGainText(const juce::String& text)
{
    const auto trimmed = text.removeCharacters("\n").trim();
    if (trimmed.isEmpty())
        return defaultGain;
    const double value = StringTools::readDouble(trimmed);
    if (!std::isfinite(value))
        return defaultGain;
    return juce::jlimit(minimumGain, maximumGain, value);
}
