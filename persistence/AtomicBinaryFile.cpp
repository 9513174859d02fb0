#include "persistence/AtomicBinaryFile.h"

#include "core/FolderWalk.h"

#include <cerrno>
#include <map>
#include <mutex>
#include <set>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
    /** The random number in a temporary file's name, written with leading zeros. */
    constexpr int temporaryHexDigits = 16;
    /** The fewest digits a temporary file's name holds: earlier versions left out leading zeros,
        which shortened one name in 16^8 below this; a user's ".notes.1.tmp" is not taken. */
    constexpr int fewestTemporaryHexDigits = 8;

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

    /** The names of the temporary files this process is writing right now: a cleanup of their
        folder on another thread leaves them alone whatever their age. By name, which holds 64
        random bits, so that a folder reached through a link is no other folder. */
    struct LiveTemporaries
    {
        std::mutex lock;
        std::set<juce::String> names;
    };

    LiveTemporaries& liveTemporaries()
    {
        static LiveTemporaries live;
        return live;
    }

    /** A temporary file, registered as live for as long as this object holds it; none when
        `file` is juce::File(). */
    class LiveTemporary
    {
    public:
        LiveTemporary() = default;
        explicit LiveTemporary(const juce::File& temporary) : file(temporary)
        {
            auto& live = liveTemporaries();
            const std::lock_guard<std::mutex> guard(live.lock);
            live.names.insert(file.getFileName());
        }
        LiveTemporary(LiveTemporary&& other) noexcept : file(std::exchange(other.file, juce::File())) {}
        LiveTemporary& operator=(LiveTemporary&& other) noexcept
        {
            if (this != &other)
            {
                release();
                file = std::exchange(other.file, juce::File());
            }
            return *this;
        }
        ~LiveTemporary() { release(); }

        const juce::File& getFile() const { return file; }
        bool exists() const { return file != juce::File(); }

    private:
        void release()
        {
            if (!exists())
                return;
            auto& live = liveTemporaries();
            const std::lock_guard<std::mutex> guard(live.lock);
            live.names.erase(file.getFileName());
            file = juce::File();
        }

        juce::File file;
        JUCE_DECLARE_NON_COPYABLE(LiveTemporary)
    };

    /** Whether a temporary file is flushed to the disk before it is closed. */
    enum class Flush
    {
        no,
        yes
    };

    /** A new hidden file beside `target`, written whole and closed; none when any of it failed. */
    LiveTemporary writeTemporaryBeside(const juce::File& target, const char* data, size_t size, juce::Random& random,
                                       Flush flush)
    {
        for (int attempt = 0; attempt < 8; ++attempt)
        {
            // Registered before it exists: a cleanup never meets it unregistered.
            LiveTemporary temporary(target.getSiblingFile(
                "." + target.getFileName() + "." +
                juce::String::toHexString(random.nextInt64()).paddedLeft('0', temporaryHexDigits) + ".tmp"));
            const auto path = temporary.getFile().getFullPathName();
            const int descriptor = open(path.toRawUTF8(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
            if (descriptor < 0 && errno == EEXIST)
                continue;
            if (descriptor < 0)
                return {};
            // An empty file has nothing to lose in a crash.
            const bool written =
                writeWhole(descriptor, data, size) && (flush == Flush::no || size == 0 || fdatasync(descriptor) == 0);
            if (close(descriptor) != 0 || !written)
            {
                unlink(path.toRawUTF8());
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
            LiveTemporary temporary;
            bool replaces;
        };
        juce::Random random;
        random.setSeedRandomly();
        std::vector<Written> temporaries;
        for (size_t i = 0; i < entries.size(); ++i)
        {
            const auto& target = entries[i].target;
            LiveTemporary temporary;
            if (target != juce::File() && !target.isDirectory() && target.getParentDirectory().createDirectory())
                temporary = writeTemporaryBeside(target, static_cast<const char*>(entries[i].bytes.getData()),
                                                 entries[i].bytes.getSize(), random, Flush::no);
            if (temporary.exists())
                temporaries.push_back({i, std::move(temporary), target.exists()});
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
            if (!t.replaces || stat(t.temporary.getFile().getFullPathName().toRawUTF8(), &status) != 0 ||
                flushed.count(status.st_dev) != 0)
                continue;
            const int descriptor = open(t.temporary.getFile().getFullPathName().toRawUTF8(), O_RDONLY | O_CLOEXEC);
            flushed[status.st_dev] = descriptor >= 0 && syncfs(descriptor) == 0;
            if (descriptor >= 0)
                close(descriptor);
        }

        std::vector<bool> result(entries.size(), false);
        bool failed = false;
        for (const auto& t : temporaries)
        {
            struct stat status;
            const bool ready =
                !(failed && inOrder) &&
                (!t.replaces ||
                 (stat(t.temporary.getFile().getFullPathName().toRawUTF8(), &status) == 0 && flushed[status.st_dev]));
            if (ready && rename(t.temporary.getFile().getFullPathName().toRawUTF8(),
                                entries[t.entry].target.getFullPathName().toRawUTF8()) == 0)
                result[t.entry] = true;
            else
            {
                failed = true;
                unlink(t.temporary.getFile().getFullPathName().toRawUTF8());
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

    juce::Random random;
    random.setSeedRandomly();
    // Flushed before the rename: file systems that do not flush a file renamed over another
    // could otherwise leave an empty file in the old one's place after a power loss.
    const auto temporary = writeTemporaryBeside(target, static_cast<const char*>(data), size, random, Flush::yes);
    if (!temporary.exists())
        return false;
    const auto path = temporary.getFile().getFullPathName();
    if (rename(path.toRawUTF8(), target.getFullPathName().toRawUTF8()) == 0)
        return true;
    unlink(path.toRawUTF8());
    return false;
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

bool AtomicBinaryFile::isTemporaryName(const juce::String& fileName)
{
    if (!fileName.startsWithChar('.') || !fileName.endsWith(".tmp"))
        return false;
    const auto stem = fileName.dropLastCharacters(4);
    // "." and at least one character of the target's name before the dot of the digits.
    const int dot = stem.lastIndexOfChar('.');
    if (dot < 2)
        return false;
    const auto digits = stem.substring(dot + 1);
    return digits.length() >= fewestTemporaryHexDigits && digits.length() <= temporaryHexDigits &&
           digits.containsOnly("0123456789abcdef");
}

int AtomicBinaryFile::removeStaleTemporaries(const juce::File& productFolder, const juce::File& folder, Depth depth,
                                             juce::int64 minimumAgeMs)
{
    FolderWalk::Options options;
    options.recursive = depth == Depth::withSubfolders;
    options.wildcard = "*.tmp";
    int removed = 0;
    const auto now = juce::Time::currentTimeMillis();
    FolderWalk::visitWithoutLinks(productFolder, folder, options,
                                  [&](int folderDescriptor, const char* name, const struct stat& status)
                                  {
                                      const juce::String fileName{juce::CharPointer_UTF8(name)};
                                      const auto changedMs = (juce::int64) status.st_mtim.tv_sec * 1000 +
                                                             (juce::int64) status.st_mtim.tv_nsec / 1000000;
                                      if (!isTemporaryName(fileName) || now - changedMs < minimumAgeMs)
                                          return;
                                      auto& live = liveTemporaries();
                                      const std::lock_guard<std::mutex> guard(live.lock);
                                      if (live.names.count(fileName) == 0 && unlinkat(folderDescriptor, name, 0) == 0)
                                          ++removed;
                                  });
    return removed;
}
