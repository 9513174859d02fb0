#pragma once

#include <juce_core/juce_core.h>

/** Lists what a folder of the user's own or of a package holds (sounds, presets, themes, concept
    and page files, recent progressions, packages): every folder is visited once, told apart by
    its device and inode, however many links lead into it or back up the tree, so that no
    arrangement of links repeats a folder or loops, and a walk costs what the folders hold. (The
    framework's own walk tells folders apart by the path it entered them by: two links to one
    folder double the walk at every level.) Every walk of such a folder goes through here.
*/
class FolderWalk
{
public:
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
        /** The names listed: one pattern, or several separated by ";" or ",", as the framework's
            walks take them. */
        juce::String wildcard = "*";
        bool ignoreCase = false;
        Links links = Links::follow;
    };

    /** What `folder` holds, by `options`: each file and each folder once however many links lead
        to it. What is reached without a link comes first, depth first, each folder in the order
        the file system lists it; then what only a link reaches, in the order the links were met.
        Nothing when `folder` is no folder. Any thread (reads the disk). */
    static juce::Array<juce::File> find(const juce::File& folder, const Options& options);
};
