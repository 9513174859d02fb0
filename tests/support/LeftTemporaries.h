#pragma once

#include <gtest/gtest.h>
#include <juce_core/juce_core.h>

#include <unistd.h>

/** A folder as a killed import or save leaves it: the writer's temporary files, some hours old,
    among files of the user's own with names close to theirs, a temporary file another process is
    writing right now, a folder and links named as temporary files, and temporary files of the
    form other programs (and earlier versions of this one) write. */
namespace testing_support::left_temporaries
{
    /** Temporary files as this writer names them. */
    inline const juce::StringArray leftBehind{".Groove 1.pge.larkmoor-0123456789abcdef.tmp",
                                              ".cover.png.larkmoor-0000000089abcdef.tmp",
                                              ".fileData.xml.larkmoor-000000000000002a.tmp"};

    /** Everything else in the folder: none of it is the writer's leftover. */
    inline const juce::StringArray kept{
        ".Groove 1.pge.tmp",                           // no digits
        "Groove 1.pge.tmp",                            // not hidden
        ".Groove 1.pge.zz.tmp",                        // not hex
        ".notes.1.tmp",                                // too few digits for the writer
        ".Groove 1.pge.0123456789abcdef.tmp",          // another program's (and earlier versions')
        ".cover.png.89abcdef.tmp",                     // as earlier versions wrote fewer digits
        ".Groove 1.pge.larkmoor-0123456789ABCDEF.tmp", // capitals
        ".Groove 1.pge.larkmoor-0123456789abcdef0.tmp",
        ".Groove 1.pge.larkmoor-123456789abcdef.tmp",
        ".Groove 1.pge.other-0123456789abcdef.tmp",
        ".larkmoor-0123456789abcdef.tmp", // no name before the digits
        "x.larkmoor-0123456789abcdef.tmp",
        ".Groove 1.pge.larkmoor-0123456789abcdef.tmp.bak",
        ".Busy.pge.larkmoor-fedcba9876543210.tmp", // changed a moment ago: another process writes it
        ".Folder.larkmoor-0123456789abcdef.tmp",   // a folder
        ".Link.larkmoor-0123456789abcdef.tmp",     // a link to the user's file
        ".Hard.larkmoor-0123456789abcdef.tmp",     // a second name of the user's file
    };

    /** Fills `folder` with `leftBehind` and `kept`. */
    inline void plant(const juce::File& folder)
    {
        const auto hoursAgo = juce::Time::getCurrentTime() - juce::RelativeTime::hours(3);
        ASSERT_TRUE(folder.createDirectory());
        for (const auto& name : leftBehind)
        {
            ASSERT_TRUE(folder.getChildFile(name).replaceWithText("half a preset"));
            ASSERT_TRUE(folder.getChildFile(name).setLastModificationTime(hoursAgo));
        }
        for (const auto& name : kept)
        {
            const auto file = folder.getChildFile(name);
            if (name.startsWith(".Folder"))
            {
                ASSERT_TRUE(file.createDirectory());
            }
            else if (name.startsWith(".Link"))
            {
                ASSERT_EQ(symlink("Groove 1.pge.tmp", file.getFullPathName().toRawUTF8()), 0);
            }
            else if (name.startsWith(".Hard"))
            {
                ASSERT_EQ(link(folder.getChildFile("Groove 1.pge.tmp").getFullPathName().toRawUTF8(),
                               file.getFullPathName().toRawUTF8()),
                          0);
            }
            else
            {
                ASSERT_TRUE(file.replaceWithText("the user's own"));
            }
            if (!name.startsWith(".Busy") && !name.startsWith(".Link"))
            {
                ASSERT_TRUE(file.setLastModificationTime(hoursAgo));
            }
        }
    }

    /** The names in `folder` that are no folder of the test's own, sorted. */
    inline juce::StringArray namesIn(const juce::File& folder, const juce::StringArray& subfolders = {})
    {
        juce::StringArray names;
        for (const auto& entry : juce::RangedDirectoryIterator(folder, false, "*", juce::File::findFilesAndDirectories,
                                                               juce::File::FollowSymlinks::no))
            if (!subfolders.contains(entry.getFile().getFileName()))
                names.add(entry.getFile().getFileName());
        names.sort(false);
        return names;
    }

    /** `kept` and `others`, sorted. */
    inline juce::StringArray keptAnd(const juce::StringArray& others)
    {
        auto names = kept;
        names.addArray(others);
        names.sort(false);
        return names;
    }
}
