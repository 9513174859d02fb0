/*
 * Tests ZantiphonPageBuilder, which fills page 1 of a plug-in model from concept files chosen by
 * ZantiphonSettings. BuilderFixture saves concept files as page XML into temporary folders, runs
 * build with a seed, and reads the page back three ways: as active patterns, as groups, and as one
 * line per pattern describing every field generation sets. A new group starts at each pattern
 * whose inputSource is not negative. The tests check how chords and melody rows are grouped, that
 * a seed fixes the page, solo and mute, the one-melody-row effect, MultiPlay repetition, own
 * patterns, and how row settings shape each copied pattern.
 */
#include "subprojects/ZantiphonPageBuilder.h"
#include "app/PluginModel.h"
#include "core/PageModel.h"
#include "core/PatternModel.h"

#include "support/MessagePump.h"

#include <gtest/gtest.h>

#include <set>
#include <tuple>
#include <vector>

namespace
{
    using Row = ZantiphonSettings::RowIndex;

    /** A plug-in model, concept folders under the test's temporary folder and a builder. The
        page being built is page 1 of the model. */
    struct BuilderFixture : ::testing::Test
    {
        PluginModel model;
        PageModel& page = *model.getPage(1);
        // Concept folders live under the system temporary folder and are created in SetUp if
        // missing.
        juce::File root = juce::File::getSpecialLocation(juce::File::tempDirectory).getChildFile("concepts");
        // The second and third folders are the same "merged" folder, so melody concepts are
        // written once into it.
        ZantiphonPageBuilder::Folders folders{root.getChildFile("chords"), root.getChildFile("merged"),
                                              root.getChildFile("merged")};
        ZantiphonPageBuilder builder{model, *model.loadSave};
        ZantiphonSettings settings;

        void SetUp() override
        {
            // Only two directories are created, because the third folder is the melody folder.
            folders.chords.createDirectory();
            folders.melody.createDirectory();
            // Every row starts at concept "Nothing", the text the tests use for a row that should
            // take no concept.
            for (auto& row : settings.rows)
                row.concept = "Nothing";
        }
        // Messages posted during a build are handled before the fixture and its model are
        // destroyed.
        void TearDown() override { testing_support::pumpPendingMessages(); }

        /** Writes a concept file: one pattern per string ("SET_AS_CHILD" makes a child). */
        void writeConcept(const juce::File& folder, const juce::String& name, const juce::StringArray& patterns)
        {
            // A scratch page stands in for the page being saved, so writing a concept never
            // touches page 1.
            PageModel scratch(&model, PageModel::scratchPageIndex);
            scratch.quiet = true;
            auto slots = scratch.getPatternModels();
            for (int i = 0; i < patterns.size(); ++i)
            {
                // Each string fills the next pattern slot; a "SET_AS_CHILD" prefix marks that
                // pattern as a child of the one before.
                slots[i]->setFromPatternString(patterns[i]);
                slots[i]->setActive(1, true);
            }
            const auto xml = model.loadSave->getXmlForPageModel(&scratch, 0, false);
            // Files are named name + ".pge"; settings name a concept by its prefix, so "Top" can
            // select "Top 01" or "Top 02".
            ASSERT_TRUE(folder.getChildFile(name + ".pge").replaceWithText(xml->toString()));
        }

        // Seed 42 by default, so a test that builds twice without a seed gets the same random
        // choices.
        void build(int seed = 42) { builder.build(page, settings, folders, seed); }

        juce::Array<PatternModel*> activePatterns() const
        {
            juce::Array<PatternModel*> result;
            for (auto* pattern : page.getPatternModels())
                if (pattern->active == 1)
                    result.add(pattern);
            return result;
        }

