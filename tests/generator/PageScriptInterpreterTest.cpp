/*
 * Runs page scripts through PageScriptInterpreter::run on the fixture's scratch page and checks
 * the result container, its repeatable flag and the pitch, velocity and input requirements. Most
 * tests activate patterns on the source page, wrap that page as a ztp1 container under a "Page 1:"
 * header, and compare the active patterns read back from the result. The cases cover target
 * numbering, line conditions, THEN parts, SelectJustOne blocks drawn by patch name, random sources
 * tied to the chord hash, and reuse of the scratch page with no model traffic and no leftover
 * state.
 */
#include "generator/PageScriptInterpreter.h"

#include "PageScriptFixture.h"
#include "core/StepData.h"
#include "support/FakeUserDialogs.h"

#include <functional>
#include <set>

using testing_support::PageScriptFixture;

namespace
{
    /** The payload of the one container in the text. */
    juce::String payloadOf(const juce::String& container)
    {
        // Returns an empty string unless exactly one container is found, so a result with no
        // container or with several fails the comparison instead of having one picked.
        const auto found = LoadSave::findDatastringsInText(container);
        return found.size() == 1 ? LoadSave::convertDatastringToString(found[0].datastring) : juce::String();
    }

    juce::String typeIdOf(const juce::String& container)
    {
        // Uses the same one-container rule; the type id tells the container kind, such as mvp1 for
        // results and ztp1 for the source.
        const auto found = LoadSave::findDatastringsInText(container);
        return found.size() == 1 ? LoadSave::getTypeIdFromDatastring(found[0].datastring) : juce::String();
    }
}

TEST_F(PageScriptFixture, pageWithoutActionsComesOutAsAnEqualMvp1Container)
{
    // Positions 0 and 4 are active and position 4 gets note length 12, so the compared XML carries
    // more than default values.
    activate(0, "0|-|1|#|2V(50)|-");
    activate(4, "3B|-|-|4");
    sourcePattern(4).setNoteLength(12);
    const auto sourceXml = model.loadSave->getXmlForPageModel(&source, 0, true)->toString();

    // Settings lines and a target change no pattern, so the result payload must equal the source
    // page's XML text.
    const auto text = script({"Velocity: fixed 100", "Action target: 1"});
    const auto first = run(text);
    EXPECT_EQ(typeIdOf(first.odxString), "mvp1");
    EXPECT_EQ(payloadOf(first.odxString), sourceXml);
    // With no chord condition and no chord random source, the result is expected to be marked
    // repeatable.
    EXPECT_TRUE(first.repeatable);

    const auto second = run(text);
    EXPECT_EQ(second.odxString, first.odxString) << "the same script gives byte-identical containers";
}

TEST_F(PageScriptFixture, scriptWithoutContainerWorksOnTheBuiltPage)
{
    // Without a container the interpreter works on a page it builds itself; the result is still a
    // container, even with no active pattern for multiplyLength to act on.
    const auto result = run("Page 1:\nAction target: 1\nAction multiplyLength: 2");
    EXPECT_TRUE(activePatternsOf(result.odxString).isEmpty()) << "no pattern of a built page is active";
    EXPECT_FALSE(result.odxString.isEmpty());
}

TEST_F(PageScriptFixture, targetLineCountsActivePatternsInPageOrder)
{
    // Only positions 2 and 6 are active, so target 1 is position 2 and target 2 is position 6. A
    // number past the active count, zero, a negative or non-numeric value, or a missing colon
    // selects nothing and leaves both patterns unchanged.
    activate(2, "0|-");
    activate(6, "1|-");
    const struct
    {
        const char* line;
        juce::StringArray expected;
    } cases[] = {
        {"Action target: 1", {"5|-", "1|-"}},  {"Action target: 2", {"0|-", "5|-"}},
        {"Action target: 3", {"0|-", "1|-"}},  {"Action target: 0", {"0|-", "1|-"}},
        {"Action target: -1", {"0|-", "1|-"}}, {"Action target: two", {"0|-", "1|-"}},
        {"Action target 2", {"0|-", "1|-"}},
    };
    for (const auto& c : cases)
    {
        // The replace shows which pattern, if any, the target line picked.
        const auto result = run(script({c.line, "Action replaceWithPattern: 5|-"}));
        EXPECT_EQ(activePatternsOf(result.odxString), c.expected) << c.line;
    }
}

