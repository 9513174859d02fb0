#include "persistence/AtomicBinaryFile.h"

#include "core/FolderWalk.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
    /** What sets this writer's temporary files apart from any other program's: after the
        target's name, before the random number. */
    constexpr const char* temporaryInfix = ".larkmoor-";
    /** The random number in a temporary file's name, written with leading zeros. */
    constexpr int temporaryHexDigits = 16;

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

    /** True for a name that stays in its folder: not empty, no "/", not "." or "..". */
    bool isPlainName(const juce::String& name)
    {
        return name.isNotEmpty() && !name.containsChar('/') && name != "." && name != "..";
    }

    /** What the folder open at `folder` holds under `name`, its link itself rather than where a
        link leads. */
    bool statusIn(int folder, const juce::String& name, struct stat& status)
    {
        return fstatat(folder, name.toRawUTF8(), &status, AT_SYMLINK_NOFOLLOW) == 0;
    }

    /** True when `status` (of `name` in the folder open at `folder`) is a folder's, or a link's
        that leads to one: no file is written in its place. */
    bool isFolderIn(int folder, const juce::String& name, const struct stat& status)
    {
        struct stat target;
        return S_ISDIR(status.st_mode) ||
               (S_ISLNK(status.st_mode) && fstatat(folder, name.toRawUTF8(), &target, 0) == 0 &&
                S_ISDIR(target.st_mode));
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

    /** The name of a temporary file, registered as live for as long as this object holds it;
        none when empty. */
    class LiveTemporary
    {
    public:
        LiveTemporary() = default;
        explicit LiveTemporary(const juce::String& temporaryName) : name(temporaryName)
        {
            auto& live = liveTemporaries();
            const std::lock_guard<std::mutex> guard(live.lock);
            live.names.insert(name);
        }
        LiveTemporary(LiveTemporary&& other) noexcept : name(std::exchange(other.name, juce::String())) {}
        LiveTemporary& operator=(LiveTemporary&& other) noexcept
        {
            if (this != &other)
            {
                release();
                name = std::exchange(other.name, juce::String());
            }
            return *this;
        }
        ~LiveTemporary() { release(); }

        const juce::String& getName() const { return name; }
        bool exists() const { return name.isNotEmpty(); }

    private:
        void release()
        {
            if (!exists())
                return;
            auto& live = liveTemporaries();
            const std::lock_guard<std::mutex> guard(live.lock);
            live.names.erase(name);
            name = juce::String();
        }

        juce::String name;
        JUCE_DECLARE_NON_COPYABLE(LiveTemporary)
    };

    /** Whether a temporary file is flushed to the disk before it is closed. */
    enum class Flush
    {
        no,
        yes
    };

    /** A new hidden file beside `target` in the folder open at `folder`, written whole and
        closed; none when any of it failed. */
    LiveTemporary writeTemporaryIn(int folder, const juce::String& target, const char* data, size_t size,
                                   juce::Random& random, Flush flush)
    {
        for (int attempt = 0; attempt < 8; ++attempt)
        {
            // Registered before it exists: a cleanup never meets it unregistered.
            LiveTemporary temporary("." + target + temporaryInfix +
                                    juce::String::toHexString(random.nextInt64()).paddedLeft('0', temporaryHexDigits) +
                                    ".tmp");
            const auto* name = temporary.getName().toRawUTF8();
            const int descriptor = openat(folder, name, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
            if (descriptor < 0 && errno == EEXIST)
                continue;
            if (descriptor < 0)
                return {};
            // An empty file has nothing to lose in a crash.
            const bool written =
                writeWhole(descriptor, data, size) && (flush == Flush::no || size == 0 || fdatasync(descriptor) == 0);
            if (close(descriptor) != 0 || !written)
            {
                unlinkat(folder, name, 0);
                return {};
            }
            return temporary;
        }
        return {};
    }

    /** One file of a batch: a name in a folder held open, and its bytes (not owned). */
    struct BatchFile
    {
        const OpenFolder* folder;
        const juce::String* name;
        const juce::MemoryBlock* bytes;
    };

    /** writeAll, or with `inOrder` up to the first file that fails. */
    std::vector<bool> writeBatch(const std::vector<BatchFile>& files, bool inOrder)
    {
        struct Written
        {
            size_t file;
            LiveTemporary temporary;
            /** The file system to flush first, when the file replaces another. */
            std::optional<dev_t> replaces;
        };
        juce::Random random;
        random.setSeedRandomly();
        std::vector<Written> temporaries;
        for (size_t i = 0; i < files.size(); ++i)
        {
            const auto& file = files[i];
            LiveTemporary temporary;
            std::optional<dev_t> replaces;
            if (file.folder != nullptr && isPlainName(*file.name))
            {
                const int folder = file.folder->descriptor();
                struct stat status;
                if (statusIn(folder, *file.name, status))
                    replaces = status.st_dev;
                if (!replaces || !isFolderIn(folder, *file.name, status))
                    temporary = writeTemporaryIn(folder, *file.name, static_cast<const char*>(file.bytes->getData()),
                                                 file.bytes->getSize(), random, Flush::no);
            }
            if (temporary.exists())
                temporaries.push_back({i, std::move(temporary), replaces});
            else if (inOrder)
                break;
        }

        // A file that replaces another must be on the disk before it does, so that a crash never
        // leaves an empty file in place of the old one: one flush of each file system for all of
        // them (a flush per file made a large import take minutes). A new file that a crash loses
        // was simply not written; the import can be repeated.
        std::map<dev_t, bool> flushed;
        for (const auto& t : temporaries)
            if (t.replaces && flushed.count(*t.replaces) == 0)
                flushed[*t.replaces] = syncfs(files[t.file].folder->descriptor()) == 0;

        std::vector<bool> result(files.size(), false);
        bool failed = false;
        for (const auto& t : temporaries)
        {
            const int folder = files[t.file].folder->descriptor();
            const auto* temporary = t.temporary.getName().toRawUTF8();
            const bool ready = !(failed && inOrder) && (!t.replaces || flushed[*t.replaces]);
            if (ready && renameat(folder, temporary, folder, files[t.file].name->toRawUTF8()) == 0)
                result[t.file] = true;
            else
            {
                failed = true;
                unlinkat(folder, temporary, 0);
            }
        }
        return result;
    }

    std::vector<bool> writeBatchIn(const std::vector<AtomicBinaryFile::EntryIn>& entries, bool inOrder)
    {
        std::vector<BatchFile> files;
        files.reserve(entries.size());
        for (const auto& entry : entries)
            files.push_back({entry.folder.get(), &entry.name, &entry.bytes});
        return writeBatch(files, inOrder);
    }

    /** The entries by path in batches of at most AtomicBinaryFile::maxFoldersPerBatch folders,
        each folder opened once by its path (made where missing). */
    std::vector<bool> writeBatchesByPath(const std::vector<AtomicBinaryFile::Entry>& entries, bool inOrder)
    {
        std::vector<bool> result;
        result.reserve(entries.size());
        std::vector<juce::String> names;
        names.reserve(entries.size());
        for (const auto& entry : entries)
            names.push_back(entry.target.getFileName());

        for (size_t first = 0; first < entries.size();)
        {
            std::map<juce::String, OpenFolder::Ptr> folders;
            std::vector<BatchFile> files;
            auto next = first;
            for (; next < entries.size(); ++next)
            {
                const auto& target = entries[next].target;
                const auto parent = target.getParentDirectory();
                auto folder = folders.find(parent.getFullPathName());
                if (folder == folders.end())
                {
                    if (folders.size() >= AtomicBinaryFile::maxFoldersPerBatch)
                        break;
                    folder = folders
                                 .emplace(parent.getFullPathName(),
                                          target == juce::File() ? nullptr
                                                                 : OpenFolder::byPath(parent, OpenFolder::Make::yes))
                                 .first;
                }
                files.push_back({folder->second.get(), &names[next], &entries[next].bytes});
            }
            const auto written = writeBatch(files, inOrder);
            result.insert(result.end(), written.begin(), written.end());
            if (inOrder && std::find(written.begin(), written.end(), false) != written.end())
                break;
            first = next;
        }
        result.resize(entries.size(), false);
        return result;
    }

    size_t countInOrder(const std::vector<bool>& written)
    {
        size_t count = 0;
        while (count < written.size() && written[count])
            ++count;
        return count;
    }
}

bool AtomicBinaryFile::write(const juce::File& target, const void* data, size_t size)
{
    const auto name = target.getFileName();
    if (target == juce::File() || !isPlainName(name))
        return false;
    const auto folder = OpenFolder::byPath(target.getParentDirectory(), OpenFolder::Make::yes);
    struct stat status;
    if (folder == nullptr ||
        (statusIn(folder->descriptor(), name, status) && isFolderIn(folder->descriptor(), name, status)))
        return false;

    juce::Random random;
    random.setSeedRandomly();
    // Flushed before the rename: file systems that do not flush a file renamed over another
    // could otherwise leave an empty file in the old one's place after a power loss.
    const auto temporary =
        writeTemporaryIn(folder->descriptor(), name, static_cast<const char*>(data), size, random, Flush::yes);
    if (!temporary.exists())
        return false;
    const auto* temporaryName = temporary.getName().toRawUTF8();
    if (renameat(folder->descriptor(), temporaryName, folder->descriptor(), name.toRawUTF8()) == 0)
        return true;
    unlinkat(folder->descriptor(), temporaryName, 0);
    return false;
}

bool AtomicBinaryFile::write(const juce::File& target, const juce::MemoryBlock& block)
{
    return write(target, block.getData(), block.getSize());
}

std::vector<bool> AtomicBinaryFile::writeAll(const std::vector<Entry>& entries)
{
    return writeBatchesByPath(entries, false);
}

std::vector<bool> AtomicBinaryFile::writeAll(const std::vector<EntryIn>& entries)
{
    return writeBatchIn(entries, false);
}

size_t AtomicBinaryFile::writeInOrder(const std::vector<Entry>& entries)
{
    return countInOrder(writeBatchesByPath(entries, true));
}

size_t AtomicBinaryFile::writeInOrder(const std::vector<EntryIn>& entries)
{
    return countInOrder(writeBatchIn(entries, true));
}

bool AtomicBinaryFile::isTemporaryName(const juce::String& fileName)
{
    if (!fileName.startsWithChar('.') || !fileName.endsWith(".tmp"))
        return false;
    const auto stem = fileName.dropLastCharacters(4);
    const auto digits = stem.getLastCharacters(temporaryHexDigits);
    const auto named = stem.dropLastCharacters(temporaryHexDigits);
    // "." and at least one character of the target's name before the infix.
    return digits.length() == temporaryHexDigits && digits.containsOnly("0123456789abcdef") &&
           named.endsWith(temporaryInfix) && named.length() >= 2 + (int) std::strlen(temporaryInfix);
}

namespace
{
    /** Removes, through the folder's descriptor, each stale temporary file the walk meets. */
    FolderWalk::Visitor staleTemporaryRemover(juce::int64 minimumAgeMs, int& removed)
    {
        const auto now = juce::Time::currentTimeMillis();
        return [now, minimumAgeMs, &removed](int folderDescriptor, const char* name, const struct stat& status)
        {
            const juce::String fileName{juce::CharPointer_UTF8(name)};
            const auto changedMs =
                (juce::int64) status.st_mtim.tv_sec * 1000 + (juce::int64) status.st_mtim.tv_nsec / 1000000;
            if (!AtomicBinaryFile::isTemporaryName(fileName) || status.st_nlink != 1 || now - changedMs < minimumAgeMs)
                return;
            auto& live = liveTemporaries();
            const std::lock_guard<std::mutex> guard(live.lock);
            if (live.names.count(fileName) == 0 && unlinkat(folderDescriptor, name, 0) == 0)
                ++removed;
        };
    }

    FolderWalk::Options temporariesIn(AtomicBinaryFile::Depth depth)
    {
        FolderWalk::Options options;
        options.recursive = depth == AtomicBinaryFile::Depth::withSubfolders;
        options.wildcard = "*.tmp";
        return options;
    }
}

int AtomicBinaryFile::removeStaleTemporaries(const juce::File& productFolder, const juce::File& folder, Depth depth,
                                             juce::int64 minimumAgeMs, const std::function<bool()>& shouldStop)
{
    int removed = 0;
    auto options = temporariesIn(depth);
    options.shouldStop = shouldStop;
    FolderWalk::visitWithoutLinks(productFolder, folder, options, staleTemporaryRemover(minimumAgeMs, removed));
    return removed;
}

int AtomicBinaryFile::removeStaleTemporaries(const OpenFolder& folder, Depth depth, juce::int64 minimumAgeMs)
{
    int removed = 0;
    FolderWalk::visitWithoutLinks(folder.descriptor(), temporariesIn(depth),
                                  staleTemporaryRemover(minimumAgeMs, removed));
    return removed;
}