        /** The active patterns grouped: each group starts with a top-level pattern. */
        std::vector<juce::StringArray> groups() const
        {
            std::vector<juce::StringArray> result;
            for (auto* pattern : activePatterns())
            {
                // The first pattern always opens a group, even if its inputSource is negative, so
                // no pattern is dropped.
                if (pattern->inputSource >= 0 || result.empty())
                    result.emplace_back();
                result.back().add(pattern->getPatternString());
            }
            return result;
        }

        /** Everything generation sets, per page position. */
        juce::StringArray describe() const
        {
            // The first line holds the page-wide settings: trigger type, arp type and the page's
            // input transform data.
            juce::StringArray lines{juce::String(page.patternTriggerType) + " " + juce::String(page.arpType) + " " +
                                    page.inputTransformer.getDataString()};
            for (auto* p : page.getPatternModels())
                lines.add(juce::String(p->active) + " " + juce::String(p->inputSource) + " " + juce::String(p->repeat) +
                          " " + juce::String(p->channel) + " " + juce::String(p->octShift) + " " +
                          juce::String(p->noteLength) + " " + p->inputTransformer.getDataString() + " " +
                          p->getPatternString());
            return lines;
        }

        static bool hasNotes(const PatternModel& pattern)
        {
            // Any digit counts, including those inside velocity or effect markup.
            return pattern.getPatternString().containsAnyOf("0123456789");
        }
    };

    // Three eight-step full-chord patterns; the "MODE_FULL_CHORD" prefix does not appear in the
    // stored pattern string.
    const juce::String chordA = "MODE_FULL_CHORD 0|-|-|#|0|-|-|#";
    const juce::String chordB = "MODE_FULL_CHORD 0|-|0|-|0|-|0|-";
    const juce::String chordC = "MODE_FULL_CHORD 0|-|-|-|-|-|-|-";
}

TEST_F(BuilderFixture, melodyRowsAttachOneGroupBehindEveryGroup)
{
    writeConcept(folders.chords, "Three 01", {chordA, chordB, chordC});
    writeConcept(folders.melody, "Top 01", {"3|-|4|-", "4|-|3|-"});
    writeConcept(folders.melody, "Top 02", {"2|2|2|2"});
    writeConcept(folders.melody, "Low 01", {"0B(-1)|-|-|-", "SET_AS_CHILD 0|#|0|#"});
    writeConcept(folders.melody, "Air 01", {"1|-|1|-"});
    settings.rows[Row::chordsRow].concept = "Three";
    settings.rows[Row::topRow].concept = "Top";
    settings.rows[Row::bottomRow].concept = "Low";
    settings.rows[Row::extraRow].concept = "Air";
    build();

    const auto result = groups();
    // One group per chords pattern of "Three 01".
    ASSERT_EQ(result.size(), 3u);
    const juce::StringArray chords{"0|-|-|#|0|-|-|#", "0|-|0|-|0|-|0|-", "0|-|-|-|-|-|-|-"};
    for (size_t g = 0; g < 3; ++g)
    {
        // chords, one top group (one pattern), the bass group (two patterns), one extra.
        ASSERT_EQ(result[g].size(), 5) << g;
        EXPECT_EQ(result[g][0], chords[(int) g]);
        // One top pattern per group, picked from either "Top" concept file.
        EXPECT_TRUE(juce::StringArray({"3|-|4|-", "4|-|3|-", "2|2|2|2"}).contains(result[g][1])) << result[g][1];
        EXPECT_EQ(result[g][2], "0B(-1)|-|-|-");
        EXPECT_EQ(result[g][3], "0|#|0|#");
        EXPECT_EQ(result[g][4], "1|-|1|-");
    }

    // Without a chords concept the top row's group becomes the page's groups, each top-level.
    settings.rows[Row::chordsRow].concept = "Nothing";
    settings.rows[Row::topRow].concept = "Low";
    settings.rows[Row::bottomRow].concept = "Air";
    settings.rows[Row::extraRow].concept = "Nothing";
    build();
    const auto withoutChords = groups();
    ASSERT_EQ(withoutChords.size(), 2u);
    // Without chords, each of the two "Low" patterns becomes its own group, including the one
    // written as a child, and each is followed by the bottom row's single "Air" pattern.
    EXPECT_EQ(withoutChords[0], juce::StringArray({"0B(-1)|-|-|-", "1|-|1|-"}));
    EXPECT_EQ(withoutChords[1], juce::StringArray({"0|#|0|#", "1|-|1|-"}));
}

