// The patch library of the generator model: read from the developer's page-file folder or from
// the embedded generator script (GeneratorScriptReader).

#include "app/BinaryResources.h"
#include "app/PluginModel.h"
#include "core/BuildFlavour.h"
#include "generator/GeneratorModel.h"
#include "generator/GeneratorScriptReader.h"
#include "persistence/LoadSave.h"

#include <string>

namespace
{
    /** The folder named by the developer setting, below the maker's folder, or an invalid file when
        the value is empty, names a parent folder ("..") or an absolute one ("~" or "/" are taken
        as a part of the path, never as its start). */
    juce::File pageFileFolderFor(const juce::String& value)
    {
        juce::File folder = LoadSave::baseDirectory().getParentDirectory();
        for (const auto& part : juce::StringArray::fromTokens(value, "/", ""))
        {
            if (part.isEmpty())
                continue;
            if (part == ".." || part.startsWithChar('~'))
                return {};
            folder = folder.getChildFile(part);
        }
        return folder;
    }
}

void GeneratorModel::addLibraryMessage(const juce::String& message)
{
    if (pluginModel == nullptr || !pluginModel->devMode)
        return;
    libraryMessages.add(message);
    juce::Logger::writeToLog("Patch library: " + message);
}

void GeneratorModel::clearLibrary()
{
    activePatchModel = nullptr;
    patchModels.clear(true);
    nameUseCounts.clear();
}

void GeneratorModel::loadFullListOfPatches()
{
    JUCE_ASSERT_MESSAGE_THREAD
    clearLibrary();
    libraryMessages.clear();

    if (pluginModel != nullptr && pluginModel->stringSettings.contains(pageFileFolderVariable))
    {
        const auto value = pluginModel->stringSettings[pageFileFolderVariable].trim();
        if (value.isNotEmpty())
        {
            // Only a developer reads patches from a folder of their own, and only below the
            // maker's folder.
            const auto folder = pluginModel->devMode ? pageFileFolderFor(value) : juce::File();
            if (pluginModel->devMode && folder == juce::File())
                addLibraryMessage("\"" + juce::String(pageFileFolderVariable) + " = " + value +
                                  "\" refused: give a folder below the maker's folder, without \"..\".");
            if (folder != juce::File() && loadPatchesFromPageFileFolder(folder))
                return;
        }
    }

    loadPatchesFromScript(getEmbeddedScript());
}

bool GeneratorModel::loadPatchesFromPageFileFolder(const juce::File& folder)
{
    if (!folder.isDirectory())
        return false;
    const auto files = folder.findChildFiles(juce::File::findFiles, true, "*.pge");
    if (files.isEmpty())
        return false;

    clearLibrary();
    for (const auto& file : files)
    {
        auto* patch = patchModels.add(new PatchModel(pluginModel, this));
        patch->setModelFromScript("FromFile: " + file.getFullPathName());
        patch->setName(LoadSave::getPresetName(file, &folder));
    }
    return true;
}

void GeneratorModel::loadPatchesFromScript(const juce::String& scriptText)
{
    JUCE_ASSERT_MESSAGE_THREAD
    clearLibrary();
    patternCollections.clear();
    tagsForName.clear();

    GeneratorScriptReader::Options options;
    if (pluginModel != nullptr)
    {
        options.generateTags = pluginModel->getIntVariable(generateTagsVariable) == 1;
        options.developerMode = pluginModel->devMode;
    }
    GeneratorScriptReader reader(*this, options);
    reader.read(scriptText);
    for (const auto& message : reader.messages)
        addLibraryMessage(message);
}

juce::String GeneratorModel::getEmbeddedScript()
{
    const auto name = scriptResourcePrefix + BuildFlavour::productName() + scriptResourceSuffix;
    int size = 0;
    const char* data = BinaryData::getNamedResource(name.toRawUTF8(), size);
    if (data == nullptr)
        return {};

    // One character per byte: bytes from 0x80 up are Latin-1 characters, written here as UTF-8.
    std::string utf8;
    utf8.reserve((size_t) size + (size_t) size / 8);
    for (int i = 0; i < size && data[i] != 0; ++i)
    {
        const auto byte = (unsigned char) data[i];
        if (byte < 0x80)
            utf8.push_back((char) byte);
        else
        {
            utf8.push_back((char) (0xC0 | (byte >> 6)));
            utf8.push_back((char) (0x80 | (byte & 0x3F)));
        }
    }
    return juce::String::fromUTF8(utf8.data(), (int) utf8.size());
}
