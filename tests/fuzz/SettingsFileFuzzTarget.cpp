// Fuzz target: the settings file reader. The input is the content of "settings.xml". Whatever
// is read, the instance-wide chord transformer must read its own text back to the same text,
// and the file the reader's results are saved to must read back to the same settings. (Folder
// texts that themselves hold the escape markers of the file format do not survive the escaping;
// those are compared only for what the escaping keeps.)

#include "FuzzScratchHome.h"
#include "app/PluginModel.h"
#include "core/Tools.h"
#include "persistence/LoadSave.h"

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace
{
    PluginModel& model()
    {
        static PluginModel instance;
        return instance;
    }

    void check(bool condition)
    {
        if (!condition)
            std::abort();
    }

    const char* const folderKeys[] = {"lastMidiImportFolder", "lastMidiExportFolder", "lastMidiPatternImportFolder"};

    juce::StringArray folderSettings(PluginModel& m)
    {
        juce::StringArray values;
        for (const auto* key : folderKeys)
            values.add(Tools::getStringFromSaveXml(Tools::makeStringXmlSave(m.stringSettings[key])));
        return values;
    }
}

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz_support::useScratchHomeOutsideTheLauncher();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    auto& m = model();
    const auto file = LoadSave::settingsDirectory().getChildFile("settings.xml");
    if (!file.replaceWithData(data, size))
        std::abort();

    m.loadSave->loadSettings();

    const auto transformerText = m.inputTransformer.getDataString();
    InputTransformer reread;
    reread.setValuesFromString(transformerText);
    check(reread.getDataString() == transformerText);

    // What was read survives a save and a new read.
    const auto folders = folderSettings(m);
    m.loadSave->saveSettings();
    m.loadSave->loadSettings();
    check(m.inputTransformer.getDataString() == transformerText);
    check(folderSettings(m) == folders);
    return 0;
}