TEST_F(BuilderFixture, theSameSeedGivesTheSamePage)
{
    for (int i = 1; i <= 6; ++i)
    {
        writeConcept(folders.chords, "Random " + juce::String(i).paddedLeft('0', 2),
                     {"MODE_FULL_CHORD 0|-|" + juce::String(i) + "|-", chordB});
        writeConcept(folders.melody, "Tune Random " + juce::String(i).paddedLeft('0', 2),
                     {juce::String(i) + "|-|2|-|3|-|4|-", "4|3|" + juce::String(i) + "|1"});
    }
    settings.rows[Row::chordsRow].concept = "Random";
    settings.rows[Row::topRow].concept = "Tune Random";
    settings.rows[Row::topRow].fx1 = "Randomize velocity (L)";
    settings.rows[Row::extraRow].concept = "Tune Random";
    settings.fx1 = "Add notes (M)";
    settings.operationMode = "Keep on running";
    settings.arpMode = "Octave cycle";
    settings.globalInputTransform = "9,20,0,0,0,0,0_";

    // Row and page effects, operation mode, arp mode and a global transform are all set, so the
    // seed has random choices to fix.
    build(1234);
    const auto first = describe();
    // These operation and arp mode settings are expected to give trigger type 2 and arp type 1.
    EXPECT_TRUE(first[0].startsWith("2 1 9,20,0,0,0,0,0_")) << first[0];
    build(99);
    const auto other = describe();
    build(1234);
    // A build with another seed in between must leave nothing that describe shows, so rebuilding
    // with 1234 gives the first page again.
    EXPECT_EQ(describe(), first);
    EXPECT_NE(other, first);
}

TEST_F(BuilderFixture, soloAndMuteSilenceRowsButKeepTheirPatterns)
{
    writeConcept(folders.chords, "Two 01", {chordA, chordB});
    writeConcept(folders.melody, "Tune 01", {"3|-|4|-|3|-"});
    for (auto r : {Row::topRow, Row::bottomRow, Row::extraRow})
        settings.rows[r].concept = "Tune";
    settings.rows[Row::chordsRow].concept = "Two";

    settings.rows[Row::bottomRow].solo = true;
    build();
    auto result = groups();
    // Two chords patterns give two groups.
    ASSERT_EQ(result.size(), 2u);
    for (const auto& group : result)
    {
        ASSERT_EQ(group.size(), 4);
        // Chords keep their length without notes; top and extra shrink to one empty step.
        EXPECT_TRUE(group[0] == "-|-|-|#|-|-|-|#" || group[0] == "-|-|-|-|-|-|-|-") << group[0];
        EXPECT_EQ(group[1], "-");
        EXPECT_EQ(group[2], "3|-|4|-|3|-");
        EXPECT_EQ(group[3], "-");
    }

    settings.rows[Row::bottomRow].solo = false;
    settings.rows[Row::chordsRow].mute = true;
    build();
    result = groups();
    ASSERT_EQ(result.size(), 2u);
    for (const auto& group : result)
    {
        // The muted chords row keeps its steps but has no digit, so no note remains.
        EXPECT_FALSE(group[0].containsAnyOf("0123456789")) << group[0];
        for (int i = 1; i < 4; ++i)
            EXPECT_EQ(group[i], "3|-|4|-|3|-");
    }
}

