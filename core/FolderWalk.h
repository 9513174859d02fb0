#pragma once

#include <juce_core/juce_core.h>

#include <functional>
#include <vector>

#include <sys/stat.h>

/** Lists what a folder of the user's own or of a package holds (sounds, presets, themes, concept
    and page files, recent progressions, packages): every folder is visited once, told apart by
    its device and inode, however many links lead into it or back up the tree, so that no
    arrangement of links repeats a folder or loops. (The framework's own walk tells folders apart
    by the path it entered them by: two links to one folder double the walk at every level.)

    A walk is bounded: it reads at most `Options::entries` names in at most `Options::folders`
    folders, checked before it takes each one, and what lies beyond is left out; a listing cut so
    is noted for the user (takeFoldersListedInPart). It never enters a folder of the kernel's own
    file systems (/proc, /sys, /dev and whatever is mounted of them elsewhere): /proc leads back to
    the whole machine through every process's root, working folder and open files. A link leads
    anywhere, so these bounds, not the folder's name, decide what a walk costs. Every walk of such
    a folder goes through here.
*/
class FolderWalk
{
public:
    /** The most names (files, folders, links, anything a folder lists) one walk reads. A library
        as users keep one in these folders holds some thousands of files: presets in a few hundred
        packages with a cover and an info text each, SoundFonts with their gain files, themes,
        concept and page files. 100,000 is ten times a library of 10,000 presets, so that no such
        library is cut short, while a walk this long takes a few tens of milliseconds. */
    static constexpr int maxEntries = 100000;

    /** The most folders one walk takes in, the walked folder included: ten times the 1,000
        folders of such a library in packages of ten presets. */
    static constexpr int maxFolders = 10000;

    /** The bounds of the walk of the presets folder by the preset tag database's scan, which runs
        on a thread of its own. The largest library the database is made for holds 200,000
        presets: in packages of ten, each with a cover and an info text, 260,000 names in 20,000
        folders, which these leave uncut. A walk this long takes a few hundred milliseconds. */
    static constexpr int maxLibraryEntries = 300000;
    static constexpr int maxLibraryFolders = 30000;

    /** What a walk lists. */
    enum class Find
    {
        /** Regular files and links to them; pipes, devices and links to them are left out. */
        files,
        /** Folders and links to them, the walked folder itself not. */
        folders
    };

    /** What a link to a folder leads to. */
    enum class Links
    {
        /** Its folder is walked like any other, once everything reached without a link is done. */
        follow,
        /** Its folder is not walked (it is still listed when folders are found). */
        doNotEnter
    };

    struct Options
    {
        Find find = Find::files;
        /** Subfolders are walked too. */
        bool recursive = true;
        /** The names listed: one pattern, or several separated by ";" or ",", each with "*" and
            "?" as fnmatch(3) takes them. */
        juce::String wildcard = "*";
        bool ignoreCase = false;
        Links links = Links::follow;
        /** The bounds of the walk (names read, folders taken in). */
        int entries = maxEntries;
        int folders = maxFolders;
        /** Asked before each name the walk reads and each folder it takes in, on the walk's
            thread: when it answers true, the walk ends there with what it has found, and notes no
            listing cut for the user. A name or a folder may cost an allocation, and an allocation
            seconds on a heap a fork left copy-on-write, so the look comes before every one of
            them; it must be cheap (a flag's look). None: the walk runs whole. For a walk on a
            worker that its owner may ask to stop (a quit). */
        std::function<bool()> shouldStop;
    };

    /** What `folder` holds, by `options`: each file and each folder once however many links lead
        to it. What is reached without a link comes first, depth first, each folder in the order
        the file system lists it; then what only a link reaches, in the order the links were met.
        Nothing when `folder` is no folder. Any thread (reads the disk). */
    static juce::Array<juce::File> find(const juce::File& folder, const Options& options);

    /** A file found by findWithModificationTimes: its path below the walked folder, names
        separated by "/" (through the link it was reached by, as `find` gives it), and when it was
        last changed: milliseconds since 1970 in whole seconds, as
        juce::File::getLastModificationTime gives them on this system; for a link to a file, the
        time of the file it leads to. */
    struct TimedFile
    {
        juce::String relativePath;
        juce::int64 modifiedMs = 0;
    };

    /** The files `find` lists with `Find::files`, in the same order, each with its modification
        time, taken where the walk meets the file: by its name in the folder open at that moment,
        not by its whole path again. Any thread (reads the disk). */
    static std::vector<TimedFile> findWithModificationTimes(const juce::File& folder, const Options& options);

    /** A regular file met by visitWithoutLinks: its name in the folder open at the descriptor
        `folder` (valid during the call) and its status, taken without following a link. */
    using Visitor = std::function<void(int folder, const char* name, const struct stat& status)>;

    /** Calls `visit` for every regular file whose name matches `options` in `folder` and, when
        `options.recursive`, its subfolders, all reached from `root` without a link: `folder` is
        `root` or lies below it, every folder below `root` is opened without following a link and
        checked to be the very folder its parent listed, and links are neither entered nor
        visited. `visit` may therefore act on a file through the folder's descriptor
        (`unlinkat`) and never reaches outside `root`'s tree, whatever links lie in it or are
        swapped in while the walk runs. Bounded as `find`, without a note for the user. Any thread
        (reads the disk). */
    static void visitWithoutLinks(const juce::File& root, const juce::File& folder, const Options& options,
                                  const Visitor& visit);

    /** The same walk of the folder open at the descriptor `folder` (which stays open; the caller
        reached it without a link below its own root): what it holds is visited wherever the
        folder's path leads by now. Any thread (reads the disk). */
    static void visitWithoutLinks(int folder, const Options& options, const Visitor& visit);

    /** The folders whose listing by `find` stopped at its bound since the last call, each folder
        once in the life of the process, for the user to be told that it is listed in part. Any
        thread. */
    static juce::StringArray takeFoldersListedInPart();
};
