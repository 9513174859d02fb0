// Fuzz target: importing a package zip into the presets folder. The input is the zip file. Whatever
// the archive holds, nothing may appear outside the presets folder and no link may appear inside it.

#include "persistence/PackageImport.h"

#include <cstdint>
#include <cstdlib>
#include <fstream>

namespace
{
    juce::File& root()
    {
        static juce::File folder = juce::File::getCurrentWorkingDirectory().getChildFile("package");
        return folder;
    }

    bool holdsLinks(const juce::File& folder)
    {
        for (const auto& entry : juce::RangedDirectoryIterator(folder, true, "*", juce::File::findFilesAndDirectories,
                                                               juce::File::FollowSymlinks::no))
            if (entry.getFile().isSymbolicLink())
                return true;
        return false;
    }
}

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    root().deleteRecursively();
    root().createDirectory();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const auto archive = root().getChildFile("input.zip");
    const auto presets = root().getChildFile("presets");
    presets.deleteRecursively();
    archive.deleteFile();
    std::ofstream(archive.getFullPathName().toStdString(), std::ios::binary)
        .write(reinterpret_cast<const char*>(data), (std::streamsize) size);

    // Small limits keep a run quick; the checks are the same at any size.
    const auto result = PackageImport::unpack(archive, presets, PackageImport::Limits{64, 1024 * 1024});
    if (result.complete != result.message.isEmpty())
        std::abort();

    for (const auto& child :
         root().findChildFiles(juce::File::findFilesAndDirectories, false, "*", juce::File::FollowSymlinks::no))
        if (child != archive && child != presets)
            std::abort();
    if (presets.isDirectory() && holdsLinks(presets))
        std::abort();
    return 0;
}
