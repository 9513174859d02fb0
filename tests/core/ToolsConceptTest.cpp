/*
 * Checks how concept names are gathered from a folder of .pge files and how a name and a seed
 * resolve to one file. Each case gets a fresh ConceptFolder of placeholder files, which is deleted
 * afterwards. filesReachedBySeeds samples many seeds to see which files a concept can resolve to
 * at all. The seeded choice is checked against publishedIndexFor, a separate restatement of
 * juce::Random's bounded draw. The random seed, the single-file seed and names that would reach
 * outside the folder each get tests of their own.
 */
#include "core/Tools.h"

#include <gtest/gtest.h>

#include <set>

namespace
{
    /** A fresh folder under the test's temporary folder, removed afterwards. */
    struct ConceptFolder
    {
        ConceptFolder()
        {
            // getNonexistentChildFile picks a name not yet taken, so each case starts with an
            // empty folder of its own.
            folder = juce::File::getSpecialLocation(juce::File::tempDirectory)
                         .getNonexistentChildFile("concepts", "", false);
            folder.createDirectory();
        }
        ~ConceptFolder() { folder.deleteRecursively(); }

        juce::File add(const juce::String& relativePath) const
        {
            // Creates missing parent folders first, so nested paths such as "deep/inside/..." can
            // be added directly.
            auto file = folder.getChildFile(relativePath);
            file.getParentDirectory().createDirectory();
            file.replaceWithText("<page/>");
            return file;
        }

        juce::File folder;
    };

    /** The index juce::Random's bounded draw gives for a seed: the published 48-bit generator,
        written out here so that the choice is checked against the rule, not against itself. */
    int publishedIndexFor(int seed, int count)
    {
        // The seed is widened through int64 so that a negative seed sign-extends, then multiplied,
        // incremented and masked to 48 bits; value keeps the top 32 of those bits.
        const auto state = ((juce::uint64)(juce::int64) seed * 0x5DEECE66DULL + 11) & 0xFFFFFFFFFFFFULL;
        const auto value = (juce::uint32)(state >> 16);
        // Maps the 32-bit value into [0, count) by multiplying and shifting rather than by taking
        // a remainder: value 0x80000000 with count 5 gives (2^31 * 5) >> 32 = 2.
        return (int) (((juce::uint64) value * (juce::uint64) count) >> 32);
    }

    std::set<juce::String> filesReachedBySeeds(const juce::File& folder, const juce::String& concept)
    {
        // Seeds spread over the whole range, as generation passes them (small seeds all pick the
        // first candidate).
        std::set<juce::String> reached;
        // A fixed seed for this generator keeps the sampled seeds, and so the outcome, the same on
        // every run.
        juce::Random seeds(2024);
        for (int i = 0; i < 300; ++i)
            reached.insert(Tools::getPatternForConceptName(folder, concept, seeds.nextInt()).getFileName());
        return reached;
    }
}

// The cases show that a trailing space and number are dropped while other numbers stay ("Pop 2020
// 01" gives "Pop 2020"). Only names ending in .pge count, sub-folders are searched, trailing
// blanks are trimmed, and names differing only in case are kept apart.
TEST(ToolsConcepts, namesGroupVariantsAndDropOnlyATrailingNumber)
{
    const struct
    {
        std::vector<const char*> files;
        std::vector<const char*> names;
    } cases[] = {
        {{"04s beat 01.pge", "04s beat 02.pge", "04s beat.pge"}, {"04s beat"}},
        {{"Pop 2020 01.pge"}, {"Pop 2020"}},
        {{"01.pge"}, {""}},
        {{"Intro.pge", "intro 03.pge", "Bass Random 7.pge"}, {"Bass Random", "intro", "Intro"}},
        {{"deep/inside/Hidden Gem 01.pge", ".secret 01.pge"}, {".secret", "Hidden Gem"}},
        {{"notes.txt", "Pad 01.ptn", "Pad 01.pge.bak"}, {}},
        {{"Two  spaces 01.pge"}, {"Two  spaces"}},
        {{"Ends with space .pge"}, {"Ends with space"}},
    };
    for (const auto& c : cases)
    {
        ConceptFolder concepts;
        for (auto* f : c.files)
            concepts.add(f);
        const auto names = Tools::getAllConceptNamesForDirectory(concepts.folder);
        juce::StringArray expected;
        for (auto* n : c.names)
            expected.add(n);
        // Names differing only in case keep no fixed order between them.
        auto sortedNames = names;
        // Case-sensitive sorts give both lists one fixed order to compare; the loop below checks
        // that the real order is ascending when case is ignored.
        sortedNames.sort(false);
        expected.sort(false);
        EXPECT_EQ(sortedNames, expected) << c.files[0];
        for (int i = 1; i < names.size(); ++i)
            EXPECT_LE(names[i - 1].compareIgnoreCase(names[i]), 0);
    }

    // A folder that does not exist gives an empty list.
    EXPECT_TRUE(Tools::getAllConceptNamesForDirectory(juce::File("/nonexistent/larkmoor/concepts")).isEmpty());
}

