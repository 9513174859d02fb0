// Walking a user's folder: every arrangement of links lists each file once and ends.

#include "core/FolderWalk.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <functional>
#include <set>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
    // Places for one case: root is the folder walked, and outside is a sibling reached only
    // through links. held keeps descriptors open until the struct goes, so the process's
    // /proc/self/fd entries still lead to those folders while the walk runs.
    struct WalkPlaces
    {
        juce::File root, outside;
        /** Folders held open by the test while it walks: /proc/self/fd leads to them. */
        std::vector<int> held;

        /** A folder at `relative` below `folder`, held open: reached through /proc only. */
        void holdOpen(const juce::File& folder, const juce::String& relative)
        {
            const auto at = folder.getChildFile(relative);
            EXPECT_TRUE(at.createDirectory());
            // With O_DIRECTORY the open succeeds only on a folder. The descriptor stays in the
            // process's table so that /proc/self/fd lists it; a failure gives -1, which the next
            // check reports.
            held.push_back(open(at.getFullPathName().toRawUTF8(), O_RDONLY | O_DIRECTORY));
            EXPECT_GE(held.back(), 0);
        }

        // Closes every descriptor that holdOpen kept, so the folders stop being reachable through
        // /proc once the case's places are gone.
        ~WalkPlaces()
        {
            for (const int descriptor : held)
                close(descriptor);
        }

        /** A small file at `relative` below `folder` (its folders made), changed an hour later
            than the one made before it, so that no two files share their time. */
        static void file(const juce::File& folder, const juce::String& relative)
        {
            // Parent folders are made first, so a relative path such as "f3/n.sf2" works in an
            // empty tree.
            const auto target = folder.getChildFile(relative);
            EXPECT_TRUE(target.getParentDirectory().createDirectory());
            EXPECT_TRUE(target.replaceWithText("x"));
            // Each file gets the next distinct time from nextTime. This lets the timed listing
            // tell a file's own time from that of any other file or link.
            EXPECT_TRUE(target.setLastModificationTime(nextTime()));
        }

        /** A link at `relative` below `folder`, leading to `target`; its own time is none of a
            file's. */
        static void link(const juce::File& folder, const juce::String& relative, const juce::File& target)
        {
            const auto at = folder.getChildFile(relative);
            EXPECT_TRUE(at.getParentDirectory().createDirectory());
            // symlink stores the target's full path and does not require the target to exist; the
            // dangling and self-pointing cases rely on that.
            EXPECT_EQ(symlink(target.getFullPathName().toRawUTF8(), at.getFullPathName().toRawUTF8()), 0) << relative;
            // times[0] is the access time, left as it is by UTIME_OMIT. times[1] sets the
            // modification time to whole seconds of the next unique time. AT_SYMLINK_NOFOLLOW
            // stamps the link itself, not its target, so a walk that reported a link's time
            // instead of its file's would fail the check on modifiedMs.
            const struct timespec times[2] = {{0, UTIME_OMIT}, {(time_t) nextTime().toMilliseconds() / 1000, 0}};
            EXPECT_EQ(utimensat(AT_FDCWD, at.getFullPathName().toRawUTF8(), times, AT_SYMLINK_NOFOLLOW), 0);
        }

        // The counter is static, so it is shared by every call in the process across all tests.
        // The first call gives the start time plus one hour, the second plus two, and so on; no
        // value ever repeats.
        static juce::Time nextTime()
        {
            static int made = 0;
            return juce::Time(2020, 0, 1, 0, 0) + juce::RelativeTime::hours(++made);
        }
    };

    // realpath resolves every link and every "." and "..", and fails on a dangling or looping
    // path. On failure this returns an empty File, so a missing path can never compare equal to a
    // listed one.
    juce::File realFile(const juce::File& file)
    {
        char resolved[PATH_MAX];
        return juce::File(realpath(file.getFullPathName().toRawUTF8(), resolved) != nullptr ? juce::String(resolved)
                                                                                            : juce::String());
    }

    /** Below `base`: "files" with 30 files, and "folders" with 30 folders of one file each. */
    struct ThirtyOfEach
    {
        // Makes files/n0.sf2 to n29.sf2 and folders/f0/n.sf2 to f29/n.sf2: thirty matching files
        // either way. In manyFolders a walk also takes in 31 folders, the walked one included.
        explicit ThirtyOfEach(const juce::File& base)
            : manyFiles(base.getChildFile("files")), manyFolders(base.getChildFile("folders"))
        {
            for (int i = 0; i < 30; ++i)
            {
                WalkPlaces::file(manyFiles, "n" + juce::String(i) + ".sf2");
                WalkPlaces::file(manyFolders, "f" + juce::String(i) + "/n.sf2");
            }
        }

        juce::File manyFiles, manyFolders;
    };
}

