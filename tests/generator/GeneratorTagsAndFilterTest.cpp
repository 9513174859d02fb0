/*
 * Checks how the generator model gives tags to loaded patches and then filters the patches.
 * TagsFixture writes the name rules and the cluster text into the model's string settings. It
 * builds a script with one Name, Tags and Page block per patch, loads it and calls prepareTags;
 * the tests then read tags, colours, clusters and the tag lists. The filter tests call
 * setSearchString, selectTag and clearSelectedTags, read back the patches and tags left available,
 * and count the messages the generator posts once pending messages are pumped.
 */
#include "LibraryFixture.h"
#include "persistence/LoadSave.h"

using testing_support::LibraryFixture;
using testing_support::MessageRecorder;

namespace
{
    struct TagsFixture : LibraryFixture
    {
        // Each test calls this before loading, so both settings are in place when prepareTags
        // runs; an empty cluster text leaves every tag in General.
        void setUpTags(const juce::String& nameRules, const juce::String& clusters)
        {
            // Name rules are semicolon-separated "tag = name fragments" entries: in the first test
            // "keys = chords" gives the tag keys to the patch whose name holds chords.
            model.stringSettings.set(GeneratorModel::automaticTagsVariable, nameRules);
            model.stringSettings.set(GeneratorModel::tagClustersVariable, clusters);
        }

        /** A script of patches, each "name|tag, tag". */
        static juce::String scriptOf(const juce::StringArray& patches)
        {
            // An entry without '|' becomes a name with an empty Tags line, because
            // upToFirstOccurrenceOf returns the whole text and fromFirstOccurrenceOf an empty one
            // when the separator is missing. Each block ends in '---', so {"a|x", "b|"} gives
            // patch a with tag x and patch b with none.
            juce::String script;
            for (const auto& entry : patches)
                script << "Name: " << entry.upToFirstOccurrenceOf("|", false, false)
                       << "\nTags: " << entry.fromFirstOccurrenceOf("|", false, false) << "\nPage 1:\n---\n";
            return script;
        }

        void loadAndTag(const juce::StringArray& patches)
        {
            load(scriptOf(patches));
            generator.prepareTags();
        }

        // Names of the patches that the current search and tag selection let through, in the
        // generator's order; the tests expect them sorted by name, e.g. BASSLINE before Pad before
        // Slap Bass 2.
        juce::StringArray availableNames() const
        {
            juce::StringArray result;
            for (auto* p : generator.getAvailablePatchModels())
                result.add(p->name);
            return result;
        }
    };

    using GeneratorTagsTest = TagsFixture;
    using GeneratorFilterTest = TagsFixture;
}

// A patch listed in the Tags for name table keeps the table's tags and gets none from the rules:
// frozen chords contains chords yet ends with only x. Editable patches keep their own tags first,
// then rule tags in rule order, as Low End shows with a, every, bass.
TEST_F(GeneratorTagsTest, nameRulesGiveTagsToEditablePatchesOnly)
{
    setUpTags("keys = chords; every = ,; bass = bass\n, low", "");
    // The Tags for name table comes before the first '---', ahead of the patch blocks.
    load("Tags for name: frozen chords = x\n---\n" + scriptOf({"soft chords|", "frozen chords|", "Low End|a"}));
    generator.prepareTags();

    EXPECT_EQ(patch("soft chords")->tags, juce::StringArray({"keys", "every"}));
    EXPECT_EQ(patch("frozen chords")->tags, juce::StringArray({"x"}));
    // A rule's line feed is removed, and a fragment matches ignoring case.
    EXPECT_EQ(patch("Low End")->tags, juce::StringArray({"a", "every", "bass"}));
}

