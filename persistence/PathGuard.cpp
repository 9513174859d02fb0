/*
 * Decides whether paths taken from outside text stay inside a folder. isPlainRelativePath judges
 * the text alone, and liesInside resolves both paths with weakly_canonical and compares them
 * component by component. ResolvedFolder keeps the folder's given and resolved spellings and
 * strips either one from a target. It resolves each subfolder on the way once through check,
 * caching the result in checkedFolders, and then looks only at whether the last name is a link,
 * following it only when it is. Targets spelled under neither prefix fall back to liesInside.
 */
#include "persistence/PathGuard.h"

#include <algorithm>
#include <filesystem>
#include <optional>
#include <string_view>
#include <system_error>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

namespace
{
    // weakly_canonical resolves the links of the existing leading part and normalizes the rest;
    // when it reports an error the path is only normalized lexically, so its links are then not
    // followed.
    std::filesystem::path resolvedPath(const juce::File& file)
    {
        std::error_code error;
        const std::filesystem::path path(file.getFullPathName().toStdString());
        auto result = std::filesystem::weakly_canonical(path, error);
        return error ? path.lexically_normal() : result;
    }

    /** The part of `path` after the folder `prefix` and its separator; none when `path` is not
        spelled under `prefix`. */
    std::optional<std::string_view> below(std::string_view path, const std::string& prefix)
    {
        // Example: path "/a/bc" with prefix "/a/b" passes the compare but fails the separator test
        // below, so a sibling whose name merely starts with the folder's name is not below it; a
        // path as long as the prefix (the folder itself) gives none.
        if (prefix.empty() || path.size() <= prefix.size() || path.compare(0, prefix.size(), prefix) != 0)
            return std::nullopt;
        // A prefix ending in "/" already holds the separator: prefix "/" and path "/x" give "x".
        if (prefix.back() == '/')
            return path.substr(prefix.size());
        if (path[prefix.size()] != '/')
            return std::nullopt;
        return path.substr(prefix.size() + 1);
    }

    std::string joined(const std::string& folder, std::string_view name)
    {
        std::string path = folder;
        if (path.empty() || path.back() != '/')
            path += '/';
        path.append(name);
        return path;
    }

    /** Calls `visit` with each non-empty component of `path`, separated by "/". */
    template <typename Visit> void forEachComponent(std::string_view path, Visit&& visit)
    {
        // Example: "a//b/" visits "a" and then "b"; the empty pieces between doubled separators
        // and after a trailing one are skipped, and end is capped at the size so start leaves the
        // loop.
        for (size_t start = 0; start < path.size();)
        {
            const auto end = std::min(path.find('/', start), path.size());
            if (end > start)
                visit(path.substr(start, end - start));
            start = end + 1;
        }
    }
}

bool PathGuard::isPlainRelativePath(const juce::String& path)
{
    if (path.isEmpty())
        return false;

    const auto first = path[0];
    // A ":" as second character reads as a drive letter ("C:foo") and is refused, even though "C"
    // alone would be a plain name.
    if (first == '/' || first == '\\' || first == '~' || (path.length() > 1 && path[1] == ':'))
        return false;

    juce::StringArray components;
    // Either separator splits, so "a\..\b" is refused just like "a/../b".
    components.addTokens(path, "/\\", "");
    for (const auto& component : components)
        if (component == "." || component == "..")
            return false;
    return true;
}

bool PathGuard::liesInside(const juce::File& target, const juce::File& folder)
{
    if (target == juce::File() || folder == juce::File())
        return false;

    // Both sides are resolved the same way, so a folder reached through a link still matches a
    // target spelled through its real path.
    const auto inner = resolvedPath(target);
    const auto outer = resolvedPath(folder);

    auto i = inner.begin();
    // Each folder component must equal the target's component at the same place; a target with
    // fewer components fails.
    for (auto o = outer.begin(); o != outer.end(); ++o)
    {
        // A trailing separator of the folder gives an empty last component.
        if (o->empty() && std::next(o) == outer.end())
            break;
        if (i == inner.end() || *i != *o)
            return false;
        ++i;
    }
    // Strictly inside: at least one non-empty component must remain.
    for (; i != inner.end(); ++i)
        if (!i->empty())
            return true;
    return false;
}

