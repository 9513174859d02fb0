// The sounds folders: which names are offered, which file a sound name picks, which names are
// refused, and what a gain file gives.

#include "support/SoundFontFixture.h"

#include <cmath>
#include <limits>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

namespace
{
    // Where a test file goes: `common` picks the shared folder instead of the user's folder.
    struct Place
    {
        bool common;
        // Relative to the chosen folder; it may name subfolders, which addFile is relied on to
        // create.
        const char* path;
    };

    // Fixture that adds holdOnly to SoundFontFixture, whose userFolder, commonFolder, addFile and
    // library() every test here uses.
    struct Library : SoundFontFixture
    {
        /** Empties both sounds folders, then puts a small file at each place. */
        void holdOnly(const std::vector<Place>& files)
        {
            // Deleting and recreating both folders makes each table case start empty, so files of
            // an earlier case cannot show up in the next. A failing ASSERT_TRUE here only returns
            // from holdOnly, which is why callers wrap it in ASSERT_NO_FATAL_FAILURE.
            ASSERT_TRUE(userFolder.deleteRecursively() && userFolder.createDirectory());
            ASSERT_TRUE(commonFolder.deleteRecursively() && commonFolder.createDirectory());
            for (auto& place : files)
                addFile(place.common ? commonFolder : userFolder, place.path);
        }
    };
}

// The table pairs folder contents with the names findSoundFontNames is expected to offer. A name
// is the file name without .sf2 or .sf3 and without one trailing underscore, gathered from both
// folders and their subfolders, each once, and ordered without regard to case.
TEST_F(Library, offeredNames)
{
    struct Case
    {
        const char* name;
        std::vector<Place> files;
        juce::StringArray expected;
    };
    // Traced: "Lead__.sf2" loses ".sf2" and then a single underscore, giving "Lead_". "_.sf2"
    // leaves the empty name, which is still offered.
    const std::vector<Case> cases{
        {"an underscore variant and another format count once",
         {{false, "Strings.sf2"}, {false, "Strings_.sf3"}, {false, "Pad.sf3"}},
         {"Pad", "Strings"}},
        {"a lone underscore gives the empty name", {{false, "_.sf2"}}, {""}},
        {"only one trailing underscore is dropped", {{false, "Lead__.sf2"}}, {"Lead_"}},
        {"subfolders are searched", {{false, "keys/old/Organ.sf2"}}, {"Organ"}},
        {"both folders, sorted without regard to case",
         {{false, "bass.sf2"}, {true, "Choir.sf3"}, {true, "bass.sf3"}, {false, "Air.sf2"}},
         {"Air", "bass", "Choir"}},
        {"names differing in case are different names", {{false, "Pad.sf2"}, {true, "pad.sf2"}}, {"Pad", "pad"}},
        {"other files and upper-case extensions are not offered",
         {{false, "Notes.txt"}, {false, "Loud.SF2"}, {false, "Pianogain.txt"}},
         {}},
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // A failed reset of the folders ends the whole test here, rather than checking a listing
        // left over from the previous case.
        ASSERT_NO_FATAL_FAILURE(holdOnly(c.files));

        auto names = library().findSoundFontNames();
        // Names equal but for letter case have no order among themselves.
        for (int i = 1; i < names.size(); ++i)
            if (names[i - 1].equalsIgnoreCase(names[i]) && names[i - 1] > names[i])
                names.getReference(i - 1).swapWith(names.getReference(i));
        // Joining with "|" makes both lists one string each, so a failure prints them whole.
        EXPECT_EQ(names.joinIntoString("|"), c.expected.joinIntoString("|"));
    }
}

