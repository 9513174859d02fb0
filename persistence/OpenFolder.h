#pragma once

#include <juce_core/juce_core.h>

#include <memory>

/** A folder held open by its descriptor, for writes that must stay where they were checked: a
    file made, renamed or removed relative to it lands in this very folder, whatever its path
    leads to by then (a folder swapped for a link, or moved, after it was opened).

    The folder the product writes into is opened once by its path: a link the user placed there
    (a presets folder moved to another disk) is followed at that moment. Below it, every folder is
    reached component by component from its parent's descriptor without following a link, so that
    a link inside, already there or swapped in later, leads nowhere.
*/
class OpenFolder
{
public:
    using Ptr = std::shared_ptr<const OpenFolder>;

    /** Whether missing folders are made on the way. */
    enum class Make
    {
        no,
        yes
    };

    /** Opens `folder` by its path, following a link there; with `Make::yes` it and its parents
        are made first where missing. Null when it is no folder or cannot be opened. Any thread
        (reads the disk). */
    static Ptr byPath(const juce::File& folder, Make make);

    /** The folder at `relativePath` below this one: plain names separated by "/", each opened
        from its parent's descriptor without following a link and checked to be a folder; with
        `Make::yes` each is made first where missing. "" is this folder again. Null when a
        component is a link, no folder, empty, "." or "..", or cannot be made or opened. Any
        thread (reads the disk). */
    Ptr subfolder(const juce::String& relativePath, Make make) const;

    /** The descriptor, open for the life of this object. */
    int descriptor() const noexcept { return fd; }

    /** The path the folder was reached by, for what is shown to the user; writes never go by it. */
    const juce::File& getFile() const noexcept { return file; }

    ~OpenFolder();

private:
    OpenFolder(int descriptorToOwn, const juce::File& reachedBy);

    int fd;
    juce::File file;

    JUCE_DECLARE_NON_COPYABLE(OpenFolder)
};