TEST_F(BuilderFixture, pickOnlyOneMelodyRowLetsOneRowSoundPerPass)
{
    writeConcept(folders.chords, "Four 01", {chordA, chordB, chordC, chordA});
    writeConcept(folders.melody, "Tune 01", {"3|-|4|-|3|-"});
    for (auto r : {Row::topRow, Row::bottomRow, Row::extraRow})
        settings.rows[r].concept = "Tune";
    settings.rows[Row::chordsRow].concept = "Four";
    settings.fx2 = "Pick only one melody row";

    std::set<int> firstPassRows;
    // Eight seeds, including a negative one, so the first pass's row can vary.
    for (int seed : {1, 2, 3, 77, 1000, -5, 123456789, 31337})
    {
        build(seed);
        const auto result = groups();
        // Four chords patterns make four passes.
        ASSERT_EQ(result.size(), 4u);
        int firstPassRow = -1;
        for (size_t pass = 0; pass < result.size(); ++pass)
        {
            ASSERT_EQ(result[pass].size(), 4);
            int sounding = 0;
            for (int melodyRow = 0; melodyRow < 3; ++melodyRow)
                if (result[pass][1 + melodyRow] != "-")
                {
                    EXPECT_EQ(result[pass][1 + melodyRow], "3|-|4|-|3|-");
                    ++sounding;
                    if (pass == 0)
                        firstPassRow = melodyRow;
                    else
                        EXPECT_EQ(melodyRow, (int) pass % 3) << "pass " << pass;
                }
            EXPECT_EQ(sounding, 1) << "pass " << pass << " seed " << seed;
        }
        firstPassRows.insert(firstPassRow);
    }
    // The first pass's row comes from the seed.
    EXPECT_GT(firstPassRows.size(), 1u);
}

TEST_F(BuilderFixture, multiPlayRepeatsASingleChordsPatternTwelveTimes)
{
    writeConcept(folders.chords, "Solo chord", {chordA});
    writeConcept(folders.melody, "Tune 01", {"3|-|4|-|3|-"});
    settings.rows[Row::chordsRow].concept = "Solo chord";
    settings.rows[Row::chordsRow].repeatOn = true;
    // Twelve chords copies and twelve top groups fill 24 of the page's 30 patterns.
    settings.rows[Row::topRow].concept = "Tune";

    const struct
    {
        const char* effect;
        int repeat;
    } cases[] = {
        {"Make it MultiPlay (repeat forever)", -2},
        {"Make it MultiPlay (no repeat)", -1},
        {"Make it MultiPlay (play once)", 0},
    };
    for (const auto& c : cases)
    {
        settings.rows[Row::chordsRow].fx2 = c.effect;
        build();
        const auto result = groups();
        ASSERT_EQ(result.size(), 12u) << c.effect;
        for (const auto& group : result)
            EXPECT_EQ(group, juce::StringArray({"0|-|-|#|0|-|-|#", "3|-|4|-|3|-"})) << c.effect;
        int chordsPatterns = 0;
        // Only patterns that open a group, whose inputSource is not negative, are counted, and
        // each must carry the effect's repeat value.
        for (auto* pattern : activePatterns())
            if (pattern->inputSource >= 0)
            {
                EXPECT_EQ(pattern->repeat, c.repeat) << c.effect;
                ++chordsPatterns;
            }
        EXPECT_EQ(chordsPatterns, 12);
    }

    // Several chords patterns are copied whole, as often as they fit.
    writeConcept(folders.chords, "Pair", {chordA, "SET_AS_CHILD 2|-|2|-", chordB});
    settings.rows[Row::chordsRow].concept = "Pair";
    settings.rows[Row::topRow].concept = "Nothing";
    build();
    EXPECT_EQ(activePatterns().size(), 30);
    EXPECT_EQ(groups().size(), 20u);
}

