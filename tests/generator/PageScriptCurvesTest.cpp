/*
 * Checks the pitch and velocity curve actions of the page script by running action lines on the
 * first pattern of the source page and reading each step back from the result container. Each
 * table case pairs a pattern string and a line with the expected step values, so bad arguments,
 * ranges and limits show up as untouched patterns. Curves named by a collection take their points
 * from the fixture's collections map, and one test shows that the drawn entry follows the patch
 * name and the draws made earlier in the script. The last test calls the curve evaluation
 * directly.
 */
#include "generator/PageScriptCurves.h"

#include "PageScriptFixture.h"
#include "core/StepData.h"

#include <set>
#include <vector>

using testing_support::PageScriptFixture;

namespace
{
    // Adds readers that turn the result pattern into one entry per step, so a table case can
    // compare a whole pattern at once.
    struct PageScriptCurvesTest : PageScriptFixture
    {
        /** Runs the lines on the first pattern and returns its steps, read back from the result. */
        std::vector<std::pair<juce::String, double>> stepsAfter(const juce::String& pattern,
                                                                const juce::StringArray& lines)
        {
            // after() loads the result into a page that lives only during the callback, so the
            // steps are copied out inside it.
            std::vector<std::pair<juce::String, double>> steps;
            after(pattern, lines,
                  [&](PatternModel& read)
                  {
                      for (int i = 0; i < read.length; ++i)
                      {
                          auto* step = read.getStepDataForStep(i, false);
                          // A step is shown as its note value, as "#" for a stop or as "-" for an
                          // empty step, and is paired with its velocity.
                          steps.emplace_back(step->isNote ? juce::String(step->noteValue) : (step->isStop ? "#" : "-"),
                                             step->velocity);
                      }
                  });
            return steps;
        }

        // Keeps only the step texts; each call runs the whole script again on a fresh activation.
        juce::StringArray valuesAfter(const juce::String& pattern, const juce::StringArray& lines)
        {
            juce::StringArray values;
            for (const auto& step : stepsAfter(pattern, lines))
                values.add(step.first);
            return values;
        }

        // Keeps only the velocities; V(50) in a pattern string reads back here as 0.5.
        std::vector<double> velocitiesAfter(const juce::String& pattern, const juce::StringArray& lines)
        {
            std::vector<double> velocities;
            for (const auto& step : stepsAfter(pattern, lines))
                velocities.push_back(step.second);
            return velocities;
        }
    };

    // With nine steps the positions fall on eighths of the pattern, so in the linear case the
    // middle point of a three-point curve lands on step 4.
    const juce::String nineNotes = "0|0|0|0|0|0|0|0|0";
}

TEST_F(PageScriptCurvesTest, pitchCurves)
{
    // "hill" holds one entry with three points, "empty" has no entries and "valley" is never
    // added; the cases use the last two for failing lookups.
    collections["hill"] = {"0, 1, 0"};
    collections["empty"] = {};
    // In the linear case steps 1 to 3 sit at 0.75, 1.5 and 2.25 on the curve scaled by 3 and come
    // out as 0, 1 and 2, so fractions are dropped. In the empty-step case steps 5 and 6 still get
    // 2 and 1, so every step counts for position but only notes change. A flat curve of 1, 1
    // scaled by 2 turns 5 into 7. A one-step range at 0.5 takes the first point, 0.5 times 4, so
    // step 1 becomes 2.
    const struct
    {
        const char* name;
        juce::String pattern;
        const char* line;
        juce::StringArray expected;
    } cases[] = {
        {"linear", nineNotes, "Action pitchCurve: 0, 1, 3, 0, 0, 1, 0", {"0", "0", "1", "2", "3", "2", "1", "0", "0"}},
        {"cosine", nineNotes, "Action pitchCurve: 0, 1, 3, 1, 0, 1, 0", {"0", "0", "1", "3", "3", "3", "1", "0", "0"}},
        {"from a collection",
         nineNotes,
         "Action pitchCurveFromCollection: 0, 1, 3, 0, hill ",
         {"0", "0", "1", "2", "3", "2", "1", "0", "0"}},
        {"empty and stop steps keep their place on the curve",
         "0|-|0|-|#|0|0|-|0",
         "Action pitchCurve: 0, 1, 3, 0, 0, 1, 0",
         {"0", "-", "1", "-", "#", "2", "1", "-", "0"}},
        {"adds to the note values", "5|5|5", "Action pitchCurve: 0, 1, 2, 0, 1, 1", {"7", "7", "7"}},
        {"a part of the pattern", "0|0|0|0|0", "Action pitchCurve: 0.5, 1, 4, 0, 1, 1", {"0", "0", "4", "4", "4"}},
        {"one point is no curve",
         nineNotes,
         "Action pitchCurve: 0, 1, 3, 0, 1",
         {"0", "0", "0", "0", "0", "0", "0", "0", "0"}},
        {"too few items", "0|0", "Action pitchCurve: 0, 1, 3, 0", {"0", "0"}},
        {"a collection never filled", "0|0", "Action pitchCurveFromCollection: 0, 1, 3, 0, valley", {"0", "0"}},
        {"an empty collection", "0|0", "Action pitchCurveFromCollection: 0, 1, 3, 0, empty", {"0", "0"}},
        {"a reversed range", "0|0|0", "Action pitchCurve: 1, 0, 3, 0, 1, 1", {"0", "0", "0"}},
        {"a range of one step takes the first point",
         "0|0|0",
         "Action pitchCurve: 0.5, 0.5, 4, 0, 0.5, 1",
         {"0", "2", "0"}},
        {"huge points and ranges stay within the note values",
         "0|0",
         "Action pitchCurve: 0, 1, 2147483647, 0, 1e300, 1e300",
         {"1000", "1000"}},
    };
    // The case name is printed with a failing comparison, so the table shows which case broke.
    for (const auto& c : cases)
        EXPECT_EQ(valuesAfter(c.pattern, {c.line}), c.expected) << c.name;
}

