#include "persistence/PackageImport.h"

#include "core/ProgressTask.h"
#include "persistence/AtomicBinaryFile.h"
#include "persistence/OpenFolder.h"
#include "persistence/PathGuard.h"
#include "persistence/RegularFile.h"

#include <cstring>
#include <map>
#include <set>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>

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
    if (count > limits.entries || getDeclaredBytes() > limits.totalBytes)
        return result;

    // The presets folder is opened once, by its path (a link there is the user's choice); every
    // folder below it is reached from its descriptor without following a link, and every file is
    // written, renamed and removed relative to its folder's descriptor: a folder swapped for a
    // link while the import runs leads no write outside.
    const auto presets = OpenFolder::byPath(presetsFolder, OpenFolder::Make::yes);
    if (presets == nullptr)
        return result;
    // The folders of the batch being gathered, by their path below the presets folder, held open
    // until it is written; those cleaned of stale temporaries, once each in the import.
    std::map<juce::String, OpenFolder::Ptr> batchFolders;
    std::set<juce::String> cleanedFolders;
    std::vector<AtomicBinaryFile::EntryIn> batch;
    size_t batchBytes = 0;

    // Writes the batch; false when a file of it was not written (the ones before it were).
    const auto writeGathered = [&]
    {
        const auto written = AtomicBinaryFile::writeInOrder(batch);
        result.entriesWritten += (int) written;
        const bool whole = written == batch.size();
        batch.clear();
        batchFolders.clear();
        batchBytes = 0;
        return whole;
    };

    for (int i = 0; i < count; ++i)
    {
        if (batch.size() >= filesPerBatch || batchBytes >= bytesPerBatch ||
            batchFolders.size() >= AtomicBinaryFile::maxFoldersPerBatch)
        {
            if (!writeGathered())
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
        // Separators in a row make no folder of their own.
        while (name.contains("//"))
            name = name.replace("//", "/");
        const auto slash = name.lastIndexOfChar('/');
        const auto made = isFolder ? name : slash < 0 ? juce::String() : name.substring(0, slash);
        const auto fileName = name.substring(slash + 1);

        juce::MemoryBlock data;
        if (!isFolder)
        {
            std::unique_ptr<juce::InputStream> in(zip->createStreamForEntry(i));
            if (in == nullptr || !readDeclaredSize(*in, entry->uncompressedSize, data))
                break;
        }

        // Folders on the way are made once each, once the entry has been read, and opened once
        // for the batch; a link on the way (made before the import or while it runs) would lead
        // outside, and the entry is not written. What an import or a save killed while it wrote
        // into a folder left behind goes when the import first reaches it.
        auto folder = batchFolders.find(made);
        if (folder == batchFolders.end())
        {
            auto opened = presets->subfolder(made, OpenFolder::Make::yes);
            if (opened == nullptr)
                break;
            if (cleanedFolders.insert(made).second)
                AtomicBinaryFile::removeStaleTemporaries(*opened, AtomicBinaryFile::Depth::folderOnly);
            folder = batchFolders.emplace(made, std::move(opened)).first;
        }
        if (isFolder)
        {
            ++result.entriesWritten;
            continue;
        }
        // A link in the file's place is not written through (a rename would replace the link,
        // but it leads elsewhere, and the package's file does not belong there).
        struct stat status;
        if (fstatat(folder->second->descriptor(), fileName.toRawUTF8(), &status, AT_SYMLINK_NOFOLLOW) == 0 &&
            S_ISLNK(status.st_mode))
            break;
        batchBytes += data.getSize();
        batch.push_back({folder->second, fileName, std::move(data)});
    }

    const bool allChecked = batch.size() + (size_t) result.entriesWritten == (size_t) count;
    if (!writeGathered() || !allChecked)
        return result;
    result.complete = true;
    result.message = {};
    return result;
}
