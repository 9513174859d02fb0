// Writes what the Standalone's tests give the application of variant "0" to work on:
//
//   larkmoor_import_text <folder> <count> <mark> <output file>
//     the text a user pastes to import many pages at once: <count> page containers of a type the
//     flavour accepts, each after a "File:" line naming it, all below one "Folder:" of the presets
//     folder. Every page records <mark>, so that a test can tell which import wrote a file. The
//     pages are "page-0001.pge" and on; the text is what the page header's copy puts on the
//     clipboard, one container after another.
//
//   larkmoor_import_text presets <folder> <count>
//     a library copied into the presets folder: <count> presets of the flavour's start page as the
//     page writer writes it, "Preset <i>.pge" in packages of 100 ("Package <n>") below <folder>.
//
//   larkmoor_import_text library <presets folder> <count>
//     a large library that the tag database holds already, made in seconds: <count> presets
//     "Preset <i>.pge" in packages of 100 ("Package <n>") below "Library" in the presets folder,
//     and the folder's "fileData.xml" brought up to date by the database's own scan and writer,
//     each of the library's presets tagged with eleven tags, as many as a preset of the flavour's
//     start page in a package has: ten of a category of their own ("Style:Tag 0" to "Style:Tag
//     9") and its package's (the presets are empty files, one inode each and no disk blocks; the
//     entries the file held stay).
//
//   larkmoor_import_text fullest-page <settings file>
//     the Standalone's settings file, its other values kept, with a plug-in state whose first page
//     (the one a start shows) is the fullest page a user can make: a save of the page and the
//     state a quit writes are then as large as they get.

#include "app/PluginModel.h"
#include "host/PentaroAudioProcessor.h"
#include "persistence/LoadSave.h"
#include "persistence/StandaloneSettings.h"
#include "persistence/TagBrowserDataModel.h"
#include "tests/support/FullestPage.h"
#include "tests/support/PresetLibrary.h"

#include <fstream>
#include <iostream>

namespace
{
    int writeImportText(const juce::String& folder, int count, const juce::String& mark, const juce::File& output)
    {
        const auto typeId = LoadSave::getAcceptedTypeIds()[0];
        juce::String text;
        text << "Folder: " << folder << "\n";
        for (int i = 1; i <= count; ++i)
        {
            const auto name = "page-" + juce::String(i).paddedLeft('0', 4);
            const auto page =
                "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<page name=\"" + name + "\" mark=\"" + mark + "\"/>\n";
            text << "File: " << name << ".pge\n" << LoadSave::convertStringToDatastring(page, typeId) << "\n";
        }
        if (!output.replaceWithText(text, false, false, "\n"))
        {
            std::cerr << "cannot write " << output.getFullPathName() << "\n";
            return 1;
        }
        return 0;
    }

    int writePresets(const juce::File& folder, int count)
    {
        std::string page;
        {
            const juce::ScopedJuceInitialiser_GUI framework;
            PluginModel model;
            page = model.loadSave->getXmlForPageModel(model.getPage(0), 0, false)->toString().toStdString();
        }
        constexpr int presetsPerPackage = 100;
        for (int i = 0; i < count; ++i)
        {
            const auto package = folder.getChildFile("Package " + juce::String(i / presetsPerPackage));
            const auto preset = package.getChildFile("Preset " + juce::String(i) + ".pge");
            if ((i % presetsPerPackage == 0 && !package.createDirectory()) ||
                !(std::ofstream(preset.getFullPathName().toStdString(), std::ios::binary) << page))
            {
                std::cerr << "cannot write " << preset.getFullPathName() << "\n";
                return 1;
            }
        }
        return 0;
    }

    int writeLibrary(const juce::File& presetsFolder, int count)
    {
        constexpr int tagsOfEachPreset = 10;
        const juce::ScopedJuceInitialiser_GUI framework;
        const auto library = presetsFolder.getChildFile("Library");
        if (!testing_support::PresetLibrary::makePresets(library, count))
        {
            std::cerr << "cannot write the presets below " << library.getFullPathName() << "\n";
            return 1;
        }
        juce::StringArray styleTags;
        for (int tag = 0; tag < tagsOfEachPreset; ++tag)
            styleTags.add("Style:Tag " + juce::String(tag));
        testing_support::PresetLibraryTags generator(styleTags);
        TagBrowserDataModel database(&generator, presetsFolder);
        database.scanBaseDirectoryNonThreaded(nullptr);
        const auto file = presetsFolder.getChildFile(TagBrowserDataModel::databaseFileName);
        if (generator.calls < count || !file.existsAsFile())
        {
            std::cerr << "the tag database of " << presetsFolder.getFullPathName() << " was not written\n";
            return 1;
        }
        return 0;
    }

    int writeFullestPageSettings(const juce::File& file)
    {
        const juce::ScopedJuceInitialiser_GUI framework;
        juce::MemoryBlock state;
        {
            PentaroAudioProcessor processor;
            testing_support::fillFullestPage(*processor.pluginModel.getPage(0));
            processor.getStateInformation(state);
        }
        StandaloneSettings settings(file, StandaloneSettings::maxBytesFor(PentaroAudioProcessor::maxStateTextBytes()));
        // The framework's own form of the state in the settings.
        settings.setValue("filterState", state.toBase64Encoding());
        if (state.isEmpty() || settings.getUnread().has_value() || !settings.save())
        {
            std::cerr << "cannot write the fullest page's state into " << file.getFullPathName() << "\n";
            return 1;
        }
        return 0;
    }
}

int main(int argc, char** argv)
{
    if (argc == 3 && juce::String(argv[1]) == "fullest-page")
        return writeFullestPageSettings(juce::File(juce::String(argv[2])));
    if (argc == 4 && juce::String(argv[1]) == "library")
        return writeLibrary(juce::File(juce::String(argv[2])), juce::String(argv[3]).getIntValue());
    if (argc == 4 && juce::String(argv[1]) == "presets")
        return writePresets(juce::File(juce::String(argv[2])), juce::String(argv[3]).getIntValue());
    if (argc == 5)
        return writeImportText(argv[1], juce::String(argv[2]).getIntValue(), argv[3],
                               juce::File(juce::String(argv[4])));
    std::cerr << "usage: " << argv[0] << " <folder> <count> <mark> <output file>\n"
              << "       " << argv[0] << " presets <folder> <count>\n"
              << "       " << argv[0] << " library <presets folder> <count>\n"
              << "       " << argv[0] << " fullest-page <settings file>\n";
    return 2;
}