TEST(FolderWalk, everyArrangementOfLinksListsEachFileOnceAndEnds)
{
    // Each variant below copies sounds and changes one field, so each case exercises one switch:
    // not entering folder links, listing top-level folders, not recursing, or ignoring letter
    // case.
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
            // The last folder links back to f0 only when a ring is wanted; otherwise it gets no
            // links (-1).
            const int next = i + 1 < length ? i + 1 : backToTheStart ? 0 : -1;
            if (next >= 0)
                for (const char* name : {"a", "b"})
                    WalkPlaces::link(p.outside, folder(i) + "/" + name, p.outside.getChildFile(folder(next)));
        }
        for (const char* name : {"a", "b"})
            WalkPlaces::link(p.root, name, p.outside.getChildFile(folder(0)));
    };
    // The expected listing for a chain: each chain file once, under outside/ because listings are
    // compared by real path, sorted as the results are at 926.
    auto chainFiles = [](int length)
    {
        juce::StringArray names;
        for (int i = 0; i < length; ++i)
            names.add("outside/f" + juce::String(i) + "/n" + juce::String(i) + ".sf2");
        names.sort(false);
        return names.joinIntoString(" ");
    };

    // Options are held by reference to the locals above, which outlive the loop that uses them.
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
             // root/self leads back to root, so entering it would start the same walk again.
             WalkPlaces::link(p.root, "self", p.root);
         },
         sounds, "root/Pad.sf2"},
        {"two self-links",
         [](WalkPlaces& p)
         {
             WalkPlaces::file(p.root, "Pad.sf2");
             WalkPlaces::file(p.root, "keys/Organ.sf3");
             WalkPlaces::link(p.root, "self", p.root);
             // keys/up leads from a subfolder back to root: a loop two levels deep, still expected
             // to list Organ.sf3 once.
             WalkPlaces::link(p.root, "keys/up", p.root);
         },
         sounds, "root/Pad.sf2 root/keys/Organ.sf3"},
        {"two links to one folder inside, two to one outside",
         [](WalkPlaces& p)
         {
             WalkPlaces::file(p.root, "sub/Pad.sf2");
             // sub is reachable directly and through x and y. Bells.sf2 is reachable only through
             // m1 and m2, yet it too must appear once.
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
        {"two hundred files, each also reached through a link of its own and a link to their folder",
         [](WalkPlaces& p)
         {
             for (int i = 0; i < 200; ++i)
             {
                 WalkPlaces::file(p.root, "many/n" + juce::String(i) + ".sf2");
                 // Each of the 200 files is reached three ways: directly, through its own link in
                 // "again", and through manyAgain. The identity check at 924 catches any second
                 // listing.
                 WalkPlaces::link(p.root, "again/n" + juce::String(i) + ".sf2",
                                  p.root.getChildFile("many/n" + juce::String(i) + ".sf2"));
             }
             WalkPlaces::link(p.root, "manyAgain", p.root.getChildFile("many"));
         },
         sounds,
         []
         {
             juce::StringArray names;
             for (int i = 0; i < 200; ++i)
                 names.add("root/many/n" + juce::String(i) + ".sf2");
             names.sort(false);
             return names.joinIntoString(" ");
         }()},
        {"a link loop across folders",
         [](WalkPlaces& p)
         {
             WalkPlaces::file(p.root, "A/a.sf2");
             WalkPlaces::file(p.root, "B/b.sf2");
             // A and B lead into each other, a loop across two folders.
             WalkPlaces::link(p.root, "A/toB", p.root.getChildFile("B"));
             WalkPlaces::link(p.root, "B/toA", p.root.getChildFile("A"));
         },
         sounds, "root/A/a.sf2 root/B/b.sf2"},
        {"a dangling link and a link to itself",
         [](WalkPlaces& p)
         {
             WalkPlaces::file(p.root, "Pad.sf2");
             // gone.sf2 dangles and me.sf2 points at itself, so neither resolves to a file even
             // though both names match the wildcard.
             WalkPlaces::link(p.root, "gone.sf2", p.root.getChildFile("nowhere.sf2"));
             WalkPlaces::link(p.root, "me.sf2", p.root.getChildFile("me.sf2"));
         },
         sounds, "root/Pad.sf2"},
        {"links to files: one inside counts once under its own name, one outside under the link's",
         [](WalkPlaces& p)
         {
             WalkPlaces::file(p.root, "sub/Pad.sf2");
             // Again.sf2 leads to a file already in the tree, so only sub/Pad.sf2 counts. Near.sf2
             // and Near.sf3 both lead to Far.sf2, which counts once.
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
             // Notes.txt fails the wildcard and Loud.SF2 fails the case-sensitive match. The FIFO
             // and the link to a character device match by name but are not regular files.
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
             // With ignoreCase the uppercase extension matches, so both files are listed.
             WalkPlaces::file(p.root, "Loud.SF2");
         },
         anyCase, "root/Loud.SF2 root/Pad.sf2"},
        {"links to folders not entered: the link to a file still counts",
         [](WalkPlaces& p)
         {
             WalkPlaces::file(p.root, "sub/Pad.sf2");
             WalkPlaces::file(p.outside, "more/Bells.sf2");
             // With doNotEnter, neither the folder link m nor self is followed. Bells.sf2 is still
             // listed, reached through the file link Near.sf2.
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
             // Non-recursive: sub is not entered, and neither is the self link.
             WalkPlaces::link(p.root, "self", p.root);
         },
         flat, "root/Pad.sf2"},
        // Through the processes' roots, working folders and open folders /proc leads everywhere:
        // to a folder only this test holds open, too.
        {"links to the processes",
         [](WalkPlaces& p)
         {
             WalkPlaces::file(p.root, "Pad.sf2");
             WalkPlaces::file(p.outside, "held/Hidden.sf2");
             // Hidden.sf2 lives in a folder this process holds open, so /proc/self/fd leads to it.
             // It must not be listed, which means the walk must not find its way in through /proc.
             p.holdOpen(p.outside, "held");
             WalkPlaces::link(p.root, "processes", juce::File("/proc"));
             WalkPlaces::link(p.root, "me", juce::File("/proc/self"));
         },
         sounds, "root/Pad.sf2"},
        {"folders, each once: two links to one package, a self-link, a dangling link",
         [](WalkPlaces& p)
         {
             // Folders, not recursive: Alpha, Beta and, through its link, Gamma. AlphaAgain and
             // AlphaOnceMore are Alpha again; self is root itself; gone dangles; loose.pge and
             // Deeper are not listed.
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

    // Each case starts from a fresh folder. base is its real path, so the paths made relative at
    // 916 start with root/ or outside/ even when the temporary folder itself is reached through a
    // link.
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
        // listed collects real paths for the comparison with expected. identities keys each result
        // by device and inode, and stat follows links, so two results that lead to one file
        // collide and the insert returns false.
        for (const auto& file : found)
        {
            const auto real = realFile(file);
            listed.add(real.getRelativePathFrom(base));
            // What can be reached without a link is listed under its own path.
            if (real.isAChildOf(places.root))
            {
                // A file inside root must come back under its real path, not under a link's name.
                EXPECT_EQ(file, real);
            }
            struct stat status;
            ASSERT_EQ(stat(file.getFullPathName().toRawUTF8(), &status), 0);
            EXPECT_TRUE(identities.insert({status.st_dev, status.st_ino}).second) << file.getFullPathName();
        }
        listed.sort(false);
        EXPECT_EQ(listed.joinIntoString(" "), c.expected);

        // With their times: the same files in the same order, by their paths below the walked
        // folder, each with the time of the file itself (not of a link to it).
        if (c.options.find == FolderWalk::Find::files)
        {
            const auto timed = FolderWalk::findWithModificationTimes(places.root, c.options);
            ASSERT_EQ((int) timed.size(), found.size());
            for (size_t i = 0; i < timed.size(); ++i)
            {
                const auto& file = found.getReference((int) i);
                EXPECT_EQ(places.root.getChildFile(timed[i].relativePath), file);
                // getLastModificationTime follows a link to its file, so this matches the file's
                // own time. A link's own time, which is distinct (676), would not match.
                EXPECT_EQ(timed[i].modifiedMs, file.getLastModificationTime().toMilliseconds())
                    << file.getFullPathName();
            }
        }
    }
    // Walking a folder that no longer exists yields empty results from both calls.
    EXPECT_TRUE(temporary.deleteRecursively());
    EXPECT_TRUE(FolderWalk::find(temporary, FolderWalk::Options()).isEmpty()) << "no folder";
    EXPECT_TRUE(FolderWalk::findWithModificationTimes(temporary, FolderWalk::Options()).empty()) << "no folder";
}

TEST(FolderWalk, aWalkTakesNoMoreThanItsBoundsAndNotesAFolderListedInPartOnce)
{
    const auto temporary = juce::File::getSpecialLocation(juce::File::tempDirectory).getChildFile("bounds");
    ASSERT_TRUE(temporary.deleteRecursively() && temporary.createDirectory());
    const auto base = realFile(temporary);
    // takeFoldersListedInPart returns the noted folders and clears them; it is called once first
    // so that notes left by earlier walks do not count here.
    FolderWalk::takeFoldersListedInPart();

    const ThirtyOfEach thirty(base);
    const auto& manyFiles = thirty.manyFiles;
    const auto& manyFolders = thirty.manyFolders;
    const auto machine = base.getChildFile("machine");
    WalkPlaces::file(machine, "Pad.sf2");
    // everything leads to the whole file system, so only the bounds can end this walk.
    WalkPlaces::link(machine, "everything", juce::File("/"));

    // entries caps the names a walk reads, and folders caps the folders it takes in. small bounds
    // both at once.
    FolderWalk::Options tenEntries;
    tenEntries.entries = 10;
    FolderWalk::Options fiveFolders;
    fiveFolders.folders = 5;
    FolderWalk::Options small;
    small.entries = 2000;
    small.folders = 200;

    const struct
    {
        const char* name;
        juce::File folder;
        const FolderWalk::Options& options;
        int listed; // -1: at most the entries of the bound
    } cases[] = {
        {"ten of thirty names", manyFiles, tenEntries, 10},
        // The walked folder and four of its subfolders.
        {"five folders", manyFolders, fiveFolders, 4},
        // "/" holds more than 2,000 names and 200 folders on any machine that runs this.
        {"a link to the whole machine", machine, small, -1},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        const auto found = FolderWalk::find(c.folder, c.options);
        // For a bounded walk whose count cannot be known in advance (-1), only the cap holds.
        // Pad.sf2, reached without a link, must still come first.
        if (c.listed >= 0)
        {
            EXPECT_EQ(found.size(), c.listed);
        }
        else
        {
            EXPECT_LE(found.size(), c.options.entries);
            EXPECT_EQ(found.getFirst(), c.folder.getChildFile("Pad.sf2"))
                << "what is reached without a link comes first";
        }
        // A walk cut short by its bounds notes the walked folder's full path. Running the same
        // walk again notes nothing, because each folder is noted only once.
        EXPECT_EQ(FolderWalk::takeFoldersListedInPart(), juce::StringArray(c.folder.getFullPathName()));
        FolderWalk::find(c.folder, c.options);
        EXPECT_TRUE(FolderWalk::takeFoldersListedInPart().isEmpty()) << "each folder is noted once";
    }

    // Default options are large enough for 30 names and 31 folders, so nothing is noted.
    EXPECT_EQ(FolderWalk::find(manyFiles, FolderWalk::Options()).size(), 30);
    EXPECT_EQ(FolderWalk::find(manyFolders, FolderWalk::Options()).size(), 30);
    EXPECT_TRUE(FolderWalk::takeFoldersListedInPart().isEmpty()) << "a walk within its bounds is whole";
    EXPECT_TRUE(temporary.deleteRecursively());
}

TEST(FolderWalk, aWalkAskedToStopTakesNoFurtherNameNorFolder)
{
    // A walk on a worker that a quit stops: each name it reads and each folder it takes in may
    // cost an allocation, which a heap left copy-on-write by a fork makes slow, so it looks at
    // the stop before each, in a folder of a few names too.
    const auto temporary = juce::File::getSpecialLocation(juce::File::tempDirectory).getChildFile("stops");
    ASSERT_TRUE(temporary.deleteRecursively() && temporary.createDirectory());
    const auto base = realFile(temporary);
    const ThirtyOfEach thirty(base);
    const auto& manyFiles = thirty.manyFiles;
    const auto& manyFolders = thirty.manyFolders;

    using Walk = std::function<int(const juce::File&, const FolderWalk::Options&)>;
    const struct
    {
        const char* name;
        Walk walk; // the files it found or visited
    } walks[] = {
        {"the listing", [](const juce::File& folder, const FolderWalk::Options& options)
         { return FolderWalk::find(folder, options).size(); }},
        {"the listing with times", [](const juce::File& folder, const FolderWalk::Options& options)
         { return (int) FolderWalk::findWithModificationTimes(folder, options).size(); }},
        {"the walk without links",
         [&base](const juce::File& folder, const FolderWalk::Options& options)
         {
             // visitWithoutLinks reports each file through a callback that receives a folder
             // descriptor, a name and the stat; here the callback only counts the calls.
             int visited = 0;
             FolderWalk::visitWithoutLinks(base, folder, options,
                                           [&visited](int, const char*, const struct stat&) { ++visited; });
             return visited;
         }},
    };
    for (const auto& walk : walks)
        for (const auto& folder : {manyFiles, manyFolders})
            for (const int stopAtAsk : {1, 6, 0})
            {
                SCOPED_TRACE(juce::String(walk.name) + " of " + folder.getFileName() + ", stopped at ask " +
                             juce::String(stopAtAsk));
                FolderWalk::takeFoldersListedInPart();
                int asked = 0;
                FolderWalk::Options options;
                // The check counts its calls and answers yes first at call number stopAtAsk; 0
                // never stops. For example, with stopAtAsk 6, calls 1 to 5 return false and call 6
                // returns true.
                options.shouldStop = [&asked, stopAtAsk] { return ++asked >= stopAtAsk && stopAtAsk > 0; };
                const int found = walk.walk(folder, options);
                if (stopAtAsk == 0)
                {
                    // Unstopped, all 30 files are found, with at least one ask before each.
                    EXPECT_EQ(found, 30) << "never stopped: the whole walk";
                    EXPECT_GE(asked, 30);
                }
                else
                {
                    // Each name is preceded by an ask, so at most stopAtAsk - 1 files were taken
                    // before the stop. After a yes, the walk must ask no more.
                    EXPECT_LT(found, stopAtAsk) << "a file found after the stop was asked";
                    EXPECT_EQ(asked, stopAtAsk) << "a stopped walk asks no more";
                }
                // A stop is not a bound, so it must leave no folder noted.
                EXPECT_TRUE(FolderWalk::takeFoldersListedInPart().isEmpty()) << "a stopped walk notes no cut";
            }
    EXPECT_TRUE(temporary.deleteRecursively());
}

TEST(FolderWalk, aWalkWithoutLinksNeverLeavesItsTreeNotEvenWhenFoldersAreSwappedForLinksWhileItRuns)
{
    const auto temporary = juce::File::getSpecialLocation(juce::File::tempDirectory).getChildFile("swaps");
    ASSERT_TRUE(temporary.deleteRecursively() && temporary.createDirectory());
    const auto base = realFile(temporary);
    const auto root = base.getChildFile("root");
    const auto outside = base.getChildFile("outside");
    // The root tree holds a, a/deep and b; linked and file.tmp lead outside, and a walk without
    // links must skip both.
    for (const char* name : {"a/x.tmp", "a/deep/y.tmp", "b/z.tmp"})
        WalkPlaces::file(root, name);
    for (const char* name : {"o.tmp", "deep/y.tmp", "deep/deeper/d.tmp"})
        WalkPlaces::file(outside, name);
    WalkPlaces::link(root, "linked", outside);
    WalkPlaces::link(root, "file.tmp", outside.getChildFile("o.tmp"));

    FolderWalk::Options temporaries;
    temporaries.wildcard = "*.tmp";
    juce::StringArray visited;
    const auto visitor = [&](bool swap)
    {
        // Reads the folder descriptor's target from /proc/self/fd, so visited records where the
        // walk really is, not the name it used. S_ISREG checks that no link or other kind of entry
        // reaches the callback.
        return [&visited, swap, &root, &outside](int folder, const char* name, const struct stat& status)
        {
            EXPECT_TRUE(S_ISREG(status.st_mode));
            char path[PATH_MAX] = {};
            const auto length = readlink(("/proc/self/fd/" + juce::String(folder)).toRawUTF8(), path, sizeof(path) - 1);
            ASSERT_GT(length, 0);
            visited.add(
                juce::File(juce::String(path)).getChildFile(name).getRelativePathFrom(root.getParentDirectory()));
            // At the first file, each top folder goes elsewhere in the tree and a link to the
            // outside folder takes its name: the one being listed, which holds "deep", and the
            // one still waiting.
            if (swap && visited.size() == 1)
                for (const char* top : {"a", "b"})
                {
                    // Moves each top folder aside and puts a link to outside under its old name,
                    // while the walk is under way.
                    ASSERT_TRUE(root.getChildFile(top).moveFileTo(root.getChildFile(juce::String(top) + ".moved")));
                    WalkPlaces::link(root, top, outside);
                }
        };
    };

    // A walk of the whole tree skips linked and file.tmp, leaving the three files.
    FolderWalk::visitWithoutLinks(root, root, temporaries, visitor(false));
    visited.sort(false);
    EXPECT_EQ(visited.joinIntoString(" "), "root/a/deep/y.tmp root/a/x.tmp root/b/z.tmp");

    visited.clear();
    FolderWalk::visitWithoutLinks(root, root.getChildFile("a"), temporaries, visitor(false));
    visited.sort(false);
    EXPECT_EQ(visited.joinIntoString(" "), "root/a/deep/y.tmp root/a/x.tmp") << "a folder below the root";

    visited.clear();
    // A start reached through a link, or lying outside the root, visits nothing at all.
    FolderWalk::visitWithoutLinks(root, root.getChildFile("linked"), temporaries, visitor(false));
    FolderWalk::visitWithoutLinks(root, root.getChildFile("linked/deep"), temporaries, visitor(false));
    FolderWalk::visitWithoutLinks(root, outside, temporaries, visitor(false));
    EXPECT_TRUE(visited.isEmpty()) << "a folder reached through a link, or outside the root: "
                                   << visited.joinIntoString(" ");

    // A folder held open by its descriptor: moved away, a link to the outside folder in its
    // place, it is still the folder walked.
    const int held = open(root.getChildFile("b").getFullPathName().toRawUTF8(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(held, 0);
    ASSERT_TRUE(root.getChildFile("b").moveFileTo(root.getChildFile("b.held")));
    WalkPlaces::link(root, "b", outside);
    visited.clear();
    // The descriptor form walks the folder itself, which /proc shows as b.held. Afterwards the
    // link is removed and the folder's name restored for the next walk.
    FolderWalk::visitWithoutLinks(held, temporaries, visitor(false));
    close(held);
    EXPECT_EQ(visited.joinIntoString(" "), "root/b.held/z.tmp") << "the folder held open";
    ASSERT_TRUE(root.getChildFile("b").deleteFile());
    ASSERT_TRUE(root.getChildFile("b.held").moveFileTo(root.getChildFile("b")));

    visited.clear();
    // With folders swapped for links mid-walk, every visited path must still start with root/;
    // moved folders show up as a.moved or b.moved, never as outside.
    FolderWalk::visitWithoutLinks(root, root, temporaries, visitor(true));
    ASSERT_FALSE(visited.isEmpty());
    for (const auto& path : visited)
        EXPECT_TRUE(path.startsWith("root/")) << path;
    EXPECT_TRUE(temporary.deleteRecursively());
}
