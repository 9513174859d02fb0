/*
 * Gives the program's folders as File objects kept in one tree, which is built by the first call
 * to any accessor. Each accessor returns a reference into that shared tree. lastPresetsDirectory
 * alone returns a mutable reference, starting as the presets folder, so callers can repoint it.
 * The accessors create nothing on disk; createFolderTree makes each missing folder except
 * lastPresets.
 */
#include "persistence/LoadSave.h"

#include "core/BuildFlavour.h"
#include "core/Tools.h"

namespace
{
    /** The whole tree, built on first use in the order in which its folders depend on each other. */
    struct FolderTree
    {
        juce::File base = Tools::getBaseDirectory(BuildFlavour::productName(), false);
        juce::File patterns = base.getChildFile("patterns");
        juce::File presetsNew = base.getChildFile("presets_new");
        juce::File presets = base.getChildFile("presets");
        juce::File data = base.getChildFile("data");
        // Declared after presets because members are initialised in declaration order; placed
        // earlier, it would copy a folder not yet built.
        juce::File lastPresets = presets;
        juce::File settings = base.getChildFile("settings");
        juce::File baseShared = Tools::getBaseDirectory("Shared", false);
        juce::File lastChordProgressionsShared = baseShared.getChildFile("lastChordProgressions");
    };

    FolderTree& folderTree()
    {
        // A function-local static is constructed once, on first use and without racing threads, so
        // no accessor sees a partly built tree.
        static FolderTree tree;
        return tree;
    }
}

const juce::File& LoadSave::baseDirectory()
{
    return folderTree().base;
}

const juce::File& LoadSave::patternsDirectory()
{
    return folderTree().patterns;
}

const juce::File& LoadSave::presetsNewDirectory()
{
    return folderTree().presetsNew;
}

const juce::File& LoadSave::presetsDirectory()
{
    return folderTree().presets;
}

const juce::File& LoadSave::dataDirectory()
{
    return folderTree().data;
}

const juce::File& LoadSave::settingsDirectory()
{
    return folderTree().settings;
}

const juce::File& LoadSave::baseDirectoryShared()
{
    return folderTree().baseShared;
}

const juce::File& LoadSave::lastChordProgressionsDirectoryShared()
{
    return folderTree().lastChordProgressionsShared;
}

juce::File& LoadSave::lastPresetsDirectory()
{
    return folderTree().lastPresets;
}

void LoadSave::createFolderTree()
{
    const auto& tree = folderTree();
    for (const auto* folder : {&tree.base, &tree.patterns, &tree.presetsNew, &tree.presets, &tree.settings, &tree.data,
                               &tree.baseShared, &tree.lastChordProgressionsShared})
    {
        if (!folder->isDirectory())
            folder->createDirectory();
    }
}