TEST_F(PageScriptFixture, targetWithoutActivePatternSkipsActionsUntilTheNextTarget)
{
    activate(0, "0|-");
    // Target 2 finds no second active pattern, so the replace after it is skipped; target 1 then
    // picks the only active pattern, and shiftOctave shows up as octShift in the page XML.
    const auto result =
        run(script({"Action target: 2", "Action replaceWithPattern: 7", "Action target: 1", "Action shiftOctave: 1"}));
    EXPECT_EQ(activePatternsOf(result.odxString), juce::StringArray{"0|-"});
    EXPECT_TRUE(payloadOf(result.odxString).contains("octShift=\"1\""));
}

TEST_F(PageScriptFixture, conditionsGovernTheRestOfTheirLine)
{
    // A note length of 24 counts as sixteenths and 12 as thirty-seconds. The threshold is read
    // between the underscore and the colon, and without the colon the condition fails. A mean over
    // no notes is 0, which beats -1. 1e999 and -1e999 lie beyond any double, and the condition is
    // expected to fail on the first and pass on the second. "-" is empty and has no notes, yet a
    // second condition on the line keeps the action from running.
    const struct
    {
        const char* name;
        const char* pattern;
        int noteLength;
        const char* line;
        bool runs;
    } cases[] = {
        {"empty pattern", "-|#|-", 24, "IfEmpty: Action replaceWithPattern: 9", true},
        {"empty with THEN", "-|#|-", 24, "IfEmpty: THEN Action replaceWithPattern: 9", true},
        {"not empty", "-|0|-", 24, "IfEmpty: Action replaceWithPattern: 9", false},
        {"sixteenths", "0", 24, "IfNoteLength16: Action replaceWithPattern: 9", true},
        {"not sixteenths", "0", 12, "IfNoteLength16: Action replaceWithPattern: 9", false},
        {"thirty-seconds", "0", 12, "IfNoteLength32: Action replaceWithPattern: 9", true},
        {"not thirty-seconds", "0", 24, "IfNoteLength32: Action replaceWithPattern: 9", false},
        {"mean 3.5 above 3.3", "3|4", 24, "IfNoteAverageBiggerThan_3.3: Action replaceWithPattern: 9", true},
        {"mean 3.0 not above 3.3", "3|3", 24, "IfNoteAverageBiggerThan_3.3: Action replaceWithPattern: 9", false},
        {"threshold not closed by a colon", "3|4", 24, "IfNoteAverageBiggerThan_3.3 THEN Action replaceWithPattern: 9",
         false},
        {"mean of no notes is 0", "-|#", 24, "IfNoteAverageBiggerThan_-1: Action replaceWithPattern: 9", true},
        {"a threshold beyond any number is never passed", "3|4", 24,
         "IfNoteAverageBiggerThan_1e999: Action replaceWithPattern: 9", false},
        {"one below any number is always passed", "-3|-4", 24,
         "IfNoteAverageBiggerThan_-1e999: Action replaceWithPattern: 9", true},
        {"all zero is monotonic", "0|-|0", 24, "IfMonotonic: Action replaceWithPattern: 9", true},
        {"no notes is monotonic", "-|#", 24, "IfMonotonic: Action replaceWithPattern: 9", true},
        {"moving notes", "0|1", 24, "IfMonotonic: Action replaceWithPattern: 9", false},
        {"negative notes", "0|-2", 24, "IfMonotonic: Action replaceWithPattern: 9", false},
        {"conditions do not combine", "-", 24, "IfEmpty: IfMonotonic: Action replaceWithPattern: 9", false},
        {"a failed condition stops all parts", "0", 24,
         "IfEmpty: Action shiftOctave: 1 THEN Action replaceWithPattern: 9", false},
    };
    for (const auto& c : cases)
    {
        activate(0, c.pattern);
        sourcePattern(0).setNoteLength(c.noteLength);
        const auto result = run(script({"Action target: 1", c.line}));
        // Replacing with the single note 9 marks a run; any other first active pattern means the
        // line's action did not run.
        const bool ran = activePatternsOf(result.odxString)[0] == "9";
        EXPECT_EQ(ran, c.runs) << c.name;
    }
}