TEST_F(BuilderFixture, theOwnPatternReplacesASinglePatternConcept)
{
    writeConcept(folders.chords, "Single", {chordA});
    writeConcept(folders.chords, "Double", {chordA, chordB});
    writeConcept(folders.melody, "Line", {"3|-|4|-"});
    auto& chords = settings.rows[Row::chordsRow];
    chords.ownPattern = "0|0|0|0|#|-|0V(50)|#|#";

    chords.concept = "Single";
    build();
    ASSERT_EQ(groups().size(), 1u);
    // The own pattern, then the treatment (nothing left to change here).
    EXPECT_EQ(groups()[0][0], "0|0|0|0|#|-|0V(50)|#|-");

    chords.concept = "Double";
    build();
    // With two patterns in the concept, the concept is used and the own pattern is ignored.
    EXPECT_EQ(groups()[0][0], "0|-|-|#|0|-|-|#");

    settings.rows[Row::topRow].concept = "Line";
    settings.rows[Row::topRow].ownPattern = "5|5";
    build();
    // The top row's single-pattern concept is replaced by its own pattern in every group.
    EXPECT_EQ(groups()[0][1], "5|5");
    EXPECT_EQ(groups()[1][1], "5|5");
}

TEST_F(BuilderFixture, rowSettingsShapeEveryCopiedPattern)
{
    const struct
    {
        const char* pattern;
        const char* speed;
        int noteLength;
        double velocity;
        int octave;
        const char* expectedSteps;
    } cases[] = {
        {"0|-|1|-", "2x", 12, 1.0, 0, "0|-|1|-"},
        {"LENGTH_THIRTYSECOND 0|-", "0.5x", 24, 1.0, 2, "0|-"},
        {"0V(50)|#|-|#|0|#|#", "1x", 24, 0.5, -1, "0V(25)|#|-|-|0V(50)|#|-"},
        {"#|-|#|0|#|#", "1x", 24, 1.0, 3, "#|-|-|0|#|-"},
    };
    for (const auto& c : cases)
    {
        writeConcept(folders.chords, "Shape", {c.pattern});
        auto& row = settings.rows[Row::chordsRow];
        // Resets all row settings, so no case inherits another case's speed, velocity or octave.
        row = {};
        row.concept = "Shape";
        row.speed = c.speed;
        row.velocity = c.velocity;
        row.octaveShift = c.octave;
        row.channel = 7;
        row.repeatOn = false;
        // The row's input transform is copied unchanged onto the pattern.
        row.inputTransform = "3,0,0,0,0,0,0_";
        build();
        const auto patterns = activePatterns();
        ASSERT_EQ(patterns.size(), 1) << c.pattern;
        EXPECT_EQ(patterns[0]->getPatternString(), juce::String(c.expectedSteps)) << c.pattern;
        EXPECT_EQ(patterns[0]->noteLength, c.noteLength) << c.pattern;
        EXPECT_EQ(patterns[0]->octShift, c.octave) << c.pattern;
        EXPECT_EQ(patterns[0]->channel, 7);
        EXPECT_EQ(patterns[0]->repeat, -1);
        EXPECT_EQ(patterns[0]->inputTransformer.getDataString(), "3,0,0,0,0,0,0_");
    }

    // The note length limits: 3 ticks at double speed give 2, 384 at half speed stay 384.
    for (const auto& [length, speed, expected] : {std::tuple{3, "2x", 2}, std::tuple{384, "0.5x", 384}})
    {
        writeConcept(folders.chords, "Shape", {"0|-"});
        build();
        // The built pattern gets the test's note length and is saved over "Shape.pge", so the next
        // build reads a concept whose pattern has that length.
        activePatterns()[0]->setNoteLength(length);
        const auto xml = model.loadSave->getXmlForPageModel(&page, 0, false);
        ASSERT_TRUE(folders.chords.getChildFile("Shape.pge").replaceWithText(xml->toString()));
        settings.rows[Row::chordsRow].speed = speed;
        build();
        EXPECT_EQ(activePatterns()[0]->noteLength, expected) << length;
    }
}
