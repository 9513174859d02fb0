#include "persistence/RegularFile.h"

#include "core/StringTools.h"

#include <cerrno>
#include <set>
#include <utility>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
    using Identity = std::pair<dev_t, ino_t>;

    /** What one folder walk has seen: folders by identity, the files found and the links whose
        targets are looked at once the folders reached without a link are done. */
    struct Walk
    {
        juce::String wildcard;
        bool ignoreCase = true;
        std::set<Identity> folders;
        std::set<Identity> files;
        juce::Array<juce::File> found;
        juce::StringArray links;

        void addFileIfNew(const juce::String& path, const struct stat& status)
        {
            if (juce::File::createFileWithoutCheckingPath(path).getFileName().matchesWildcard(wildcard, ignoreCase) &&
                files.insert({status.st_dev, status.st_ino}).second)
                found.add(juce::File(path));
        }

        void enterFolder(const juce::String& path, const struct stat& status)
        {
            if (!folders.insert({status.st_dev, status.st_ino}).second)
                return;
            DIR* folder = opendir(path.toRawUTF8());
            if (folder == nullptr)
                return;
            juce::StringArray subfolders;
            while (const auto* entry = readdir(folder))
            {
                const juce::String name = juce::CharPointer_UTF8(entry->d_name);
                if (name == "." || name == "..")
                    continue;
                const auto child = path + "/" + name;
                struct stat childStatus;
                if (lstat(child.toRawUTF8(), &childStatus) != 0)
                    continue;
                if (S_ISLNK(childStatus.st_mode))
                    links.add(child);
                else if (S_ISDIR(childStatus.st_mode))
                    subfolders.add(child);
                else if (S_ISREG(childStatus.st_mode))
                    addFileIfNew(child, childStatus);
            }
            closedir(folder);
            // Depth first, in the order the folder listed them, once the folder is closed: a deep
            // tree then holds one open folder at a time.
            for (const auto& subfolder : subfolders)
            {
                struct stat subfolderStatus;
                if (lstat(subfolder.toRawUTF8(), &subfolderStatus) == 0 && S_ISDIR(subfolderStatus.st_mode))
                    enterFolder(subfolder, subfolderStatus);
            }
        }

        /** Follows the links in the order they were met; folders they lead to may add more. */
        void followLinks()
        {
            for (int i = 0; i < links.size(); ++i)
            {
                const auto link = links[i];
                struct stat target;
                if (stat(link.toRawUTF8(), &target) != 0)
                    continue;
                if (S_ISDIR(target.st_mode))
                    enterFolder(link, target);
                else if (S_ISREG(target.st_mode))
                    addFileIfNew(link, target);
            }
        }
    };
}