TEST_F(Library, manyFilesOfferEachNameOnceSortedWithoutRegardToCase)
{
    // 1,000 names in folders of 100 in the user's folder, each again as "_.sf3" in the shared
    // folder, every third also in capitals: 2,334 files, 1,334 names.
    juce::StringArray expected;
    // i / 100 spreads the names over ten subfolders set0 to set9, so the walk has to enter each of
    // them.
    for (int i = 0; i < 1000; ++i)
    {
        const auto name = "Sound " + juce::String(i);
        addFile(userFolder, "set" + juce::String(i / 100) + "/" + name + ".sf2");
        addFile(commonFolder, name + "_.sf3");
        expected.add(name);
        // i % 3 == 0 holds for 334 of the values 0 to 999. The upper-case copies such as "SOUND 3"
        // differ only in case and so count as names of their own.
        if (i % 3 == 0)
        {
            addFile(userFolder, name.toUpperCase() + ".sf2");
            expected.add(name.toUpperCase());
        }
    }

    const auto names = library().findSoundFontNames();
    // An equal count shows that each name appears once, although most of them exist as two or
    // three files.
    EXPECT_EQ(names.size(), expected.size());
    // Checking neighbours is enough, because case-insensitive comparison is transitive.
    for (int i = 1; i < names.size(); ++i)
        EXPECT_LE(names[i - 1].compareIgnoreCase(names[i]), 0) << names[i - 1] << " before " << names[i];
    auto sortedNames = names;
    // Sorting both lists with case kept compares their contents whatever order the library gives
    // names that are equal but for case.
    sortedNames.sort(false);
    expected.sort(false);
    EXPECT_EQ(sortedNames, expected);
}

// A link "back" inside "a" points at the user folder, so the folder can be reached from itself.
// The search must end and offer Bells once, not once per lap.
TEST_F(Library, symbolicLinkCyclesAreNotFollowedForever)
{
    addFile(userFolder, "a/Bells.sf2");
    const auto loop = userFolder.getChildFile("a/back");
    // POSIX symlink returns 0 on success. The target is absolute, so the link resolves the same
    // from any working directory.
    ASSERT_EQ(symlink(userFolder.getFullPathName().toRawUTF8(), loop.getFullPathName().toRawUTF8()), 0);

    EXPECT_EQ(library().findSoundFontNames().joinIntoString("|"), "Bells");
}

TEST_F(Library, missingFoldersOfferNothing)
{
    // The user folder does not exist, and a default juce::File stands for the shared folder.
    const SoundFontLibrary missing(userFolder.getChildFile("none"), juce::File());
    EXPECT_TRUE(missing.findSoundFontNames().isEmpty());
    // The sentinel shows that a failed search leaves the out parameter untouched, with no Grand
    // Piano fallback, since no folder exists.
    juce::String resolved = "unchanged";
    EXPECT_FALSE(missing.findSoundFontFile("Pad", resolved).exists());
    EXPECT_EQ(resolved, "unchanged");
}