TEST_F(PageScriptFixture, conditionsThatNeedATargetFailWithoutOne)
{
    for (const char* line :
         {"IfEmpty: Action target: 1", "IfNoteLength16: Action target: 1", "IfNoteLength32: Action target: 1",
          "IfNoteAverageBiggerThan_-5: Action target: 1", "IfMonotonic: Action target: 1"})
    {
        // IfNoteLength16, IfNoteAverageBiggerThan_-5 and IfMonotonic would hold for "0" at length
        // 24 if a target were set, so for them only the missing target keeps the replace from
        // running.
        activate(0, "0");
        sourcePattern(0).setNoteLength(24);
        // The condition comes before any target, so the target line in it never runs.
        const auto result = run(script({line, "Action replaceWithPattern: 9"}));
        EXPECT_EQ(activePatternsOf(result.odxString), juce::StringArray{"0"}) << line;
    }
}

TEST_F(PageScriptFixture, chordHashConditionRunsOnlyWithAHashAndAlwaysPreparesAgain)
{
    activate(0, "0|-");
    const auto text = script({"Action target: 1", "IfHashCodeForChordsAndScaleIsSet: Action replaceWithPattern: 4"});

    // A chord hash of 0 counts as no hash, so the condition fails and the pattern stays; both runs
    // are still marked not repeatable.
    environment.chordHash = 0;
    const auto withoutChords = run(text);
    EXPECT_EQ(activePatternsOf(withoutChords.odxString), juce::StringArray{"0|-"});
    EXPECT_FALSE(withoutChords.repeatable);

    // Any nonzero hash lets the action run.
    environment.chordHash = 123456;
    const auto withChords = run(text);
    EXPECT_EQ(activePatternsOf(withChords.odxString), juce::StringArray{"4"});
    EXPECT_FALSE(withChords.repeatable);
}

TEST_F(PageScriptFixture, settingsLinesSetPitchAndRequirements)
{
    // Without settings lines the pitch is 0, the velocity "fixed 100" and the input "chords". A
    // non-number pitch stays 0, a number past the int range is held at 2147483647, the velocity
    // text is kept whole including THEN, and a later Pitch line wins.
    const struct
    {
        juce::StringArray lines;
        int pitch;
        const char* velocity;
        const char* input;
    } cases[] = {
        {{}, 0, "fixed 100", "chords"},
        {{"Pitch: 1"}, 1, "fixed 100", "chords"},
        {{"Pitch: -2"}, -2, "fixed 100", "chords"},
        {{"Pitch: up"}, 0, "fixed 100", "chords"},
        {{"Pitch: 99999999999999"}, 2147483647, "fixed 100", "chords"},
        {{"Velocity: random 80 THEN x", "Input: single"}, 0, "random 80 THEN x", "single"},
        {{"Pitch: 3", "Pitch: 1"}, 1, "fixed 100", "chords"},
    };
    for (const auto& c : cases)
    {
        const auto result = run(script(c.lines));
        EXPECT_EQ(result.pitch, c.pitch) << c.lines.joinIntoString("/");
        EXPECT_EQ(result.velocityRequirement, c.velocity);
        EXPECT_EQ(result.inputRequirement, c.input);
    }
}

TEST_F(PageScriptFixture, arpeggioLinesNeedNoTarget)
{
    // ARP_OCTAVE_CYCLE gives 1 and ARP_CONSTANT_DIRECTION gives 0; a bare 1 is not taken as a
    // name, so arpType stays 0. The line works with or without "Action" and needs no target.
    const struct
    {
        const char* line;
        int arpType;
    } cases[] = {
        {"setArpType: ARP_OCTAVE_CYCLE", 1},
        {"setArpType: ARP_CONSTANT_DIRECTION", 0},
        {"setArpType: 1", 0},
        {"Action setArpType: ARP_OCTAVE_CYCLE", 1},
    };
    for (const auto& c : cases)
    {
        const auto result = run(script({c.line}));
        EXPECT_TRUE(payloadOf(result.odxString).contains("arpType=\"" + juce::String(c.arpType) + "\"")) << c.line;
    }
}

