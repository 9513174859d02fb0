// Walking a user's folder: every arrangement of links lists each file once and ends.

#include "core/FolderWalk.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <functional>
#include <set>

#include <sys/stat.h>
#include <unistd.h>

namespace
{
    struct WalkPlaces
    {
        juce::File root, outside;

        /** A small file at `relative` below `folder` (its folders made). */
        static void file(const juce::File& folder, const juce::String& relative)
        {
            const auto target = folder.getChildFile(relative);
            EXPECT_TRUE(target.getParentDirectory().createDirectory());
            EXPECT_TRUE(target.replaceWithText("x"));
        }

        /** A link at `relative` below `folder`, leading to `target`. */
        static void link(const juce::File& folder, const juce::String& relative, const juce::File& target)
        {
            const auto at = folder.getChildFile(relative);
            EXPECT_TRUE(at.getParentDirectory().createDirectory());
            EXPECT_EQ(symlink(target.getFullPathName().toRawUTF8(), at.getFullPathName().toRawUTF8()), 0) << relative;
        }
    };

    juce::File realFile(const juce::File& file)
    {
        char resolved[PATH_MAX];
        return juce::File(realpath(file.getFullPathName().toRawUTF8(), resolved) != nullptr ? juce::String(resolved)
                                                                                            : juce::String());
    }
}