// Numbers are followed from 01 upward. Two missing numbers are passed over and a third ends the
// search, so "Pop 01" and "Pop 05" reach only 01 and a lone "Pop 04" reaches nothing. Unpadded
// numbers such as "Pop 1" are not matched.
TEST(ToolsConcepts, variantsEndAfterThreeMissingNumbers)
{
    const struct
    {
        std::vector<const char*> files;
        // conceptNotFoundName in this set stands for the unresolved result, whose file name is
        // that constant.
        std::set<juce::String> reachable;
    } cases[] = {
        {{"Pop 01.pge", "Pop 02.pge", "Pop 05.pge"}, {"Pop 01.pge", "Pop 02.pge", "Pop 05.pge"}},
        {{"Pop 01.pge", "Pop 05.pge"}, {"Pop 01.pge"}},
        {{"Pop.pge", "Pop 03.pge"}, {"Pop.pge", "Pop 03.pge"}},
        {{"Pop 04.pge"}, {Tools::conceptNotFoundName}},
        {{"Pop 9.pge", "Pop 1.pge"}, {Tools::conceptNotFoundName}},
        {{"Pop 08.pge", "Pop 09.pge", "Pop 10.pge", "Pop 11.pge", "Pop 07.pge", "Pop 06.pge", "Pop 05.pge",
          "Pop 04.pge", "Pop 03.pge", "Pop 02.pge", "Pop 01.pge"},
         {"Pop 01.pge", "Pop 02.pge", "Pop 03.pge", "Pop 04.pge", "Pop 05.pge", "Pop 06.pge", "Pop 07.pge",
          "Pop 08.pge", "Pop 09.pge", "Pop 10.pge", "Pop 11.pge"}},
    };
    for (const auto& c : cases)
    {
        ConceptFolder concepts;
        for (auto* f : c.files)
            concepts.add(f);
        EXPECT_EQ(filesReachedBySeeds(concepts.folder, "Pop"), c.reachable) << c.files[0];
    }
}

TEST(ToolsConcepts, theSeedPicksAsThePublishedGeneratorDoes)
{
    ConceptFolder concepts;
    juce::Array<juce::File> candidates{concepts.add("Walk.pge")};
    for (auto* f : {"Walk 01.pge", "Walk 02.pge", "Walk 03.pge", "Walk 04.pge"})
        candidates.add(concepts.add(f));

    // Zero, negatives and both int limits check the sign extension in publishedIndexFor as well as
    // the choice itself.
    for (int seed : {0, 1, 42, 12345, -7, 2147483647, -2147483647 - 1, 99})
        EXPECT_EQ(Tools::getPatternForConceptName(concepts.folder, "Walk", seed),
                  candidates[publishedIndexFor(seed, candidates.size())])
            << seed;

    // A random seed reaches more than one file over many calls; every result is a candidate.
    std::set<juce::String> reached;
    for (int i = 0; i < 200; ++i)
    {
        // With conceptRandomSeed each call may pick differently, but every pick must still be one
        // of the five candidates.
        const auto file = Tools::getPatternForConceptName(concepts.folder, "Walk", Tools::conceptRandomSeed);
        EXPECT_TRUE(candidates.contains(file));
        reached.insert(file.getFileName());
    }
    EXPECT_GT(reached.size(), 1u);
}

TEST(ToolsConcepts, theSingleFileSeedAnswersOnlyForConceptsWithOneFile)
{
    ConceptFolder concepts;
    const auto only = concepts.add("Lonely 01.pge");
    concepts.add("Crowd 01.pge");
    concepts.add("Crowd 02.pge");
    const auto plain = concepts.add("Plain.pge");

    const auto notFound = concepts.folder.getChildFile(Tools::conceptNotFoundName);
    EXPECT_EQ(Tools::getPatternForConceptName(concepts.folder, "Lonely", Tools::conceptSingleFileSeed), only);
    EXPECT_EQ(Tools::getPatternForConceptName(concepts.folder, "Plain", Tools::conceptSingleFileSeed), plain);
    EXPECT_EQ(Tools::getPatternForConceptName(concepts.folder, "Crowd", Tools::conceptSingleFileSeed), notFound);
    EXPECT_EQ(Tools::getPatternForConceptName(concepts.folder, "Nobody", Tools::conceptSingleFileSeed), notFound);
    // The not-found result is only a path in the folder; nothing is created on disk.
    EXPECT_FALSE(notFound.exists());
}

TEST(ToolsConcepts, namesThatWouldLeaveTheFolderFindNothing)
{
    ConceptFolder concepts;
    const auto inside = concepts.folder.getChildFile("inside");
    inside.createDirectory();
    concepts.add("Outside 01.pge");
    concepts.add("inside/Deep 01.pge");
    // A folder named like a variant file: its concept "Folder" must not resolve, since only files
    // count.
    concepts.add("inside/Folder 01.pge/keep.txt");

    const auto absolute = concepts.folder.getChildFile("Outside").getFullPathName();
    for (const auto& name : {juce::String("../Outside"), juce::String("..\\Outside"), juce::String(".."), absolute,
                             juce::String("sub/../Outside"), juce::String("~/Outside"), juce::String("Folder"),
                             juce::String("Nothing"), juce::String()})
    {
        // Each name is tried with two ordinary seeds and the single-file seed, so every lookup
        // path must reject it.
        for (int seed : {0, 5, Tools::conceptSingleFileSeed})
        {
            const auto result = Tools::getPatternForConceptName(inside, name, seed);
            EXPECT_EQ(result, inside.getChildFile(Tools::conceptNotFoundName)) << name;
            EXPECT_FALSE(result.existsAsFile()) << name;
        }
    }
    // The sub-folder's concept is listed from the folder above, but resolves only where it lies.
    EXPECT_TRUE(Tools::getAllConceptNamesForDirectory(concepts.folder).contains("Deep"));
    EXPECT_EQ(Tools::getPatternForConceptName(concepts.folder, "Deep", 0).getFileName(),
              juce::String(Tools::conceptNotFoundName));
}