TEST_F(GeneratorTagsTest, coloursWrapAroundThePaletteWithTheirTextColours)
{
    setUpTags("", "");
    juce::StringArray tags;
    // Twelve tags on a single patch, named t0 to t11 in order of appearance.
    for (int t = 0; t < 12; ++t)
        tags.add("t" + juce::String(t));
    loadAndTag({"one|" + tags.joinIntoString(", ")});

    // Entries 10 and 11 equal entries 0 and 1: the test expects the colour list to start over at
    // the eleventh tag, and each text colour to go with its tag's colour.
    const juce::uint32 colours[] = {0xffe9325f, 0xfff58231, 0xffffe119, 0xffbfef45, 0xff3cb44b, 0xff42d4f4,
                                    0xff4363d8, 0xff911eb4, 0xfff032e6, 0xffa9a9a9, 0xffe9325f, 0xfff58231};
    const juce::uint32 textColours[] = {0xff141414, 0xff141414, 0xff141414, 0xff141414, 0xffffffff, 0xff141414,
                                        0xff141414, 0xffffffff, 0xff141414, 0xffffffff, 0xff141414, 0xff141414};
    for (int t = 0; t < 12; ++t)
    {
        SCOPED_TRACE(tags[t]);
        EXPECT_EQ(generator.getTagColour(tags[t]), colours[t]);
        EXPECT_EQ(generator.getTagTextColour(tags[t]), textColours[t]);
    }
    EXPECT_EQ(generator.getTagColour("unknown"), 0xff7fffd4u); // aquamarine
    EXPECT_EQ(generator.getTagTextColour("unknown"), 0xffffffffu);
}

// Clusters match whole tags: chordsAndMelody and Deep House are listed, yet Melody and House,
// which they contain, still go to General.
TEST_F(GeneratorTagsTest, clustersHoldWholeTagsAndTheRestGoesToGeneral)
{
    // clusterTexts holds each cluster's tags, each followed by ", ", in key order; an empty list
    // skips the value check, as in the last case.
    const struct
    {
        const char* name;
        const char* clusters;
        juce::StringArray clusterNames;
        juce::StringArray clusterTexts;
    } cases[] = {
        {"configured clusters first, unlisted tags in General in order of appearance",
         "Style : chordsAndMelody, Deep House;\nRhythm: calm",
         {"Style", "Rhythm", "General"},
         {"chordsAndMelody, Deep House, ", "calm, ", "Melody, House, zeta, "}},
        {"without clusters every tag is in General",
         "",
         {"General"},
         {"calm, Melody, chordsAndMelody, House, zeta, Deep House, "}},
        {"an entry without a colon is skipped", "Style chordsAndMelody", {"General"}, {}},
    };
    // Each case sets its own clusters and loads again, so the clusters are rebuilt and nothing
    // carries over from the case before.
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        setUpTags("", c.clusters);
        loadAndTag({"a|calm, Melody, chordsAndMelody", "b|House, zeta, Deep House"});
        EXPECT_EQ(generator.tagClusters.getAllKeys(), c.clusterNames);
        if (!c.clusterTexts.isEmpty())
        {
            EXPECT_EQ(generator.tagClusters.getAllValues(), c.clusterTexts);
        }
    }

    // Same clusters as the first case, but separated by "; " on one line instead of by a line
    // feed.
    setUpTags("", "Style : chordsAndMelody, Deep House; Rhythm: calm");
    loadAndTag({"a|calm, Melody, chordsAndMelody", "b|House, zeta, Deep House"});
    const struct
    {
        const char* tag;
        const char* cluster;
    } lookups[] = {{"Melody", "General"},
                   {"chordsAndMelody", "Style"},
                   {"House", "General"},
                   {"Deep House", "Style"},
                   {"calm", "Rhythm"},
                   {"Calm", ""},
                   {"", ""}};
    // The lookup is case-sensitive on the tag: Calm finds no cluster though calm is in Rhythm, and
    // an empty tag gives an empty key.
    for (const auto& l : lookups)
    {
        SCOPED_TRACE(l.tag);
        EXPECT_EQ(generator.getTagClusterKeyForTag(l.tag), juce::String(l.cluster));
        // The cluster key is passed upper-cased and still expected to match, so isTagPartOfCluster
        // compares keys ignoring case; an unknown key gives false.
        if (juce::String(l.cluster).isNotEmpty())
        {
            EXPECT_TRUE(generator.isTagPartOfCluster(l.tag, juce::String(l.cluster).toUpperCase()));
        }
    }
    EXPECT_FALSE(generator.isTagPartOfCluster("calm", "nowhere"));
    // allTags is sorted ignoring case: calm, chordsAndMelody, Deep House, House, Melody, zeta,
    // whereas a case-sensitive sort would put the capitalised tags first.
    EXPECT_EQ(generator.allTags,
              juce::StringArray({"calm", "chordsAndMelody", "Deep House", "House", "Melody", "zeta"}));
    // With no search text and no selected tag, every tag is available.
    EXPECT_EQ(generator.availableTags, generator.allTags);
}

