#include "core/FolderWalk.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <set>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <fnmatch.h>
#include <linux/magic.h>
#include <sys/vfs.h>
#include <unistd.h>

namespace
{
    using Identity = std::pair<dev_t, ino_t>;

    Identity identityOf(const struct stat& status)
    {
        return {status.st_dev, status.st_ino};
    }

    struct IdentityHash
    {
        size_t operator()(const Identity& identity) const noexcept
        {
            return std::hash<ino_t>()(identity.second) * 31u + std::hash<dev_t>()(identity.first);
        }
    };

    /** The folders of the kernel's own file systems, where they are mounted. */
    constexpr const char* kernelFolders[] = {"/proc", "/sys", "/dev"};

    /** True for a file system of the kernel's own: processes (which lead back to every folder
        of the machine), devices and the kernel's state, and the kinds mounted below /sys and
        /dev. */
    bool isKernelFileSystem(const struct statfs& status)
    {
        switch ((std::uint32_t) status.f_type)
        {
            case PROC_SUPER_MAGIC:
            case SYSFS_MAGIC:
            case DEVPTS_SUPER_MAGIC:
            case CGROUP_SUPER_MAGIC:
            case CGROUP2_SUPER_MAGIC:
            case DEBUGFS_MAGIC:
            case TRACEFS_MAGIC:
            case SECURITYFS_MAGIC:
            case BPF_FS_MAGIC:
            case PSTOREFS_MAGIC: return true;
            default: return false;
        }
    }

    /** True when `realPath` (a path without links) is one of the kernel's folders or lies below
        one: a container's /dev or /sys/fs/cgroup is an ordinary memory file system. */
    bool liesInKernelFolder(const char* realPath)
    {
        for (const auto* folder : kernelFolders)
        {
            const auto length = std::strlen(folder);
            if (std::strncmp(realPath, folder, length) == 0 && (realPath[length] == 0 || realPath[length] == '/'))
                return true;
        }
        return false;
    }

    /** The folders whose listing was cut, each told about once in the process. */
    struct ListedInPart
    {
        std::mutex lock;
        std::set<std::string> noted;
        juce::StringArray untold;
    };

    ListedInPart& listedInPart()
    {
        static ListedInPart record;
        return record;
    }

    /** One walk: what it has seen (folders and files by device and inode), what it found, the
        folders waiting to be listed (the next one last), the links met (taken once the folders
        reached without a link are done) and how much of its bounds it has used. */
    class FolderWalkState
    {
    public:
        /** A walk that opens its folders by their paths relative to the folder open at `base`
            (AT_FDCWD for absolute paths). With a `visitor` it follows no link and hands the
            matching files to it instead of listing them. */
        FolderWalkState(const FolderWalk::Options& walkOptions, int base, const FolderWalk::Visitor* visitor,
                        bool withModificationTimes = false)
            : options(walkOptions), baseDescriptor(base), fileVisitor(visitor), timesWanted(withModificationTimes)
        {
            for (auto pattern : juce::StringArray::fromTokens(walkOptions.wildcard, ";,", "\"'"))
                if (pattern.trim().isNotEmpty())
                    wildcards.push_back(pattern.trim().toStdString());
            for (const auto* folder : kernelFolders)
                if (struct stat status; stat(folder, &status) == 0)
                    kernelFolderIdentities.push_back(identityOf(status));
        }

        /** Walks from `top` (relative to the base; "" for the base itself), whose status is
            `status`. */
        void walk(const std::string& top, const struct stat& status)
        {
            topLength = top.empty() || top.back() == '/' ? top.size() : top.size() + 1;
            folders.insert(identityOf(status));
            ++foldersTaken;
            list(top, identityOf(status), true);
            listWaitingFolders();
            // Folders that links lead to may hold more links: they join the end of the list.
            for (size_t i = 0; i < links.size() && !stopped; ++i)
            {
                const auto link = links[i];
                struct stat target;
                if (stat(link.c_str(), &target) != 0)
                    continue;
                if (S_ISDIR(target.st_mode))
                {
                    if (!leadsIntoKernelFolder(link))
                        reach(link, target, options.links == FolderWalk::Links::follow, true);
                }
                // A file is listed wherever it lies: its reader opens it without waiting and reads
                // it only up to its limit.
                else if (S_ISREG(target.st_mode) && options.find == FolderWalk::Find::files && matches(nameOf(link)))
                {
                    addFileIfNew(link, target);
                }
                listWaitingFolders();
            }
        }

