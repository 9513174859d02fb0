#include "persistence/AtomicBinaryFile.h"

#include "persistence/RegularFile.h"

#include <cerrno>
#include <cstring>
#include <map>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
    /** Writes all of `size` bytes; false on any error or a write that stopped short. */
    bool writeWhole(int descriptor, const char* data, size_t size)
    {
        while (size > 0)
        {
            const auto done = ::write(descriptor, data, size);
            if (done < 0 && errno == EINTR)
                continue;
            if (done <= 0)
                return false;
            data += done;
            size -= (size_t) done;
        }
        return true;
    }

    /** A new hidden file beside `target`, written whole and closed; none when any of it failed. */
    juce::File writeTemporaryBeside(const juce::File& target, const juce::MemoryBlock& bytes, juce::Random& random)
    {
        for (int attempt = 0; attempt < 8; ++attempt)
        {
            const auto temporary = target.getSiblingFile("." + target.getFileName() + "." +
                                                         juce::String::toHexString(random.nextInt64()) + ".tmp");
            const int descriptor =
                open(temporary.getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
            if (descriptor < 0 && errno == EEXIST)
                continue;
            if (descriptor < 0)
                return {};
            const bool written = writeWhole(descriptor, static_cast<const char*>(bytes.getData()), bytes.getSize());
            if (close(descriptor) != 0 || !written)
            {
                unlink(temporary.getFullPathName().toRawUTF8());
                return {};
            }
            return temporary;
        }
        return {};
    }

    /** writeAll, or with `inOrder` up to the first entry that fails. */
    std::vector<bool> writeBatch(const std::vector<AtomicBinaryFile::Entry>& entries, bool inOrder)
    {
        struct Written
        {
            size_t entry;
            juce::File temporary;
            bool replaces;
        };
        juce::Random random;
        random.setSeedRandomly();
        std::vector<Written> temporaries;
        for (size_t i = 0; i < entries.size(); ++i)
        {
            const auto& target = entries[i].target;
            juce::File temporary;
            if (target != juce::File() && !target.isDirectory() && target.getParentDirectory().createDirectory())
                temporary = writeTemporaryBeside(target, entries[i].bytes, random);
            if (temporary != juce::File())
                temporaries.push_back({i, temporary, target.exists()});
            else if (inOrder)
                break;
        }

        // A file that replaces another must be on the disk before it does, so that a crash never
        // leaves an empty file in place of the old one: one flush of each file system for all of
        // them (a flush per file made a large import take minutes). A new file that a crash loses
        // was simply not written; the import can be repeated.
        std::map<dev_t, bool> flushed;
        for (const auto& t : temporaries)
        {
            struct stat status;
            if (!t.replaces || stat(t.temporary.getFullPathName().toRawUTF8(), &status) != 0 ||
                flushed.count(status.st_dev) != 0)
                continue;
            const int descriptor = open(t.temporary.getFullPathName().toRawUTF8(), O_RDONLY | O_CLOEXEC);
            flushed[status.st_dev] = descriptor >= 0 && syncfs(descriptor) == 0;
            if (descriptor >= 0)
                close(descriptor);
        }

        std::vector<bool> result(entries.size(), false);
        bool failed = false;
        for (const auto& t : temporaries)
        {
            struct stat status;
            const bool ready = !(failed && inOrder) &&
                               (!t.replaces || (stat(t.temporary.getFullPathName().toRawUTF8(), &status) == 0 &&
                                                flushed[status.st_dev]));
            if (ready && rename(t.temporary.getFullPathName().toRawUTF8(),
                                entries[t.entry].target.getFullPathName().toRawUTF8()) == 0)
                result[t.entry] = true;
            else
            {
                failed = true;
                unlink(t.temporary.getFullPathName().toRawUTF8());
            }
        }
        return result;
    }
}

bool AtomicBinaryFile::write(const juce::File& target, const void* data, size_t size)
{
    if (target == juce::File() || target.isDirectory())
        return false;
    if (!target.getParentDirectory().createDirectory())
        return false;

    juce::TemporaryFile temporary(target, juce::TemporaryFile::useHiddenFile);
    {
        juce::FileOutputStream out(temporary.getFile());
        if (!out.openedOk())
            return false;
        if (size > 0 && !out.write(data, size))
            return false;
        out.flush();
        if (out.getStatus().failed())
            return false;
    }

    // The stream does not report a write that stopped short (a full disk, a file size limit).
    juce::MemoryBlock written;
    if (!RegularFile::read(temporary.getFile(), size, written) || written.getSize() != size ||
        (size > 0 && std::memcmp(written.getData(), data, size) != 0))
        return false;

    return temporary.overwriteTargetFileWithTemporary();
}

bool AtomicBinaryFile::write(const juce::File& target, const juce::MemoryBlock& block)
{
    return write(target, block.getData(), block.getSize());
}

std::vector<bool> AtomicBinaryFile::writeAll(const std::vector<Entry>& entries)
{
    return writeBatch(entries, false);
}

size_t AtomicBinaryFile::writeInOrder(const std::vector<Entry>& entries)
{
    const auto written = writeBatch(entries, true);
    size_t count = 0;
    while (count < written.size() && written[count])
        ++count;
    return count;
}