// given keeps the spelling as passed, resolved the form with links resolved; for a default File,
// resolved stays empty and below() never matches it.
PathGuard::ResolvedFolder::ResolvedFolder(const juce::File& folderToResolve)
    : folder(folderToResolve), given(folderToResolve.getFullPathName().toStdString())
{
    if (folder != juce::File())
        resolved = resolvedPath(folder).string();
}

bool PathGuard::ResolvedFolder::liesInsideResolved(const std::string& path) const
{
    return below(path, resolved).has_value();
}

bool PathGuard::ResolvedFolder::holds(const juce::File& target) const
{
    if (target == juce::File() || folder == juce::File())
        return false;

    const auto path = target.getFullPathName().toStdString();
    // The given spelling is tried first, so a target built from the same folder object is split
    // without touching the disk; the resolved spelling catches targets built from the folder's
    // real path.
    auto rest = below(path, given);
    if (!rest)
        rest = below(path, resolved);
    if (!rest)
        return liesInside(target, folder);

    // The last non-empty component is the file name and everything before it is the subfolder to
    // check; a rest made only of separators leaves name empty and is refused.
    bool plain = true;
    std::string_view name;
    forEachComponent(*rest,
                     [&](std::string_view component)
                     {
                         plain = plain && component != "." && component != "..";
                         name = component;
                     });
    if (!plain || name.empty())
        return false;

    // The folders on the way are resolved, and their links listed, once each.
    const auto subfolder = rest->substr(0, (size_t) (name.data() - rest->data()));
    auto checked = checkedFolders.find(subfolder);
    if (checked == checkedFolders.end())
        checked = checkedFolders.emplace(std::string(subfolder), check(subfolder)).first;
    if (checked->second.resolved.empty())
        return false;
    const auto file = joined(checked->second.resolved, name);
    if (checked->second.listed)
    {
        // In a listed folder, a name that is not among its links is a plain entry or absent, and
        // counts as inside with no further disk call.
        if (checked->second.links.count(name) == 0)
            return true;
    }
    else
    {
        // A folder that could not be listed is asked per file with lstat; a missing file or one
        // that is no link counts as inside.
        struct stat status;
        if (lstat(file.c_str(), &status) != 0 || !S_ISLNK(status.st_mode))
            return true;
    }
    std::error_code error;
    // A link as last component is resolved fully: one that leads nowhere makes canonical fail, and
    // one that leads anywhere but strictly below the resolved folder is refused too.
    const auto linked = std::filesystem::canonical(file, error).string();
    return !error && liesInsideResolved(linked);
}

PathGuard::ResolvedFolder::CheckedFolder PathGuard::ResolvedFolder::check(std::string_view subfolder) const
{
    // Walks down from the resolved folder one component at a time with lstat, so every link on the
    // way is seen; once a component is missing, exists stays false and later components are only
    // joined.
    auto current = resolved;
    bool exists = true;
    forEachComponent(subfolder,
                     [&](std::string_view component)
                     {
                         if (current.empty())
                             return;
                         auto next = joined(current, component);
                         struct stat status;
                         exists = exists && lstat(next.c_str(), &status) == 0;
                         if (exists && S_ISLNK(status.st_mode))
                         {
                             std::error_code error;
                             next = std::filesystem::canonical(next, error).string();
                             // A link on the way may lead to the folder itself or below it; a
                             // failed resolution or any other target clears next, and the early
                             // return above then keeps current empty to the end.
                             if (error || (next != resolved && !liesInsideResolved(next)))
                                 next.clear();
                         }
                         current = std::move(next);
                     });

    // The third field is listed: for a missing subfolder it is true with no links, so every name
    // below it counts as inside without another disk call.
    CheckedFolder result{current, {}, !exists};
    if (current.empty() || !exists)
        return result;
    // DT_UNKNOWN entries, from file systems that give no type, are checked with fstatat without
    // following links; if opendir fails, listed stays false and holds falls back to lstat per
    // name.
    if (auto* listing = opendir(current.c_str()))
    {
        result.listed = true;
        while (auto* entry = readdir(listing))
        {
            struct stat status;
            if (entry->d_type == DT_LNK ||
                (entry->d_type == DT_UNKNOWN &&
                 fstatat(dirfd(listing), entry->d_name, &status, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(status.st_mode)))
                result.links.emplace(entry->d_name);
        }
        closedir(listing);
    }
    return result;
}