TEST(FolderWalk, everyArrangementOfLinksListsEachFileOnceAndEnds)
{
    FolderWalk::Options sounds;
    sounds.wildcard = "*.sf2;*.sf3";
    FolderWalk::Options recent = sounds;
    recent.links = FolderWalk::Links::doNotEnter;
    FolderWalk::Options packages;
    packages.find = FolderWalk::Find::folders;
    packages.recursive = false;
    packages.links = FolderWalk::Links::doNotEnter;
    FolderWalk::Options flat = sounds;
    flat.recursive = false;
    FolderWalk::Options anyCase = sounds;
    anyCase.ignoreCase = true;

    // A chain of folders outside the walked one, each with two links to the next: what the
    // framework's walk enters two to the power of the chain's length times.
    auto chain = [](WalkPlaces& p, int length, bool backToTheStart)
    {
        auto folder = [](int i) { return "f" + juce::String(i); };
        for (int i = 0; i < length; ++i)
        {
            WalkPlaces::file(p.outside, folder(i) + "/n" + juce::String(i) + ".sf2");
            const int next = i + 1 < length ? i + 1 : backToTheStart ? 0 : -1;
            if (next >= 0)
                for (const char* name : {"a", "b"})
                    WalkPlaces::link(p.outside, folder(i) + "/" + name, p.outside.getChildFile(folder(next)));
        }
        for (const char* name : {"a", "b"})
            WalkPlaces::link(p.root, name, p.outside.getChildFile(folder(0)));
    };
    auto chainFiles = [](int length)
    {
        juce::StringArray names;
        for (int i = 0; i < length; ++i)
            names.add("outside/f" + juce::String(i) + "/n" + juce::String(i) + ".sf2");
        names.sort(false);
        return names.joinIntoString(" ");
    };

    const struct
    {
        const char* name;
        std::function<void(WalkPlaces&)> make;
        const FolderWalk::Options& options;
        juce::String expected; // what is listed, as the real paths below the test's folder, sorted
    } cases[] = {
        {"a self-link",
         [](WalkPlaces& p)
         {
             WalkPlaces::file(p.root, "Pad.sf2");
             WalkPlaces::link(p.root, "self", p.root);
         },
         sounds, "root/Pad.sf2"},
        {"two self-links",
         [](WalkPlaces& p)
         {
             WalkPlaces::file(p.root, "Pad.sf2");
             WalkPlaces::file(p.root, "keys/Organ.sf3");
             WalkPlaces::link(p.root, "self", p.root);
             WalkPlaces::link(p.root, "keys/up", p.root);
         },
         sounds, "root/Pad.sf2 root/keys/Organ.sf3"},
        {"two links to one folder inside, two to one outside",
         [](WalkPlaces& p)
         {
             WalkPlaces::file(p.root, "sub/Pad.sf2");
             WalkPlaces::link(p.root, "x", p.root.getChildFile("sub"));
             WalkPlaces::link(p.root, "y", p.root.getChildFile("sub"));
             WalkPlaces::file(p.outside, "more/Bells.sf2");
             WalkPlaces::link(p.root, "m1", p.outside.getChildFile("more"));
             WalkPlaces::link(p.root, "m2", p.outside.getChildFile("more"));
         },
         sounds, "outside/more/Bells.sf2 root/sub/Pad.sf2"},
        {"a chain of 30 folders with two links each", [&chain](WalkPlaces& p) { chain(p, 30, false); }, sounds,
         chainFiles(30)},
        {"a chain of 30 folders with two links each, closed into a ring",
         [&chain](WalkPlaces& p) { chain(p, 30, true); }, sounds, chainFiles(30)},
        {"a link loop across folders",
         [](WalkPlaces& p)
         {
             WalkPlaces::file(p.root, "A/a.sf2");
             WalkPlaces::file(p.root, "B/b.sf2");
             WalkPlaces::link(p.root, "A/toB", p.root.getChildFile("B"));
             WalkPlaces::link(p.root, "B/toA", p.root.getChildFile("A"));
         },
         sounds, "root/A/a.sf2 root/B/b.sf2"},
        {"a dangling link and a link to itself",
         [](WalkPlaces& p)
         {
             WalkPlaces::file(p.root, "Pad.sf2");
             WalkPlaces::link(p.root, "gone.sf2", p.root.getChildFile("nowhere.sf2"));
             WalkPlaces::link(p.root, "me.sf2", p.root.getChildFile("me.sf2"));
         },
         sounds, "root/Pad.sf2"},
        {"links to files: one inside counts once under its own name, one outside under the link's",
         [](WalkPlaces& p)
         {
             WalkPlaces::file(p.root, "sub/Pad.sf2");
             WalkPlaces::link(p.root, "Again.sf2", p.root.getChildFile("sub/Pad.sf2"));
             WalkPlaces::file(p.outside, "Far.sf2");
             WalkPlaces::link(p.root, "Near.sf2", p.outside.getChildFile("Far.sf2"));
             WalkPlaces::link(p.root, "Near.sf3", p.outside.getChildFile("Far.sf2"));
         },
         sounds, "outside/Far.sf2 root/sub/Pad.sf2"},
        {"a pipe, a device link and other names are left out",
         [](WalkPlaces& p)
         {
             WalkPlaces::file(p.root, "Pad.sf2");
             WalkPlaces::file(p.root, "Notes.txt");
             WalkPlaces::file(p.root, "Loud.SF2");
             EXPECT_EQ(mkfifo(p.root.getChildFile("Pipe.sf2").getFullPathName().toRawUTF8(), 0644), 0);
             WalkPlaces::link(p.root, "Zero.sf2", juce::File("/dev/zero"));
         },
         sounds, "root/Pad.sf2"},
        {"letter case ignored",
         [](WalkPlaces& p)
         {
             WalkPlaces::file(p.root, "Pad.sf2");
             WalkPlaces::file(p.root, "Loud.SF2");
         },
         anyCase, "root/Loud.SF2 root/Pad.sf2"},
        {"links to folders not entered: the link to a file still counts",
         [](WalkPlaces& p)
         {
             WalkPlaces::file(p.root, "sub/Pad.sf2");
             WalkPlaces::file(p.outside, "more/Bells.sf2");
             WalkPlaces::link(p.root, "m", p.outside.getChildFile("more"));
             WalkPlaces::link(p.root, "self", p.root);
             WalkPlaces::link(p.root, "Near.sf2", p.outside.getChildFile("more/Bells.sf2"));
         },
         recent, "outside/more/Bells.sf2 root/sub/Pad.sf2"},
        {"not recursive",
         [](WalkPlaces& p)
         {
             WalkPlaces::file(p.root, "Pad.sf2");
             WalkPlaces::file(p.root, "sub/Organ.sf2");
             WalkPlaces::link(p.root, "self", p.root);
         },
         flat, "root/Pad.sf2"},
        {"folders, each once: two links to one package, a self-link, a dangling link",
         [](WalkPlaces& p)
         {
             WalkPlaces::file(p.root, "Alpha/cover.png");
             WalkPlaces::file(p.root, "Beta/Deeper/x.pge");
             WalkPlaces::file(p.root, "loose.pge");
             WalkPlaces::link(p.root, "AlphaAgain", p.root.getChildFile("Alpha"));
             WalkPlaces::link(p.root, "AlphaOnceMore", p.root.getChildFile("Alpha"));
             WalkPlaces::link(p.root, "self", p.root);
             WalkPlaces::link(p.root, "gone", p.root.getChildFile("nowhere"));
             WalkPlaces::file(p.outside, "Gamma/x.pge");
             WalkPlaces::link(p.root, "Gamma", p.outside.getChildFile("Gamma"));
         },
         packages, "outside/Gamma root/Alpha root/Beta"},
    };

    const auto temporary = juce::File::getSpecialLocation(juce::File::tempDirectory).getChildFile("walks");
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(temporary.deleteRecursively() && temporary.createDirectory());
        const auto base = realFile(temporary);
        WalkPlaces places{base.getChildFile("root"), base.getChildFile("outside")};
        ASSERT_TRUE(places.root.createDirectory() && places.outside.createDirectory());
        c.make(places);

        // Ends however the links go round: the framework's walk would not end here in years.
        const auto found = FolderWalk::find(places.root, c.options);
        juce::StringArray listed;
        std::set<std::pair<dev_t, ino_t>> identities;
        for (const auto& file : found)
        {
            const auto real = realFile(file);
            listed.add(real.getRelativePathFrom(base));
            // What can be reached without a link is listed under its own path.
            if (real.isAChildOf(places.root))
            {
                EXPECT_EQ(file, real);
            }
            struct stat status;
            ASSERT_EQ(stat(file.getFullPathName().toRawUTF8(), &status), 0);
            EXPECT_TRUE(identities.insert({status.st_dev, status.st_ino}).second) << file.getFullPathName();
        }
        listed.sort(false);
        EXPECT_EQ(listed.joinIntoString(" "), c.expected);
    }
    EXPECT_TRUE(temporary.deleteRecursively());
    EXPECT_TRUE(FolderWalk::find(temporary, FolderWalk::Options()).isEmpty()) << "no folder";
}