TEST_F(PageScriptCurvesTest, velocityCurves)
{
    collections["rise"] = {"0, 1"};
    // In the set case the curve through 0 and 1 is mapped onto 0.5..1, so five steps get 0.5 + 0.5
    // × i/4. In the scale case the same values multiply the existing 0.5, giving 0.25 to 0.5.
    // Points 0 and 1 mapped onto -1..3 over three steps give -1, 1 and 3, which are bounded to 0,
    // 1 and 1. With too few items or no collection name, V(50) stays at 0.5.
    const struct
    {
        const char* name;
        juce::String pattern;
        const char* line;
        std::vector<double> expected;
    } cases[] = {
        {"set", "0|0|0|0|0", "Action velocityCurve: 0, 1, 0.5, 1, 0, 0, 0, 1", {0.5, 0.625, 0.75, 0.875, 1.0}},
        {"scale",
         "0V(50)|0V(50)|0V(50)|0V(50)|0V(50)",
         "Action velocityCurve: 0, 1, 0.5, 1, 1, 0, 0, 1",
         {0.25, 0.3125, 0.375, 0.4375, 0.5}},
        {"from a collection",
         "0|0|0|0|0",
         "Action velocityCurveFromCollection: 0, 1, 0.5, 1, 0, 0, rise",
         {0.5, 0.625, 0.75, 0.875, 1.0}},
        {"bounded to 0..1", "0|0|0", "Action velocityCurve: 0, 1, -1, 3, 0, 0, 0, 1", {0.0, 1.0, 1.0}},
        {"five items have no points", "0V(50)|0V(50)", "Action velocityCurve: 0, 1, 0.5, 1, 0", {0.5, 0.5}},
        {"a collection form without a name",
         "0V(50)|0V(50)",
         "Action velocityCurveFromCollection: 0, 1, 0.5, 1, 0, 0",
         {0.5, 0.5}},
    };
    for (const auto& c : cases)
    {
        const auto velocities = velocitiesAfter(c.pattern, {c.line});
        // ASSERT_EQ returns from the whole test on failure, so a length mismatch also stops the
        // later cases instead of indexing past the end.
        ASSERT_EQ(velocities.size(), c.expected.size()) << c.name;
        for (size_t i = 0; i < velocities.size(); ++i)
            EXPECT_NEAR(velocities[i], c.expected[i], 1.0e-9) << c.name << " step " << i;
    }
}

TEST_F(PageScriptCurvesTest, collectionPickFollowsThePatchNameAndEarlierDraws)
{
    // With a scale of 4 over three steps the entry 0, 1 gives 0,2,4 and the entry 1, 0 gives
    // 4,2,0, so the joined values tell which entry was drawn.
    collections["two"] = {"0, 1", "1, 0"};
    const auto line = "Action pitchCurveFromCollection: 0, 1, 4, 0, two";
    std::set<juce::String> picks;
    for (const char* name : {"Bass", "Lead", "Pad", "Keys", "Arp", "Bells", "Strings", "Pluck"})
    {
        environment.patchName = name;
        const auto first = valuesAfter("0|0|0", {line}).joinIntoString(",");
        EXPECT_TRUE(first == "0,2,4" || first == "4,2,0") << first;
        // Running the same script under the same name must draw the same entry again.
        EXPECT_EQ(valuesAfter("0|0|0", {line}).joinIntoString(","), first) << "same name, same pick";
        picks.insert(first);
    }
    // Eight names must between them reach both entries.
    EXPECT_EQ(picks.size(), 2u);

    // A select block before the curve draws from the same generator and so moves the pick.
    environment.patchName = "Bass";
    std::set<juce::String> afterDraws;
    for (int draws = 0; draws < 8; ++draws)
    {
        juce::StringArray lines;
        // The noOperation candidates leave the pattern alone, so runs differ only in how many
        // draws come before the curve; across 0 to 7 blocks both entries must come up.
        for (int d = 0; d < draws; ++d)
            lines.addArray({"SelectJustOne:", "Action noOperation: 1", "Action noOperation: 2", "EndOfSelectJustOne"});
        lines.add(line);
        afterDraws.insert(valuesAfter("0|0|0", lines).joinIntoString(","));
    }
    EXPECT_EQ(afterDraws.size(), 2u);
}

TEST(PageScriptCurveEvaluation, pointsAreReachedAtTheirPlaces)
{
    // The three points sit at 0, 0.5 and 1 of the position range, so each point is met exactly in
    // linear and in cosine mode; at 0.25 the linear value is halfway between 0 and 1.
    const std::vector<double> points{0.0, 1.0, 0.5};
    for (bool cosine : {false, true})
    {
        EXPECT_NEAR(PageScriptCurves::evaluate(points, 0.0, cosine), 0.0, 1.0e-9);
        EXPECT_NEAR(PageScriptCurves::evaluate(points, 0.5, cosine), 1.0, 1.0e-9);
        EXPECT_NEAR(PageScriptCurves::evaluate(points, 1.0, cosine), 0.5, 1.0e-9);
    }
    EXPECT_DOUBLE_EQ(PageScriptCurves::evaluate(points, 0.25, false), 0.5);
}