RegularFile::Reader::Reader(const juce::File& file)
{
    const auto path = file.getFullPathName();
    if (path.isEmpty())
        return;

    // A device is not even opened (opening some has effects of its own) when its name already
    // tells; the opened file is checked again, since the name may lead elsewhere meanwhile.
    struct stat named;
    if (stat(path.toRawUTF8(), &named) == 0 && !S_ISREG(named.st_mode))
    {
        outcome = S_ISDIR(named.st_mode) ? Outcome::missing : Outcome::notRegular;
        return;
    }

    // Not blocking: opening a named pipe would otherwise wait for a writer.
    descriptor = open(path.toRawUTF8(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (descriptor < 0)
    {
        outcome = errno == ENOENT || errno == ENOTDIR || errno == ELOOP ? Outcome::missing : Outcome::unreadable;
        return;
    }
    struct stat status;
    if (fstat(descriptor, &status) != 0)
        outcome = Outcome::unreadable;
    else if (S_ISDIR(status.st_mode))
        outcome = Outcome::missing;
    else if (!S_ISREG(status.st_mode) || status.st_size < 0)
        outcome = Outcome::notRegular;
    else
        outcome = Outcome::read;
    if (outcome != Outcome::read)
    {
        close(descriptor);
        descriptor = -1;
        return;
    }
    size = (juce::int64) status.st_size;
    identity << (juce::int64) status.st_dev << ":" << (juce::int64) status.st_ino << ":" << size << ":"
             << (juce::int64) status.st_mtim.tv_sec << "." << (juce::int64) status.st_mtim.tv_nsec << ":"
             << (juce::int64) status.st_ctim.tv_sec << "." << (juce::int64) status.st_ctim.tv_nsec;
}

RegularFile::Reader::~Reader()
{
    if (descriptor >= 0)
        close(descriptor);
}

juce::int64 RegularFile::Reader::readAt(juce::int64 position, void* buffer, size_t count) const
{
    if (descriptor < 0 || position < 0)
        return -1;
    if (position >= size)
        return 0;
    count = (size_t) juce::jmin((juce::int64) count, size - position);
    for (;;)
    {
        const auto got = pread(descriptor, buffer, count, (off_t) position);
        if (got >= 0)
            return (juce::int64) got;
        if (errno != EINTR)
            return -1;
    }
}

RegularFile::Outcome RegularFile::load(const juce::File& file, size_t maxBytes, juce::MemoryBlock& data, Longer longer)
{
    data.reset();
    const Reader opened(file);
    if (opened.outcome != Outcome::read)
        return opened.outcome;
    const bool cutShort = longer == Longer::cutShort;
    if (!cutShort && (juce::uint64) opened.size > (juce::uint64) maxBytes)
        return Outcome::tooLarge;
    const bool pastItsSize = longer == Longer::refusedPastItsSize;
    if (pastItsSize)
        maxBytes = (size_t) opened.size;

    // The size may change while the file is read, and files of /proc claim none at all: the
    // limit holds for what is actually read.
    juce::MemoryBlock content;
    // Room for what the file claims and a byte more to see it end: a large file is not moved
    // while it grows.
    if ((juce::uint64) opened.size < (juce::uint64) maxBytes)
        content.setSize((size_t) opened.size + 1);
    {
        juce::MemoryOutputStream out(content, false);
        char buffer[65536];
        size_t total = 0;
        for (;;)
        {
            const auto got = ::read(opened.descriptor, buffer, sizeof(buffer));
            if (got < 0 && errno == EINTR)
                continue;
            if (got < 0)
                return Outcome::unreadable;
            if ((size_t) got > maxBytes - total && !cutShort)
                return pastItsSize ? Outcome::notRegular : Outcome::tooLarge;
            if (got == 0)
                break;
            const auto kept = juce::jmin((size_t) got, maxBytes - total);
            total += kept;
            out.write(buffer, kept);
            if (total == maxBytes && cutShort)
                break;
        }
    }
    data.swapWith(content);
    return Outcome::read;
}

bool RegularFile::read(const juce::File& file, size_t maxBytes, juce::MemoryBlock& data, Longer longer)
{
    return load(file, maxBytes, data, longer) == Outcome::read;
}

RegularFile::Outcome RegularFile::loadText(const juce::File& file, size_t maxBytes, juce::String& text)
{
    text.clear();
    juce::MemoryBlock data;
    const auto outcome = load(file, maxBytes, data);
    if (outcome == Outcome::read && !data.isEmpty())
        text = StringTools::textFromBytes(data.getData(), data.getSize());
    return outcome;
}

juce::String RegularFile::readText(const juce::File& file, size_t maxBytes)
{
    juce::String text;
    loadText(file, maxBytes, text);
    return text;
}

bool RegularFile::isRegularFile(const juce::File& file)
{
    struct stat status;
    return file.getFullPathName().isNotEmpty() && stat(file.getFullPathName().toRawUTF8(), &status) == 0 &&
           S_ISREG(status.st_mode);
}

juce::Array<juce::File> RegularFile::findFiles(const juce::File& folder, const juce::String& wildcard, bool ignoreCase)
{
    Walk walk;
    walk.wildcard = wildcard;
    walk.ignoreCase = ignoreCase;
    struct stat status;
    const auto path = folder.getFullPathName();
    if (path.isEmpty() || stat(path.toRawUTF8(), &status) != 0 || !S_ISDIR(status.st_mode))
        return {};
    walk.enterFolder(path, status);
    walk.followLinks();
    return walk.found;
}
