#include "persistence/PackageImport.h"

#include "core/ProgressTask.h"
#include "persistence/AtomicBinaryFile.h"
#include "persistence/PathGuard.h"
#include "persistence/RegularFile.h"

#include <cstring>
#include <set>
#include <vector>

namespace
{
    constexpr int copyChunkBytes = 64 * 1024;

    /** Files are written in batches of at most this many, or this many bytes: one flush of the
        disk per batch where files are replaced, and the points where Cancel stops. */
    constexpr size_t filesPerBatch = 1024;
    constexpr size_t bytesPerBatch = 64 * 1024 * 1024;

    /** Reads the entry's bytes when it inflates to exactly `declared` bytes; reading stops at
        the first byte past them. */
    bool readDeclaredSize(juce::InputStream& in, juce::int64 declared, juce::MemoryBlock& out)
    {
        if (declared < 0)
            return false;
        out.setSize((size_t) declared);
        juce::int64 total = 0;
        char probe = 0;
        for (;;)
        {
            const auto wanted = (int) juce::jmin((juce::int64) copyChunkBytes, declared - total);
            if (wanted == 0)
                return in.read(&probe, 1) <= 0;
            const int read = in.read(static_cast<char*>(out.getData()) + total, wanted);
            if (read <= 0)
                return false;
            total += read;
        }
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

PackageImport::PackageImport(const juce::File& archive, Limits limitsToUse) : limits(limitsToUse)
{
    // Read once and whole: the zip reader would otherwise open the file by its name again for
    // every entry, blocking on a pipe put in its place.
    const auto outcome = RegularFile::load(archive, (size_t) juce::jmax((juce::int64) 0, limits.archiveBytes()), bytes,
                                           RegularFile::Longer::refusedPastItsSize);
    tooLarge = outcome == RegularFile::Outcome::tooLarge;
    if (outcome == RegularFile::Outcome::read && !bytes.isEmpty())
        zip = std::make_unique<juce::ZipFile>(new juce::MemoryInputStream(bytes, false), true);
}

PackageImport::~PackageImport() = default;

int PackageImport::getNumEntries() const
{
    return zip != nullptr ? zip->getNumEntries() : 0;
}

juce::int64 PackageImport::getDeclaredBytes() const
{
    juce::int64 total = 0;
    for (int i = 0; i < getNumEntries(); ++i)
        if (const auto* entry = zip->getEntry(i))
            total += juce::jmax((juce::int64) 0, entry->uncompressedSize);
    return total;
}

PackageImport::Result PackageImport::unpack(const juce::File& archive, const juce::File& presetsFolder)
{
    return PackageImport(archive).unpackInto(presetsFolder);
}

PackageImport::Result PackageImport::unpack(const juce::File& archive, const juce::File& presetsFolder, Limits limits)
{
    return PackageImport(archive, limits).unpackInto(presetsFolder);
}

PackageImport::Result PackageImport::unpackInto(const juce::File& presetsFolder, ProgressTask* progress)
{
    Result result;
    const int count = getNumEntries();
    if (count <= 0)
    {
        result.message = tooLarge ? uncompressFailedMessage : emptyArchiveMessage;
        return result;
    }

    // What the entries declare is refused before anything is written; what they inflate to is
    // held to it while reading.
    result.message = uncompressFailedMessage;
    if (count > limits.entries || getDeclaredBytes() > limits.totalBytes || !presetsFolder.createDirectory())
        return result;

    // The folder is resolved once; folders the import makes hold no links.
    const PathGuard::ResolvedFolder folder(presetsFolder);
    std::set<juce::String> madeFolders;
    std::vector<AtomicBinaryFile::Entry> batch;
    size_t batchBytes = 0;

    // Writes the batch; false when a file of it was not written (the ones before it were).
    const auto writeBatch = [&]
    {
        const auto written = AtomicBinaryFile::writeInOrder(batch);
        result.entriesWritten += (int) written;
        const bool whole = written == batch.size();
        batch.clear();
        batchBytes = 0;
        return whole;
    };

    for (int i = 0; i < count; ++i)
    {
        if (batch.size() >= filesPerBatch || batchBytes >= bytesPerBatch)
        {
            if (!writeBatch())
                return result;
            if (progress != nullptr)
            {
                if (progress->shouldExit())
                {
                    result.cancelled = true;
                    result.message = {};
                    return result;
                }
                progress->setProgress((double) i / (double) count);
            }
        }

        const auto* entry = zip->getEntry(i);
        if (entry == nullptr || entry->isSymbolicLink || !isAcceptableEntryName(entry->filename))
            break;

        const bool isFolder = entry->filename.endsWithChar('/') || entry->filename.endsWithChar('\\');
        auto name = entry->filename.replaceCharacter('\\', '/');
        while (name.endsWithChar('/'))
            name = name.dropLastCharacters(1);
        const auto target = presetsFolder.getChildFile(name);
        if (!folder.holds(target))
            break;

        juce::MemoryBlock data;
        if (!isFolder)
        {
            std::unique_ptr<juce::InputStream> in(zip->createStreamForEntry(i));
            if (in == nullptr || !readDeclaredSize(*in, entry->uncompressedSize, data))
                break;
        }

        // Folders on the way are made once each, once the entry has been read; what an import or
        // a save killed while it wrote into one of them left behind goes then, where the folder
        // is reached from the presets folder without a link.
        const auto made = isFolder ? target : target.getParentDirectory();
        if (madeFolders.count(made.getFullPathName()) == 0)
        {
            if (!made.createDirectory())
                break;
            madeFolders.insert(made.getFullPathName());
            AtomicBinaryFile::removeStaleTemporaries(presetsFolder, made, AtomicBinaryFile::Depth::folderOnly);
        }
        if (isFolder)
        {
            ++result.entriesWritten;
            continue;
        }
        batchBytes += data.getSize();
        batch.push_back({target, std::move(data)});
    }

    const bool allChecked = batch.size() + (size_t) result.entriesWritten == (size_t) count;
    if (!writeBatch() || !allChecked)
        return result;
    result.complete = true;
    result.message = {};
    return result;
}
