// Fuzz target: reading the preset tag database "fileData.xml". The input is the file's content.
// Whatever is read must name only files inside the scanned folder, and reading the same file
// again must give the same entries.

#include "persistence/TagBrowserDataModel.h"

#include <cstdint>
#include <cstdlib>
#include <fstream>

namespace
{
    juce::File& folder()
    {
        static juce::File scanned = juce::File::getCurrentWorkingDirectory().getChildFile("presets");
        return scanned;
    }

    juce::StringArray keysOf(const TagBrowserDataModel& database)
    {
        juce::StringArray keys;
        for (juce::HashMap<juce::String, FileInfo>::Iterator it(database.getDatabase()->files); it.next();)
            keys.add(it.getKey());
        keys.sort(false);
        return keys;
    }
}

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // The database is a broadcaster; broadcasters want the message manager. Kept for the
    // process's life and shut down at exit.
    static juce::ScopedJuceInitialiser_GUI juceInitialiser;
    folder().createDirectory();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // A fresh file each time: truncating a file in place makes ext4 flush it to disk at close,
    // which would cost far more than the read.
    const auto file = folder().getChildFile(TagBrowserDataModel::databaseFileName);
    file.deleteFile();
    std::ofstream(file.getFullPathName().toStdString(), std::ios::binary)
        .write(reinterpret_cast<const char*>(data), (std::streamsize) size);

    TagBrowserDataModel database(nullptr, folder());
    database.initFilesFromDatabase();
    const auto keys = keysOf(database);
    for (const auto& key : keys)
    {
        if (!TagBrowserDataModel::isSafeKey(key) || !folder().getChildFile(key).isAChildOf(folder()))
            std::abort();
    }

    TagBrowserDataModel again(nullptr, folder());
    again.initFilesFromDatabase();
    if (keysOf(again) != keys)
        std::abort();
    return 0;
}
