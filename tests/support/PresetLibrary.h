#pragma once

#include "app/PluginModel.h"
#include "persistence/LoadSave.h"
#include "persistence/TagBrowserDataModel.h"

#include <atomic>
#include <string>

#include <fcntl.h>
#include <unistd.h>

namespace testing_support
{
    /** The keys of `database`'s files, sorted. */
    inline juce::StringArray sortedKeys(const TagBrowserDataModel::Database& database)
    {
        juce::StringArray keys;
        for (juce::HashMap<juce::String, FileInfo>::Iterator it(database.files); it.next();)
            keys.add(it.getKey());
        keys.sort(false);
        return keys;
    }

    /** The tags the product gives a preset saved from `model`'s first page as it stands (the
        flavour's start page when nothing was changed), without the package's tag: the preset
        is written into a folder of its own below the temporary folder, tagged, and deleted. */
    inline juce::StringArray tagsOfFirstPage(PluginModel& model)
    {
        const auto folder =
            juce::File::getSpecialLocation(juce::File::tempDirectory).getNonexistentChildFile("page", "");
        const auto preset = folder.getChildFile("preset.pge");
        juce::StringArray tags;
        if (folder.createDirectory() &&
            preset.replaceWithText(model.loadSave->getXmlForPageModel(model.getPage(0), 0, false)->toString()))
            tags = model.loadSave->generateTags(preset, {});
        folder.deleteRecursively();
        return tags;
    }

    /** Tags every preset with the same `tags` and its package's tag (the name of the folder
        that holds it), as the product tags a preset in a package, and counts its calls. */
    class PresetLibraryTags : public TagGenerator
    {
    public:
        explicit PresetLibraryTags(const juce::StringArray& tagsOfEachPreset = {}) : tags(tagsOfEachPreset) {}

        juce::StringArray generateTags(const juce::File& file, const juce::String&) override
        {
            ++calls;
            auto all = tags;
            all.add(getPackageTagStringForFileOrDirectory(file));
            return all;
        }
        juce::String getPackageTagStringForFileOrDirectory(const juce::File& file) override
        {
            return "Package:" + file.getParentDirectory().getFileName();
        }

        const juce::StringArray tags;
        std::atomic<int> calls{0};
    };

    /** A preset library of many presets and its tag database, made in a moment: `count` presets
        "Preset <i>.pge" in packages of 100 ("Package <n>") below `folder`, and "fileData.xml"
        written by the database's own scan and writer as though each preset had been tagged with
        `tags` and its package's tag, as the product tags a preset in a package. The presets are
        empty files (no disk blocks, one inode each): a preset read again and so tagged anew gets
        no tags at all, which tells a preset taken from the database from one tagged again. The
        presets, their packages and the database file go with the object. */
    class PresetLibrary
    {
    public:
        static constexpr int presetsPerPackage = 100;

        PresetLibrary(const juce::File& folder, int count, const juce::StringArray& tags)
            : libraryFolder(folder), presets(count)
        {
            if (!makePresets(folder, count))
                return;
            PresetLibraryTags generator(tags);
            TagBrowserDataModel(&generator, folder).scanBaseDirectoryNonThreaded(nullptr);
            made = generator.calls == count;
        }

        ~PresetLibrary()
        {
            // Removed name by name: the framework's recursive removal looks at every file first.
            for (int i = 0; i < presets; ++i)
            {
                ::unlink(presetPath(libraryFolder, i).c_str());
                if (i % presetsPerPackage == presetsPerPackage - 1 || i == presets - 1)
                    ::rmdir(libraryFolder.getChildFile(packageName(i)).getFullPathName().toRawUTF8());
            }
            libraryFolder.getChildFile(TagBrowserDataModel::databaseFileName).deleteFile();
        }

        /** Every preset was made and tagged, and the database scanned them all. */
        bool wasMade() const { return made; }

        const juce::File& getFolder() const { return libraryFolder; }

        static juce::String packageName(int preset) { return "Package " + juce::String(preset / presetsPerPackage); }

        /** The library's presets without their database, kept: `count` empty files "Preset
            <i>.pge" in packages of 100 ("Package <n>") below `folder`, none of them there before.
            False when one could not be made. */
        static bool makePresets(const juce::File& folder, int count)
        {
            for (int i = 0; i < count; ++i)
            {
                if (i % presetsPerPackage == 0 && !folder.getChildFile(packageName(i)).createDirectory())
                    return false;
                const int descriptor =
                    ::open(presetPath(folder, i).c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
                if (descriptor < 0)
                    return false;
                ::close(descriptor);
            }
            return true;
        }

    private:
        static std::string presetPath(const juce::File& folder, int preset)
        {
            return folder.getChildFile(packageName(preset))
                .getChildFile("Preset " + juce::String(preset) + ".pge")
                .getFullPathName()
                .toStdString();
        }

        const juce::File libraryFolder;
        const int presets;
        bool made = false;
        JUCE_DECLARE_NON_COPYABLE(PresetLibrary)
    };
}
