#include "persistence/OpenFolder.h"

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
    /** Folders are opened for reading (a walk lists them, a flush needs more than a path) and
        never wait: a named pipe put in a folder's place is refused, not opened. */
    constexpr int folderFlags = O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NONBLOCK;

    /** The mode folders are made with, as the framework makes them (the umask applies). */
    constexpr mode_t folderMode = 0777;
}

OpenFolder::OpenFolder(int descriptorToOwn, const juce::File& reachedBy) : fd(descriptorToOwn), file(reachedBy) {}

OpenFolder::~OpenFolder()
{
    close(fd);
}

OpenFolder::Ptr OpenFolder::byPath(const juce::File& folder, Make make)
{
    if (folder == juce::File() || (make == Make::yes && !folder.createDirectory()))
        return nullptr;
    const int descriptor = open(folder.getFullPathName().toRawUTF8(), folderFlags);
    if (descriptor < 0)
        return nullptr;
    return Ptr(new OpenFolder(descriptor, folder));
}

OpenFolder::Ptr OpenFolder::subfolder(const juce::String& relativePath, Make make) const
{
    if (relativePath.isEmpty())
    {
        const int again = fcntl(fd, F_DUPFD_CLOEXEC, 0);
        return again < 0 ? nullptr : Ptr(new OpenFolder(again, file));
    }

    int parent = fd;
    auto reached = file;
    for (const auto& name : juce::StringArray::fromTokens(relativePath, "/", ""))
    {
        int next = -1;
        if (name.isNotEmpty() && name != "." && name != "..")
        {
            // Made where missing; whatever already holds the name (a link among them) is then
            // opened without following it, and only a folder opens.
            if (make == Make::no || mkdirat(parent, name.toRawUTF8(), folderMode) == 0 || errno == EEXIST)
                next = openat(parent, name.toRawUTF8(), folderFlags | O_NOFOLLOW);
        }
        if (parent != fd)
            close(parent);
        if (next < 0)
            return nullptr;
        parent = next;
        reached = reached.getChildFile(name);
    }
    if (parent == fd)
        return nullptr;
    return Ptr(new OpenFolder(parent, reached));
}
