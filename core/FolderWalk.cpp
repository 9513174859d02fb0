#include "core/FolderWalk.h"

#include <algorithm>
#include <set>
#include <utility>
#include <vector>

#include <dirent.h>
#include <sys/stat.h>

namespace
{
    /** What one walk has seen: folders and files by device and inode, what it found, the folders
        waiting to be listed (the next one last) and the links met, taken once the folders reached
        without a link are done. */
    class FolderWalkState
    {
    public:
        explicit FolderWalkState(const FolderWalk::Options& walkOptions)
            : options(walkOptions), wildcards(juce::StringArray::fromTokens(walkOptions.wildcard, ";,", "\"'"))
        {
            wildcards.trim();
            wildcards.removeEmptyStrings();
        }

        juce::Array<juce::File> walk(const juce::String& top, const struct stat& status)
        {
            folders.insert({status.st_dev, status.st_ino});
            list(top);
            listWaitingFolders();
            // Folders that links lead to may hold more links: they join the end of the list.
            for (size_t i = 0; i < links.size(); ++i)
            {
                const auto link = links[i];
                struct stat target;
                if (stat(link.toRawUTF8(), &target) != 0)
                    continue;
                if (S_ISDIR(target.st_mode))
                    reach(link, target, options.links == FolderWalk::Links::follow);
                else if (S_ISREG(target.st_mode))
                    addFileIfNew(link, target);
                listWaitingFolders();
            }
            return found;
        }

    private:
        using Identity = std::pair<dev_t, ino_t>;

        const FolderWalk::Options& options;
        juce::StringArray wildcards;
        std::set<Identity> folders, files;
        juce::Array<juce::File> found;
        std::vector<juce::String> waiting;
        std::vector<juce::String> links;

        bool matches(const juce::String& path) const
        {
            const auto name = path.fromLastOccurrenceOf("/", false, false);
            for (const auto& wildcard : wildcards)
                if (name.matchesWildcard(wildcard, options.ignoreCase))
                    return true;
            return false;
        }

        void addFileIfNew(const juce::String& path, const struct stat& status)
        {
            if (options.find == FolderWalk::Find::files && matches(path) &&
                files.insert({status.st_dev, status.st_ino}).second)
                found.add(juce::File(path));
        }

        /** A folder met for the first time is listed when it is a folder found, and walked (after
            the folder that holds it) when the walk goes down and `mayWalk`. */
        void reach(const juce::String& path, const struct stat& status, bool mayWalk)
        {
            if (!folders.insert({status.st_dev, status.st_ino}).second)
                return;
            if (options.find == FolderWalk::Find::folders && matches(path))
                found.add(juce::File(path));
            if (options.recursive && mayWalk)
                waiting.push_back(path);
        }

        void listWaitingFolders()
        {
            while (!waiting.empty())
            {
                const auto path = std::move(waiting.back());
                waiting.pop_back();
                list(path);
            }
        }

        /** Takes in what one folder holds; its subfolders wait to be walked in the order it lists
            them, once it is closed (a deep tree then holds one open folder at a time). */
        void list(const juce::String& path)
        {
            DIR* folder = opendir(path.toRawUTF8());
            if (folder == nullptr)
                return;
            std::vector<std::pair<juce::String, struct stat>> subfolders;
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
                    links.push_back(child);
                else if (S_ISDIR(childStatus.st_mode))
                    subfolders.emplace_back(child, childStatus);
                else if (S_ISREG(childStatus.st_mode))
                    addFileIfNew(child, childStatus);
            }
            closedir(folder);
            const auto firstWaiting = waiting.size();
            for (const auto& [subfolder, status] : subfolders)
                reach(subfolder, status, true);
            // The first subfolder is walked first.
            std::reverse(waiting.begin() + (std::ptrdiff_t) firstWaiting, waiting.end());
        }
    };
}

juce::Array<juce::File> FolderWalk::find(const juce::File& folder, const Options& options)
{
    const auto path = folder.getFullPathName();
    struct stat status;
    if (path.isEmpty() || stat(path.toRawUTF8(), &status) != 0 || !S_ISDIR(status.st_mode))
        return {};
    return FolderWalkState(options).walk(path, status);
}