// From the cases: the shared folder is tried before the user's. Within a folder the order is
// Name.sf2, Name_.sf2, Name.sf3, Name_.sf3, and only regular files directly inside the folder
// count. A missing name falls back to Grand Piano, but only from the user's folder.
TEST_F(Library, soundNamePicksItsFile)
{
    struct Case
    {
        const char* name;
        std::vector<Place> files;
        const char* soundName;
        Place expectedFile; // path null: nothing found
        const char* expectedName;
    };
    // Traced for the order case: Pad.sf2 is absent, so Pad_.sf2 wins over the .sf3 files that are
    // present.
    const std::vector<Case> cases{
        {"plain .sf2 in the user's folder", {{false, "Pad.sf2"}}, "Pad", {false, "Pad.sf2"}, "Pad"},
        {"only the underscore .sf3 variant", {{false, "Strings_.sf3"}}, "Strings", {false, "Strings_.sf3"}, "Strings"},
        {"order: .sf2, _.sf2, .sf3, _.sf3",
         {{false, "Pad_.sf3"}, {false, "Pad.sf3"}, {false, "Pad_.sf2"}},
         "Pad",
         {false, "Pad_.sf2"},
         "Pad"},
        {"the shared folder comes first", {{false, "Pad.sf2"}, {true, "Pad.sf3"}}, "Pad", {true, "Pad.sf3"}, "Pad"},
        {"a folder with the file's name does not count",
         {{false, "Pad.sf2/inner.txt"}, {false, "Pad.sf3"}},
         "Pad",
         {false, "Pad.sf3"},
         "Pad"},
        {"subfolders are not searched for the file",
         {{false, "keys/Pad.sf2"}, {false, "Grand Piano.sf2"}},
         "Pad",
         {false, "Grand Piano.sf2"},
         "Grand Piano"},
        {"a missing sound falls back to the user's Grand Piano",
         {{false, "Grand Piano_.sf3"}},
         "Choir",
         {false, "Grand Piano_.sf3"},
         "Grand Piano"},
        {"a shared Grand Piano is no fallback", {{true, "Grand Piano.sf2"}}, "Choir", {false, nullptr}, ""},
        {"a shared Grand Piano is found by its name",
         {{true, "Grand Piano.sf2"}},
         "Grand Piano",
         {true, "Grand Piano.sf2"},
         "Grand Piano"},
        {"letter case of the name counts", {{false, "pad.sf2"}}, "Pad", {false, nullptr}, ""},
        {"nothing at all", {}, "Pad", {false, nullptr}, ""},
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        ASSERT_NO_FATAL_FAILURE(holdOnly(c.files));

        juce::String resolved;
        const auto file = library().findSoundFontFile(c.soundName, resolved);
        // Cases where nothing is found check only that no existing file came back; resolved is not
        // compared.
        if (c.expectedFile.path == nullptr)
        {
            EXPECT_FALSE(file.exists()) << file.getFullPathName();
            continue;
        }
        // juce::File equality compares the full paths.
        EXPECT_EQ(file, (c.expectedFile.common ? commonFolder : userFolder).getChildFile(c.expectedFile.path));
        EXPECT_EQ(resolved, c.expectedName);
    }
}

TEST_F(Library, namesThatLeaveTheSoundsFolderAreRefused)
{
    // Each name would reach a real SoundFont if it were used as a path.
    const auto outside = addFile(userFolder.getParentDirectory(), "Outside.sf2");
    // Inner.sf2 really exists, so a refusal of "sub/Inner" is not just a missing file.
    addFile(userFolder, "sub/Inner.sf2");
    addFile(userFolder, "Grand Piano.sf2");

    // The names cover parent steps, both kinds of separator, an absolute path with ".sf2" dropped,
    // the home shorthand, a bare "..", a newline and the control character 0x7f.
    const juce::StringArray refused{"../Outside",
                                    "../sounds-user/Grand Piano",
                                    "sub/Inner",
                                    "sub\\Inner",
                                    outside.getFullPathName().dropLastCharacters(4),
                                    "~/Outside",
                                    "..",
                                    "Grand\nPiano",
                                    juce::String("Grand") + juce::String::charToString(0x7f)};
    for (auto& name : refused)
    {
        SCOPED_TRACE(name.quoted().toStdString());
        EXPECT_FALSE(SoundFontLibrary::isAcceptableSoundName(name));
        juce::String resolved;
        // A refused name is treated like a missing one: the user's Grand Piano is returned and its
        // name reported.
        EXPECT_EQ(library().findSoundFontFile(name, resolved), userFolder.getChildFile("Grand Piano.sf2"));
        EXPECT_EQ(resolved, "Grand Piano");
    }

    // CharPointer_UTF8 reads the literal's bytes as UTF-8. The empty name, a dot, underscores and
    // non-ASCII letters are accepted.
    for (auto* name : {"Grand Piano", "Saw Lead 1", "msg_synth_strings_2", "", "a.b", "Ünïcode"})
        EXPECT_TRUE(SoundFontLibrary::isAcceptableSoundName(juce::CharPointer_UTF8(name))) << name;
}