TEST_F(GeneratorTagsTest, tagsForNameFileHoldsEveryPatchWithSortedTags)
{
    setUpTags("", "");
    const auto file = LoadSave::dataDirectory().getChildFile(GeneratorModel::tagsForNameFileName);
    // A longer old text is written first, so the byte comparison below shows that the file is
    // replaced as a whole, not appended to.
    ASSERT_TRUE(file.replaceWithText("an older, longer file that is replaced as a whole\n\n\n\n\n\n"));

    load("Tags for name: frozen = b, A\n---\n" + scriptOf({"frozen|", "plain|zeta, Alpha, beta", "bare|"}));
    // Loading alone leaves the file untouched; prepareTags writes it only once the generate-tags
    // variable is 1.
    EXPECT_FALSE(file.loadFileAsString().startsWith("//"));
    model.intVariables.set(GeneratorModel::generateTagsVariable, 1);
    generator.prepareTags();

    // Patches come in name order, each on a CR LF line with its tags sorted. bare, with no tags,
    // still gets a line with an empty list, and frozen's "b, A" is written as "A, b".
    const char* expected = "// ------ start of Tags for name -------\r\n"
                           "Tags for name: bare = \r\n"
                           "Tags for name: frozen = A, b\r\n"
                           "Tags for name: plain = Alpha, beta, zeta\r\n"
                           "// ------ end of Tags for name -------\r\n"
                           "\r\n";
    // Compared as raw bytes, so the CR LF endings are part of the check.
    juce::MemoryBlock bytes;
    ASSERT_TRUE(file.loadFileAsData(bytes));
    EXPECT_EQ(bytes.toString(), juce::String(expected));
    // Each patch keeps its own order.
    EXPECT_EQ(patch("plain")->tags, juce::StringArray({"zeta", "Alpha", "beta"}));

    // The file reads back as the table of the script.
    model.intVariables.set(GeneratorModel::generateTagsVariable, 0);
    // With the variable back at 0, the file's lines act as the script's table: plain takes Alpha,
    // beta, zeta from it instead of its own tag other, and its tags are no longer editable.
    load(file.loadFileAsString() + "---\n" + scriptOf({"plain|other"}));
    EXPECT_EQ(patch("plain")->tags, juce::StringArray({"Alpha", "beta", "zeta"}));
    EXPECT_FALSE(patch("plain")->tagsAreEditable);
}

// The search matches "bass" inside Slap Bass 2 and BASSLINE whatever the case, but Pad stays out
// although it carries the tag bass. availableTags then holds only the tags of the patches let
// through.
TEST_F(GeneratorFilterTest, searchTextMatchesNamesIgnoringCaseButNotTags)
{
    setUpTags("", "");
    loadAndTag({"Slap Bass 2|funk", "BASSLINE|", "Pad|bass"});
    MessageRecorder messages(generator);

    generator.setSearchString("bass");
    EXPECT_EQ(availableNames(), juce::StringArray({"BASSLINE", "Slap Bass 2"}));
    EXPECT_EQ(generator.availableTags, juce::StringArray({"funk"}));
    generator.setSearchString("");
    EXPECT_EQ(availableNames(), juce::StringArray({"BASSLINE", "Pad", "Slap Bass 2"}));

    // Messages are only delivered when pending messages are pumped; each of the two
    // setSearchString calls accounts for one.
    testing_support::pumpPendingMessages();
    EXPECT_EQ(messages.count(GeneratorModel::filterPatchesMessage), 2);
}

