#pragma once

#include <juce_core/juce_core.h>

#include <functional>
#include <map>
#include <set>
#include <string>
#include <string_view>

/** Checks of paths that come from outside text (headers of imported containers), so that no such
    text can place a file outside the folder it is meant for.
*/
class PathGuard
{
public:
    /** True when `path` is a relative path made of plain names: not empty, not absolute (no
        leading "/", "\" or "~", no drive letter), and without a "." or ".." component ("/" and "\"
        both separate components). Any thread. */
    static bool isPlainRelativePath(const juce::String& path);

    /** True when `target` lies strictly inside `folder`, compared component by component after
        symbolic links of the existing part of both paths are resolved; a link inside the folder
        that leads elsewhere therefore does not count as inside. Any thread (reads the disk). */
    static bool liesInside(const juce::File& target, const juce::File& folder);

    /** A folder resolved once, for checking many targets against it (the pieces of a container
        import, before the user is asked about them): each check reads only the components of the
        target below the folder, and each folder below it only once. A check is no promise about
        a later write by the path: what is written below a checked folder is written through
        descriptors opened from it without following a link (OpenFolder).
    */
    class ResolvedFolder
    {
    public:
        /** Resolves the symbolic links of the existing part of `folder`. Reads the disk. */
        explicit ResolvedFolder(const juce::File& folder);

        /** What liesInside(target, folder) answers, with two differences that only refuse more:
            a link below the folder that leads nowhere, and a "." or ".." component of the
            target, do not count as inside. Folders below the folder are resolved, and their
            links listed, on their first check and remembered for the life of this object, which
            therefore should not outlive the work it is made for (a folder or link made later is
            not seen). A target
            spelled under neither the folder's given nor its resolved path is resolved whole.
            One thread at a time (reads the disk). */
        bool holds(const juce::File& target) const;

    private:
        /** A folder below the folder: where it leads and which of its entries are links. */
        struct CheckedFolder
        {
            /** The resolved path; "" when the folder leads out of the folder or nowhere. */
            std::string resolved;
            std::set<std::string, std::less<>> links;
            /** False when the folder exists but could not be listed: its files are then looked
                at one by one. */
            bool listed = false;
        };

        bool liesInsideResolved(const std::string& resolvedPath) const;
        CheckedFolder check(std::string_view subfolder) const;

        juce::File folder;
        std::string given, resolved;
        /** By their path relative to the folder. */
        mutable std::map<std::string, CheckedFolder, std::less<>> checkedFolders;
    };
};
