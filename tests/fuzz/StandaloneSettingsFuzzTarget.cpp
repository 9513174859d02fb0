// Fuzz target: the Standalone application's settings file. The input is the file's content, read
// with the product's bound. A file that is read gives values that the framework may ask for as XML
// without harm, and that are written to a file which reads back to the same values (or, when they
// would make a file the reader refuses, are not written: the file keeps what it held); a value that
// is an XML document may come back written otherwise, as the same element. A file that is not
// read is set aside under another name, never removed, and the settings start empty.

#include "FuzzScratchHome.h"
#include "host/PentaroAudioProcessor.h"
#include "persistence/RegularFile.h"
#include "persistence/StandaloneSettings.h"

#include <cstdint>
#include <cstdlib>

namespace
{
    void check(bool condition)
    {
        if (!condition)
            std::abort();
    }

    juce::MemoryBlock bytesOf(const juce::File& file)
    {
        juce::MemoryBlock bytes;
        check(RegularFile::load(file, (size_t) 1 << 31, bytes) == RegularFile::Outcome::read);
        return bytes;
    }
}

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz_support::useScratchHomeOutsideTheLauncher();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const auto bound = StandaloneSettings::maxBytesFor(PentaroAudioProcessor::maxStateTextBytes());
    const auto folder = juce::File::getSpecialLocation(juce::File::tempDirectory).getChildFile("standalone-settings");
    check(!folder.exists() || folder.deleteRecursively());
    check(folder.createDirectory());
    const auto file = folder.getChildFile("Larkmoor.settings");
    const juce::MemoryBlock input(data, size);
    check(file.replaceWithData(data, size));

    StandaloneSettings settings(file, bound);
    if (const auto& unread = settings.getUnread())
    {
        // Set aside whole under another name; nothing is read.
        check(unread->setAside && !file.exists() && bytesOf(unread->keptAs) == input);
        check(settings.getAllProperties().size() == 0);
        return 0;
    }

    // The framework parses a value again when it is asked for as XML.
    const auto keys = settings.getAllProperties().getAllKeys();
    for (const auto& key : keys)
        settings.getXmlValue(key);

    if (!settings.save())
    {
        check(bytesOf(file) == input);
        return 0;
    }
    StandaloneSettings reread(file, bound);
    check(!reread.getUnread().has_value());
    check(reread.getAllProperties().getAllKeys() == keys);
    for (const auto& key : keys)
    {
        // A value kept as an element comes back as the same element, perhaps written otherwise.
        if (reread.getValue(key) == settings.getValue(key))
            continue;
        const auto element = settings.getXmlValue(key);
        const auto elementRead = reread.getXmlValue(key);
        check(element != nullptr && elementRead != nullptr && elementRead->isEquivalentTo(element.get(), false));
    }
    return 0;
}