TEST_F(PageScriptFixture, thenSplitsALineIntoParts)
{
    activate(0, "0|1");
    activate(1, "2|3");
    // Parts run left to right: the first pattern doubles to 0|1|0|1, the blank part between two
    // THENs is skipped, and the second target is replaced by 8.
    const auto result = run(script({"Action target: 1 THEN Action multiplyLength: 2 THEN  THEN Action target: 2 "
                                    "THEN Action replaceWithPattern: 8"}));
    EXPECT_EQ(activePatternsOf(result.odxString), (juce::StringArray{"0|1|0|1", "8"}));
}

TEST_F(PageScriptFixture, selectBlockRunsOneCandidateChosenByTheSeededDraw)
{
    activate(0, "0");
    // The blank and whitespace-only lines inside the block are no candidates, which leaves three.
    const auto text = script({"Action target: 1", "SelectJustOne:", "Action replaceWithPattern: 1", "", "   ",
                              "Action replaceWithPattern: 2", "Action replaceWithPattern: 3", "EndOfSelectJustOne"});

    std::set<juce::String> picks;
    for (const char* name : {"Bass", "Lead", "Pad", "Keys", "Arp", "Bells", "Strings", "Pluck"})
    {
        // The draw is seeded from the patch name, so repeating a name repeats the pick, and across
        // eight names more than one candidate must come up.
        environment.patchName = name;
        const auto first = activePatternsOf(run(text).odxString);
        ASSERT_EQ(first.size(), 1);
        EXPECT_TRUE(first[0] == "1" || first[0] == "2" || first[0] == "3") << "blank lines are no candidates";
        EXPECT_EQ(activePatternsOf(run(text).odxString), first) << "same name, same pick";
        picks.insert(first[0]);
    }
    EXPECT_GT(picks.size(), 1u) << "the pick follows the patch name";
}

TEST_F(PageScriptFixture, selectBlockEdgeCases)
{
    // Without an end line, the block and everything after it never run. An empty block still runs
    // the rest of its end line. In the last case the inner opener, as the only candidate, opens a
    // new block, and the replace by 7 runs as that block's only candidate.
    const struct
    {
        const char* name;
        juce::StringArray lines;
        const char* expected;
    } cases[] = {
        {"an unclosed block runs nothing", {"SelectJustOne:", "Action replaceWithPattern: 1"}, "0"},
        {"lines after an unclosed block never run",
         {"SelectJustOne:", "Action replaceWithPattern: 1", "Action replaceWithPattern: 2"},
         "0"},
        {"an empty block runs its end line",
         {"SelectJustOne:", "EndOfSelectJustOne THEN Action replaceWithPattern: 5"},
         "5"},
        {"a single candidate always runs",
         {"SelectJustOne:", "Action replaceWithPattern: 6", "EndOfSelectJustOne"},
         "6"},
        {"a picked opener opens a new block",
         {"SelectJustOne:", "SelectJustOne:", "EndOfSelectJustOne", "Action replaceWithPattern: 7",
          "EndOfSelectJustOne"},
         "7"},
    };
    for (const auto& c : cases)
    {
        activate(0, "0");
        auto lines = c.lines;
        lines.insert(0, "Action target: 1");
        // Each case starts again from the single note 0, so "0" means nothing in the block ran.
        EXPECT_EQ(activePatternsOf(run(script(lines)).odxString)[0], c.expected) << c.name;
    }
}