// A patch must carry every selected tag, whether the tags share a cluster or not, and
// availableTags shrinks to the tags of the patches left.
TEST_F(GeneratorFilterTest, selectedTagsAreCombinedWithAnd)
{
    setUpTags("", "Style: a, b; Rhythm: c");
    loadAndTag({"ab|a, b", "ac|a, c", "abc|a, b, c", "none|", "c|c"});

    const struct
    {
        const char* name;
        juce::StringArray select;
        juce::StringArray available;
        juce::StringArray availableTags;
    } cases[] = {
        {"one tag", {"a"}, {"ab", "abc", "ac"}, {"a", "b", "c"}},
        {"two tags of one cluster", {"a", "b"}, {"ab", "abc"}, {"a", "b", "c"}},
        {"two tags of two clusters", {"a", "c"}, {"abc", "ac"}, {"a", "b", "c"}},
        {"a tag no patch carries", {"a", "missing"}, {}, {}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Clears the previous case's selection, so the cases do not add up.
        generator.clearSelectedTags();
        for (const auto& tag : c.select)
            generator.selectTag(tag, true);
        EXPECT_EQ(availableNames(), c.available);
        EXPECT_EQ(generator.availableTags, c.availableTags);
        // A patch without tags drops out as soon as any tag is selected.
        EXPECT_FALSE(patch("none")->isCurrentlyAvailable.load());
    }
}

// selectTag messages count only real changes: selecting Bass, selecting bass, deselecting bass and
// selecting Bass again make four. The repeated select and the two deselects of tags that are not
// selected post none.
TEST_F(GeneratorFilterTest, selectionChangesAndTheirMessages)
{
    setUpTags("", "Main: Bass");
    loadAndTag({"upper|Bass", "lower|bass", "both|Bass, bass", "none|"});
    MessageRecorder messages(generator);

    generator.clearSelectedTags(); // nothing selected: no message
    generator.selectTag("Bass", true);
    generator.selectTag("Bass", true);   // already selected
    generator.selectTag("other", false); // not selected
    generator.selectTag("BASS", false);  // differs in case: not selected
    EXPECT_EQ(generator.selectedTags, juce::StringArray({"Bass"}));

    // Bass and bass are separate tags: Bass is in cluster Main, bass goes to General, and only the
    // patch both carries the two.
    generator.selectTag("bass", true);
    EXPECT_EQ(availableNames(), juce::StringArray({"both"}));
    EXPECT_EQ(generator.selectedTagsPerCluster["Main"], juce::StringArray({"Bass"}));
    EXPECT_EQ(generator.selectedTagsPerCluster["General"], juce::StringArray({"bass"}));

    // Deselecting removes every entry equal ignoring case, from the selection and the clusters
    // alike, so no hidden filter stays.
    generator.selectTag("bass", false);
    EXPECT_TRUE(generator.selectedTags.isEmpty());
    EXPECT_TRUE(generator.selectedTagsPerCluster.empty());
    EXPECT_EQ(availableNames(), juce::StringArray({"both", "lower", "none", "upper"}));

    // Clearing the selection keeps the search text, so only upper, the one name containing a u,
    // remains.
    generator.selectTag("Bass", true);
    generator.setSearchString("u");
    generator.clearSelectedTags();
    EXPECT_EQ(availableNames(), juce::StringArray({"upper"}));

    testing_support::pumpPendingMessages();
    EXPECT_EQ(messages.count(GeneratorModel::selectTagMessage), 4);
    EXPECT_EQ(messages.count(GeneratorModel::clearSelectedTagsMessage), 1);
}
