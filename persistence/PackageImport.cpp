#include "persistence/PackageImport.h"

#include "persistence/AtomicBinaryFile.h"
#include "persistence/PathGuard.h"

#include <cstring>

namespace
{
    constexpr int copyChunkBytes = 64 * 1024;

    /** Reads the whole stream unless it holds more than `limit` bytes. */
    bool readAtMost(juce::InputStream& in, juce::int64 limit, juce::MemoryBlock& out)
    {
        juce::MemoryOutputStream data(out, false);
        juce::HeapBlock<char> chunk(copyChunkBytes);
        for (;;)
        {
            const int read = in.read(chunk.get(), copyChunkBytes);
            if (read <= 0)
                break;
            if ((juce::int64) data.getDataSize() + read > limit)
                return false;
            data.write(chunk.get(), (size_t) read);
        }
        data.flush();
        return true;
    }
}

bool PackageImport::isValidUtf8(const juce::String& text)
{
    // Counted with strlen: the string's own length functions walk the characters, which goes
    // wrong on bytes that are not UTF-8.
    const char* bytes = text.toRawUTF8();
    return juce::CharPointer_UTF8::isValidString(bytes, (int) std::strlen(bytes));
}

bool PackageImport::isAcceptableEntryName(const juce::String& name)
{
    if (!isValidUtf8(name))
        return false;
    auto path = name;
    while (path.endsWithChar('/') || path.endsWithChar('\\'))
        path = path.dropLastCharacters(1);
    return PathGuard::isPlainRelativePath(path);
}

PackageImport::Result PackageImport::unpack(const juce::File& archive, const juce::File& presetsFolder)
{
    return unpack(archive, presetsFolder, Limits{maxEntries, maxTotalBytes});
}

PackageImport::Result PackageImport::unpack(const juce::File& archive, const juce::File& presetsFolder, Limits limits)
{
    Result result;
    juce::ZipFile zip(archive);
    const int count = zip.getNumEntries();
    if (count <= 0)
    {
        result.message = emptyArchiveMessage;
        return result;
    }

    result.message = uncompressFailedMessage;
    if (count > limits.entries || !presetsFolder.createDirectory())
        return result;

    juce::int64 budget = limits.totalBytes;
    for (int i = 0; i < count; ++i)
    {
        const auto* entry = zip.getEntry(i);
        if (entry == nullptr || entry->isSymbolicLink || !isAcceptableEntryName(entry->filename))
            return result;

        const bool isFolder = entry->filename.endsWithChar('/') || entry->filename.endsWithChar('\\');
        const auto target = presetsFolder.getChildFile(entry->filename.replaceCharacter('\\', '/'));
        if (!PathGuard::liesInside(target, presetsFolder))
            return result;

        if (isFolder)
        {
            if (!target.createDirectory() || !PathGuard::liesInside(target, presetsFolder))
                return result;
        }
        else
        {
            std::unique_ptr<juce::InputStream> in(zip.createStreamForEntry(i));
            juce::MemoryBlock data;
            if (in == nullptr || !readAtMost(*in, budget, data))
                return result;
            budget -= (juce::int64) data.getSize();
            // The folders on the way are made first and checked again: a name may not reach out
            // through a link that sits inside the presets folder.
            if (!target.getParentDirectory().createDirectory() || !PathGuard::liesInside(target, presetsFolder) ||
                !AtomicBinaryFile::write(target, data))
                return result;
        }
        ++result.entriesWritten;
    }

    result.complete = true;
    result.message = {};
    return result;
}