TEST_F(PageScriptFixture, twoTargetsOfTheSameNumberRepeatTheSameDraws)
{
    // Two equal patterns get the same changeSomeNotes line under target 1 and target 2. Equal
    // results show that each target line starts the same draws, and a result unlike the input
    // shows that notes were actually changed.
    activate(0, "0|1|2|3|4|5|6|7|8|9");
    activate(1, "0|1|2|3|4|5|6|7|8|9");
    const auto result = run(script({"Action target: 1", "Action changeSomeNotes: 0, 1, 0.5, 6, 0", "Action target: 2",
                                    "Action changeSomeNotes: 0, 1, 0.5, 6, 0"}));
    const auto patterns = activePatternsOf(result.odxString);
    ASSERT_EQ(patterns.size(), 2);
    EXPECT_EQ(patterns[0], patterns[1]);
    EXPECT_NE(patterns[0], "0|1|2|3|4|5|6|7|8|9");
}

TEST_F(PageScriptFixture, chordDependentPagesFollowTheChordHash)
{
    activate(0, "0|1|2|3|4|5|6|7|8|9|0|1|2|3|4|5");
    // With RND_CHORDS the draws follow the chord hash: each of the five hashes gives its own page,
    // the same hash gives the same page, and no result is marked repeatable.
    const auto text = script({"Action target: 1", "Action setRndSource: RND_CHORDS",
                              "Action changeSomeNotes: 0, 1, 0.5, 9, 0", "Action randomizeVelocity: 0, 1, 0.8, 2"});

    std::set<juce::String> pages;
    for (int hash : {11, 2024, -77, 99999, 123456789})
    {
        environment.chordHash = hash;
        const auto first = run(text);
        EXPECT_FALSE(first.repeatable);
        EXPECT_EQ(run(text).odxString, first.odxString) << "equal hashes give equal pages";
        pages.insert(first.odxString);
    }
    EXPECT_EQ(pages.size(), 5u) << "different hashes give different pages";
}

TEST_F(PageScriptFixture, randomSourcesSeedTheTarget)
{
    activate(0, "0|1|2|3|4|5|6|7|8|9|0|1|2|3|4|5");
    // Builds a page with the given random source, chord hash and patch name, and returns the first
    // active pattern together with the repeatable flag.
    const auto pageFor = [&](const char* source, int hash, const char* name)
    {
        environment.chordHash = hash;
        environment.patchName = name;
        const auto result = run(script({"Action target: 1", juce::String("Action setRndSource: ") + source,
                                        "Action changeSomeNotes: 0, 1, 0.5, 9, 0"}));
        return std::make_pair(activePatternsOf(result.odxString)[0], result.repeatable);
    };

    const auto plain = pageFor("NONE", 5, "Bass");
    EXPECT_TRUE(plain.second) << "an unknown source changes nothing";
    const auto byName = pageFor("RND_NAME", 5, "Bass");
    EXPECT_FALSE(byName.second);
    EXPECT_EQ(byName.first, plain.first) << "the name source draws the name seed again";
    EXPECT_EQ(pageFor("RND_NAME", 6, "Bass").first, byName.first) << "the name source ignores the chords";

    // A hash of 0 leaves chord sources on the plain name-seeded draws, as the last check also
    // expects for RND_CHORDS_AND_NAME.
    EXPECT_EQ(pageFor("RND_CHORDS", 0, "Bass").first, plain.first) << "no chords: no re-seeding";
    EXPECT_FALSE(pageFor("RND_CHORDS", 0, "Bass").second) << "but prepared again";
    EXPECT_EQ(pageFor("RND_CHORDS", 5, "Bass").first, pageFor("RND_CHORDS", 5, "Lead").first)
        << "the chord source ignores the name";
    EXPECT_NE(pageFor("RND_CHORDS_AND_NAME", 5, "Bass").first, pageFor("RND_CHORDS_AND_NAME", 5, "Lead").first);
    EXPECT_EQ(pageFor("RND_CHORDS_AND_NAME", 0, "Bass").first, plain.first);
}

