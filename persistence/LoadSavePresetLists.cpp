/*
 * Lists the preset files found below a folder as names. findPresetFiles gathers every file that
 * matches the preset pattern. getPresetsNew names each file by its file name alone, while
 * getPresetsList names each by its path below the presets folder through getPresetName. Both lists
 * are sorted without ignoring case.
 */
#include "persistence/LoadSave.h"

#include "persistence/RegularFile.h"

namespace
{
    constexpr const char* presetPattern = "*.pge";

    /** Every preset file in `folder` and its subfolders, each once. */
    juce::Array<juce::File> findPresetFiles(const juce::File& folder)
    {
        return RegularFile::findFiles(folder, presetPattern, false);
    }
}

juce::String LoadSave::getPresetName(const juce::File& file, const juce::File* baseFolder)
{
    const auto& base = baseFolder != nullptr ? *baseFolder : presetsDirectory();
    // Every occurrence of the base path and of the extension is removed, and then a leading
    // separator: with base "/p", "/p/Bass/Deep" plus the extension becomes "Bass/Deep".
    auto name = file.getFullPathName().replace(base.getFullPathName(), "").replace(presetExtension, "");
    if (name.startsWithChar('/') || name.startsWithChar('\\'))
        name = name.substring(1);
    return name;
}

juce::StringArray LoadSave::getPresetsNew()
{
    juce::StringArray names;
    for (const auto& file : findPresetFiles(presetsNewDirectory()))
        names.add(file.getFileName().replace(presetExtension, ""));
    names.sort(false);
    return names;
}

juce::StringArray LoadSave::getPresetsList(ModelContext*)
{
    juce::StringArray names;
    for (const auto& file : findPresetFiles(presetsDirectory()))
        names.add(getPresetName(file, nullptr));
    names.sort(false);
    return names;
}