        juce::Array<juce::File> found;
        /** What is found instead, when the walk takes modification times. */
        std::vector<FolderWalk::TimedFile> timedFiles;
        /** The walk left out what lay beyond one of its bounds. */
        bool cut = false;

    private:
        struct Waiting
        {
            std::string path;
            Identity identity;
            /** On another file system than the folder it was met in (a link's, a mount point). */
            bool onAnotherFileSystem;
        };

        const FolderWalk::Options& options;
        const int baseDescriptor;
        const FolderWalk::Visitor* const fileVisitor;
        const bool timesWanted;
        /** The bytes of every path before the part below the walked folder. */
        size_t topLength = 0;
        std::vector<std::string> wildcards;
        std::vector<Identity> kernelFolderIdentities;
        std::unordered_set<Identity, IdentityHash> folders, files;
        std::vector<Waiting> waiting;
        std::vector<std::string> links;
        int entriesRead = 0, foldersTaken = 0;
        /** No more names may be read: the bound of entries is used up, or the walk was asked to
            stop. */
        bool stopped = false;

        /** Asks whether the walk is to stop; true (and the walk stopped) when it is. */
        bool isToStop()
        {
            if (options.shouldStop != nullptr && options.shouldStop())
                stopped = true;
            return stopped;
        }

        static const char* nameOf(const std::string& path)
        {
            const auto slash = path.rfind('/');
            return path.c_str() + (slash == std::string::npos ? 0 : slash + 1);
        }

        /** The path is whole and plain already: the walked folder's full path and names. */
        static juce::File fileOf(const std::string& path)
        {
            return juce::File::createFileWithoutCheckingPath(juce::String(juce::CharPointer_UTF8(path.c_str())));
        }

        bool matches(const char* name) const
        {
            const int flags = options.ignoreCase ? FNM_CASEFOLD : 0;
            return std::any_of(wildcards.begin(), wildcards.end(),
                               [&](const std::string& wildcard)
                               { return fnmatch(wildcard.c_str(), name, flags) == 0; });
        }

        static bool isOnKernelFileSystem(const std::string& path)
        {
            struct statfs status;
            return statfs(path.c_str(), &status) != 0 || isKernelFileSystem(status);
        }

        /** True when the link leads to or below one of the kernel's folders. */
        static bool leadsIntoKernelFolder(const std::string& link)
        {
            char resolved[PATH_MAX];
            return realpath(link.c_str(), resolved) == nullptr || liesInKernelFolder(resolved);
        }

        bool isKernelFolder(const Identity& identity) const
        {
            return std::find(kernelFolderIdentities.begin(), kernelFolderIdentities.end(), identity) !=
                   kernelFolderIdentities.end();
        }

        void addFileIfNew(const std::string& path, const Identity& identity)
        {
            if (files.insert(identity).second)
                found.add(fileOf(path));
        }

        void addFileIfNew(const std::string& path, const struct stat& status)
        {
            if (!files.insert(identityOf(status)).second)
                return;
            if (timesWanted)
                timedFiles.push_back({juce::String(juce::CharPointer_UTF8(path.c_str() + topLength)),
                                      (juce::int64) status.st_mtim.tv_sec * 1000});
            else
                found.add(fileOf(path));
        }