TEST_F(Library, gainFileBelongsToItsSoundFont)
{
    struct Case
    {
        const char* soundFont;
        const char* gainFile;
    };
    // The gain file sits beside the SoundFont and is named from the file name without its
    // extension, trailing underscore kept, plus "gain.txt". ".sf2" inside a folder name stays as
    // it is, and an upper-case extension gives an empty path.
    const std::vector<Case> cases{
        {"/s/Strings_.sf3", "/s/Strings_gain.txt"},
        {"/s/Grand Piano.sf2", "/s/Grand Pianogain.txt"},
        {"/s/x.sf2.d/Pad.sf2", "/s/x.sf2.d/Padgain.txt"},
        {"/s/Pad.SF2", ""},
    };
    for (auto& c : cases)
        EXPECT_EQ(SoundFontLibrary::getGainFile(juce::File(c.soundFont)).getFullPathName(), c.gainFile) << c.soundFont;
}

TEST_F(Library, gainFileText)
{
    struct Case
    {
        const char* text;
        double expected;
    };
    // Expected readings: leading blanks are skipped and text after the number is ignored. Empty or
    // blank text, NaN and either infinity give 1.0. Text without a number and negatives give 0.0,
    // and values above 10 give 10.0, so "25" reads as 10.
    const std::vector<Case> cases{
        {"0.5\n", 0.5},  {"\n 2.25 \n", 2.25}, {"1.5 loud", 1.5}, {"", 1.0},    {" \n ", 1.0},
        {"loud", 0.0},   {"-3", 0.0},          {"25", 10.0},      {"nan", 1.0}, {"1e999", 1.0},
        {"-1e999", 1.0}, {"0", 0.0},           {"0.\n5", 0.5},
    };
    for (auto& c : cases)
    {
        const double gain = SoundFontLibrary::parseGainText(c.text);
        // Checked apart, because a NaN result would otherwise only show up as an inequality.
        EXPECT_TRUE(std::isfinite(gain)) << c.text;
        EXPECT_DOUBLE_EQ(gain, c.expected) << juce::String(c.text).quoted();
    }
}

TEST_F(Library, gainFileOnDisk)
{
    const auto soundFont = addFile(userFolder, "Pad.sf2");
    const auto gainFile = userFolder.getChildFile("Padgain.txt");

    // Without a gain file, readGain gives the neutral 1.0.
    EXPECT_DOUBLE_EQ(SoundFontLibrary::readGain(soundFont), 1.0) << "no gain file";

    ASSERT_TRUE(gainFile.replaceWithText("0.5\n"));
    EXPECT_DOUBLE_EQ(SoundFontLibrary::readGain(soundFont), 0.5);

    // The text would parse to 0.5, but 5000 trailing spaces make the file too large, so readGain
    // gives 1.0.
    ASSERT_TRUE(gainFile.replaceWithText("0.5" + juce::String::repeatedString(" ", 5000)));
    EXPECT_DOUBLE_EQ(SoundFontLibrary::readGain(soundFont), 1.0) << "oversized";

    // A folder takes the gain file's name.
    ASSERT_TRUE(gainFile.deleteFile() && gainFile.createDirectory());
    EXPECT_DOUBLE_EQ(SoundFontLibrary::readGain(soundFont), 1.0) << "a folder";

    // A pipe would block the reading, a device or a file of /proc feed bytes without end.
    for (const char* target : {(const char*) nullptr, "/dev/zero", "/proc/self/pagemap"})
    {
        // Removes whatever the previous pass left in the gain file's place, whether a folder, a
        // link or a pipe.
        ASSERT_TRUE(gainFile.deleteRecursively());
        const auto path = gainFile.getFullPathName().toRawUTF8();
        // A null target makes a named pipe with mkfifo; the others become symbolic links. Getting
        // 1.0 back also shows that readGain returned instead of blocking.
        ASSERT_EQ(target != nullptr ? symlink(target, path) : mkfifo(path, 0644), 0);
        EXPECT_DOUBLE_EQ(SoundFontLibrary::readGain(soundFont), 1.0) << (target != nullptr ? target : "a pipe");
    }
    gainFile.deleteFile();
}