TEST_F(PageScriptFixture, scratchPageIsReusedAndStaysQuiet)
{
    activate(0, "0|1|2|3|4|5|6|7");
    // The script changes length, notes, arp type and note length, so each reuse has to clear those
    // changes from the scratch page.
    const auto text = script({"Action target: 1", "Action setRndSource: RND_CHORDS",
                              "Action multiplyLengthUntilLength: 64", "Action changeSomeNotes: 0, 1, 0.5, 9, 0",
                              "setArpType: ARP_OCTAVE_CYCLE", "Action setPatternNoteLength: LENGTH_THIRTYSECOND"});
    // The first run builds the scratch page and its patterns before the counts are taken, so only
    // the next thousand renders are measured.
    run(text);
    testing_support::MessageRecorder modelMessages(model);
    const int patternsBefore = model.getNumberOfPatternModels();
    const int changeNumberBefore = model.internalChangeNumber.load();

    for (int render = 0; render < 1000; ++render)
    {
        // A new hash each time keeps RND_CHORDS from giving the same page twice.
        environment.chordHash = render + 1;
        run(text);
    }
    // Pending messages are delivered so that any queued notice would reach the recorder before the
    // checks.
    testing_support::pumpPendingMessages();

    // Pattern count, pages built, change number, messages and current page must all match their
    // values from before the loop.
    EXPECT_EQ(model.getNumberOfPatternModels(), patternsBefore);
    EXPECT_EQ(scratch.getPagesBuilt(), 1);
    EXPECT_EQ(model.internalChangeNumber.load(), changeNumberBefore) << "no host notice";
    EXPECT_TRUE(modelMessages.messages.isEmpty()) << modelMessages.messages.joinIntoString(", ");
    EXPECT_EQ(model.currentPageNumber.load(), 0);
}

TEST_F(PageScriptFixture, reusedScratchPageGivesTheSameResultAsAFreshOne)
{
    activate(0, "0|1|2|3");
    activate(3, "4|#|5");
    const auto text = script({"Action target: 2", "Action randomizeVelocity: 0, 1, 0.5, 2"});

    // A second scratch page on the same model gives the expected result before the shared page
    // carries any leftovers.
    PageScriptScratchPage fresh(&model, model.loadSave.get());
    const auto expected = [&]
    {
        auto lease = fresh.lease();
        return PageScriptInterpreter::run(text, lease.page(), lease.loadSave(), environment).odxString;
    }();

    // Leave every kind of trace on the shared page first.
    run(script({"Action target: 1", "Action multiplyLength: 100", "Action stretchPatternByFactor: 9",
                "Action setOctave: 3", "setArpType: ARP_OCTAVE_CYCLE",
                "Action setPatternNoteLength: LENGTH_THIRTYSECOND", "Action target: 2",
                "Action replaceWithPattern: 1{r(50)}|2{n(10,2)}|#{r(20)}|-"}));
    {
        // Direct changes through a lease add swing, octave shift, trigger type, root note and a
        // pattern channel to the leftovers.
        auto lease = scratch.lease();
        lease.page().setSwing(0.7);
        lease.page().setOctaveShift(3);
        lease.page().setPatternTriggerType(PageModel::triggerChordsSequence);
        lease.page().scaleModel.setRootNote(5);
        model.getPatternModelForId(lease.page().patternIDs[9])->setChannel(7);
    }

    // The run must undo all of these leftovers to give a byte-identical container.
    EXPECT_EQ(run(text).odxString, expected);
}

TEST_F(PageScriptFixture, scriptWithSeveralContainersLoadsTheFirstAndAsksNothing)
{
    // The fake dialogs record any question or notice, so both lists stay empty when the
    // interpreter asks nothing about the extra container.
    testing_support::FakeUserDialogs dialogs;
    activate(0, "1|-");
    const auto first = sourceContainer();
    activate(0, "2|-");
    const auto second = sourceContainer();

    // The first container holds 1|- and the second 2|-; doubling gives 1|-|1|-, so only the first
    // container was loaded.
    const auto result = run("Page 1:\n" + first + "\n" + second + "\nAction target: 1\nAction multiplyLength: 2");
    EXPECT_EQ(activePatternsOf(result.odxString), juce::StringArray{"1|-|1|-"});
    EXPECT_TRUE(dialogs.questions.empty());
    EXPECT_TRUE(dialogs.notices.empty());
}