        /** A folder met for the first time is listed when it is a folder found, and walked
            (after the folder that holds it) when the walk goes down and `mayWalk`. A folder on
            another file system than the one that holds it (a link's, a mount point) is first
            checked not to be the kernel's. */
        void reach(const std::string& path, const struct stat& status, bool mayWalk, bool onAnotherFileSystem)
        {
            const auto identity = identityOf(status);
            if (stopped || isToStop() || folders.count(identity) != 0 || isKernelFolder(identity))
                return;
            // Listing a folder checks its file system on the opened folder; one that is only
            // found, not walked, is checked here (a walk without links finds no folders).
            if (onAnotherFileSystem && fileVisitor == nullptr && isOnKernelFileSystem(path))
                return;
            // Past the bound of folders no folder is taken in; those taken are still listed.
            if (foldersTaken >= options.folders)
            {
                cut = true;
                return;
            }
            folders.insert(identity);
            ++foldersTaken;
            if (options.find == FolderWalk::Find::folders && fileVisitor == nullptr && matches(nameOf(path)))
                found.add(fileOf(path));
            if (options.recursive && mayWalk)
                waiting.push_back({path, identity, onAnotherFileSystem});
        }

        void listWaitingFolders()
        {
            while (!waiting.empty() && !stopped)
            {
                const auto next = std::move(waiting.back());
                waiting.pop_back();
                list(next.path, next.identity, next.onAnotherFileSystem);
            }
        }

        /** Opens the folder at `path`, checked to be the folder with `identity` (so that one
            swapped in since it was met is left alone) and, when it is `onAnotherFileSystem` than
            the folder it was met in, on no file system of the kernel's (a folder on its parent's
            file system is on one the parent's check passed). */
        int openFolder(const std::string& path, const Identity& identity, bool onAnotherFileSystem) const
        {
            // Without a visitor, the path may lead through links; with one it never does: every
            // folder but the first is a subfolder checked by its identity.
            const int flags =
                O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NONBLOCK | (fileVisitor != nullptr ? O_NOFOLLOW : 0);
            const int descriptor = openat(baseDescriptor, path.empty() ? "." : path.c_str(), flags);
            if (descriptor < 0)
                return -1;
            struct stat status;
            struct statfs fileSystem;
            if (fstat(descriptor, &status) != 0 || identityOf(status) != identity ||
                (onAnotherFileSystem && (fstatfs(descriptor, &fileSystem) != 0 || isKernelFileSystem(fileSystem))))
            {
                close(descriptor);
                return -1;
            }
            return descriptor;
        }

        /** Takes in what one folder holds; its subfolders wait to be walked in the order it lists
            them, once it is closed (a deep tree then holds one open folder at a time). The kind
            of each name comes from the listing itself where the file system gives it; only
            folders and the files that match are looked at. */
        void list(const std::string& path, const Identity& identity, bool onAnotherFileSystem)
        {
            const int descriptor = openFolder(path, identity, onAnotherFileSystem);
            if (descriptor < 0)
                return;
            DIR* folder = fdopendir(descriptor);
            if (folder == nullptr)
            {
                close(descriptor);
                return;
            }
            const bool takesFolders = options.recursive || options.find == FolderWalk::Find::folders;
            const bool takesFiles = options.find == FolderWalk::Find::files;
            const auto prefix = path.empty() || path.back() == '/' ? path : path + "/";
            std::vector<std::pair<std::string, struct stat>> subfolders;
            while (const auto* entry = readdir(folder))
            {
                const char* name = entry->d_name;
                if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0)
                    continue;
                if (entriesRead >= options.entries)
                {
                    stopped = true;
                    cut = true;
                    break;
                }
                if (isToStop())
                    break;
                ++entriesRead;

                auto type = entry->d_type;
                struct stat status;
                bool statusTaken = false;
                const auto takeStatus = [&]
                {
                    statusTaken = statusTaken || fstatat(descriptor, name, &status, AT_SYMLINK_NOFOLLOW) == 0;
                    return statusTaken;
                };
                if (type == DT_UNKNOWN)
                {
                    if (!takeStatus())
                        continue;
                    type = S_ISLNK(status.st_mode)   ? DT_LNK
                           : S_ISDIR(status.st_mode) ? DT_DIR
                           : S_ISREG(status.st_mode) ? DT_REG
                                                     : DT_UNKNOWN;
                }

                if (type == DT_LNK)
                {
                    if (fileVisitor == nullptr)
                        links.push_back(prefix + name);
                }
                else if (type == DT_DIR)
                {
                    if (takesFolders && takeStatus() && S_ISDIR(status.st_mode))
                        subfolders.emplace_back(prefix + name, status);
                }
                else if (type == DT_REG && takesFiles && matches(name))
                {
                    // A file listed is told apart by the inode the listing gives and the folder's
                    // device (a file is on its folder's file system): no look at it is needed
                    // unless its time is.
                    if (fileVisitor != nullptr)
                    {
                        if (takeStatus() && S_ISREG(status.st_mode))
                            (*fileVisitor)(descriptor, name, status);
                    }
                    else if (entry->d_ino != 0 && !statusTaken && !timesWanted)
                        addFileIfNew(prefix + name, Identity{identity.first, (ino_t) entry->d_ino});
                    else if (takeStatus() && S_ISREG(status.st_mode))
                        addFileIfNew(prefix + name, status);
                }
            }
            closedir(folder);

