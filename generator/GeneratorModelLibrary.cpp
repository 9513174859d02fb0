// The patch library of the generator model: read from the developer's page-file folder or from
// the embedded generator script (GeneratorScriptReader).

#include "core/FolderWalk.h"
#include "generator/GeneratorHost.h"
#include "generator/GeneratorModel.h"
#include "generator/GeneratorScriptReader.h"
#include "persistence/LoadSave.h"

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
    if (!host.isDeveloperMode())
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

    {
        const auto value = host.getStringVariable(pageFileFolderVariable).trim();
        if (value.isNotEmpty())
        {
            // Only a developer reads patches from a folder of their own, and only below the
            // maker's folder.
            const bool developerMode = host.isDeveloperMode();
            const auto folder = developerMode ? pageFileFolderFor(value) : juce::File();
            if (developerMode && folder == juce::File())
                addLibraryMessage("\"" + juce::String(pageFileFolderVariable) + " = " + value +
                                  "\" refused: give a folder below the maker's folder, without \"..\".");
            if (folder != juce::File() && loadPatchesFromPageFileFolder(folder))
                return;
        }
    }

    loadPatchesFromScript(host.getEmbeddedGeneratorScript());
}

bool GeneratorModel::loadPatchesFromPageFileFolder(const juce::File& folder)
{
    if (!folder.isDirectory())
        return false;
    FolderWalk::Options options;
    options.wildcard = "*.pge";
    const auto files = FolderWalk::find(folder, options);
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
    options.generateTags = host.getIntVariable(generateTagsVariable) == 1;
    options.developerMode = host.isDeveloperMode();
    GeneratorScriptReader reader(*this, options);
    reader.read(scriptText);
    for (const auto& message : reader.messages)
        addLibraryMessage(message);
}