            const auto device = identity.first;
            const auto firstWaiting = waiting.size();
            for (const auto& [subfolder, status] : subfolders)
                reach(subfolder, status, true, status.st_dev != device);
            // The first subfolder is walked first.
            std::reverse(waiting.begin() + (std::ptrdiff_t) firstWaiting, waiting.end());
        }
    };

    /** Walks `folder` with `walk` (made for absolute paths) and notes a listing cut short. */
    void walkFolder(const juce::File& folder, FolderWalkState& walk)
    {
        const auto path = folder.getFullPathName();
        struct stat status;
        if (path.isEmpty() || stat(path.toRawUTF8(), &status) != 0 || !S_ISDIR(status.st_mode))
            return;
        walk.walk(path.toStdString(), status);
        if (walk.cut)
        {
            auto& record = listedInPart();
            const std::lock_guard<std::mutex> guard(record.lock);
            if (record.noted.insert(path.toStdString()).second)
                record.untold.add(path);
        }
    }
}

juce::Array<juce::File> FolderWalk::find(const juce::File& folder, const Options& options)
{
    FolderWalkState walk(options, AT_FDCWD, nullptr);
    walkFolder(folder, walk);
    return std::move(walk.found);
}

std::vector<FolderWalk::TimedFile> FolderWalk::findWithModificationTimes(const juce::File& folder,
                                                                         const Options& options)
{
    auto filesOnly = options;
    filesOnly.find = Find::files;
    FolderWalkState walk(filesOnly, AT_FDCWD, nullptr, true);
    walkFolder(folder, walk);
    return std::move(walk.timedFiles);
}

void FolderWalk::visitWithoutLinks(const juce::File& root, const juce::File& folder, const Options& options,
                                   const Visitor& visit)
{
    const auto rootPath = root.getFullPathName();
    if (rootPath.isEmpty() || (folder != root && !folder.isAChildOf(root)))
        return;
    // The root is the product's folder wherever its path leads; below it no name may be a link.
    int descriptor = open(rootPath.toRawUTF8(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NONBLOCK);
    if (folder != root)
    {
        for (const auto& name : juce::StringArray::fromTokens(folder.getRelativePathFrom(root), "/", ""))
        {
            if (descriptor < 0)
                return;
            const int next = name == "." || name == ".." || name.isEmpty()
                                 ? -1
                                 : openat(descriptor, name.toRawUTF8(),
                                          O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NONBLOCK | O_NOFOLLOW);
            close(descriptor);
            descriptor = next;
        }
    }
    if (descriptor < 0)
        return;
    visitWithoutLinks(descriptor, options, visit);
    close(descriptor);
}

void FolderWalk::visitWithoutLinks(int folder, const Options& options, const Visitor& visit)
{
    struct stat status;
    if (fstat(folder, &status) == 0 && S_ISDIR(status.st_mode))
        FolderWalkState(options, folder, &visit).walk({}, status);
}

juce::StringArray FolderWalk::takeFoldersListedInPart()
{
    auto& record = listedInPart();
    const std::lock_guard<std::mutex> guard(record.lock);
    return std::exchange(record.untold, {});
}
