/*
 * Tests ScaleModel's defaults, its identity string, the change messages its setters post, text
 * parsing, jump-array strings, assignment, the snapshot read from another thread, and chord-based
 * scale suggestions. Message tests use ObservedScale, which flushes the queue before attaching a
 * MessageRecorder, so messages posted during construction are not counted. Its messages() flushes
 * again before reading. Scales are compared through text() and getStringID, which writes the root
 * followed by each jump, so C Major reads 0 then 0221222. The suggestion tests share one helper
 * that names each chord and asks a fresh model for suggestions.
 */
#include "core/ScaleModel.h"
#include "core/Tools.h"
#include "support/MessagePump.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>

namespace
{
    using testing_support::MessageRecorder;

    /** Delivers every message posted before this call: the queue is first in, first out, so
        once a marker posted now has run, all earlier messages have been delivered. */
    void deliverPostedMessages()
    {
        // The flag is held by a shared pointer that the posted lambda captures by value, so the
        // lambda can still run safely after this helper has returned on a timeout.
        auto delivered = std::make_shared<std::atomic<bool>>(false);
        juce::MessageManager::callAsync([delivered] { delivered->store(true); });
        // A fatal assertion inside a void helper only returns from the helper, so the calling test
        // keeps running after a timeout; the failure is still recorded.
        ASSERT_TRUE(testing_support::pumpMessagesUntil([&] { return delivered->load(); }));
    }

    /** A scale whose construction messages are already delivered, with a recorder for the rest. */
    struct ObservedScale
    {
        ObservedScale()
        {
            // Flushing before the recorder exists keeps whatever the model posted while it was
            // being constructed out of the recorded list.
            deliverPostedMessages();
            recorder = std::make_unique<MessageRecorder>(scale);
        }

        juce::StringArray messages()
        {
            // Messages are posted asynchronously, so the recorded list is only complete once the
            // queue has been flushed.
            deliverPostedMessages();
            return recorder->messages;
        }

        // Declared before recorder, so the scale is constructed first and destroyed last,
        // outliving the recorder that observes it.
        ScaleModel scale;
        // Held by pointer so that it can be built in the constructor body, after the flush.
        std::unique_ptr<MessageRecorder> recorder;
    };

    // Joins the values with commas: {0,3,2} gives "0,3,2", and an empty array gives an empty
    // string.
    juce::String text(const juce::Array<int>& values)
    {
        juce::StringArray parts;
        for (auto v : values)
            parts.add(juce::String(v));
        return parts.joinIntoString(",");
    }
}

// The rows are checked by index, so any reordering of the scale table is caught.
TEST(ScaleModel, newModelIsChromaticOnCAndTheTableKeepsItsOrder)
{
    ScaleModel scale;
    EXPECT_EQ(scale.getRootNote(), 0);
    // Number 2 is the default scale, named Chromatic in the identity below: root 0, a 0 entry,
    // then twelve 1s.
    EXPECT_EQ(scale.getScaleNumber(), 2);
    EXPECT_EQ(scale.getStringID(), juce::String("0011111111111"));
    EXPECT_EQ(scale.getScaleNameIncludingRoot(), "C Chromatic");

    ASSERT_EQ(scale.getScaleNames().size(), ScaleModel::numberOfScales);
    EXPECT_EQ(scale.getScaleNames()[0], "Major");
    EXPECT_EQ(scale.getScaleNames()[3], "User defined");
    EXPECT_EQ(scale.getScaleNames()[9], "Ionian");
    EXPECT_EQ(scale.getScaleNames()[17], "Mixolydian Pentatonic");
    // Row 3, User defined, holds the single jump 0. Index 18 is expected to give an empty array
    // rather than fail.
    EXPECT_EQ(text(scale.getTableJumpArray(3)), "0");
    EXPECT_EQ(text(scale.getTableJumpArray(8)), "0,3,2,1,1,3");
    EXPECT_TRUE(scale.getTableJumpArray(18).isEmpty());
}

// The identity is the root's digits followed by the jumps. Root 11 contributes two characters, so
// B Minor is 11 then 0212212.
TEST(ScaleModel, identityJoinsRootAndSteps)
{
    const struct
    {
        int root;
        int number;
        const char* stringID;
        const char* name;
    } cases[] = {
        {0, 0, "00221222", "C Major"},          {11, 1, "110212212", "B Minor"},
        {7, 2, "7011111111111", "G Chromatic"}, {6, 16, "602142", "F# Dorian Pentatonic"},
        {0, 9, "00221222", "C Ionian"}, // same steps as Major, same identity
    };
    for (auto& c : cases)
    {
        ScaleModel scale;
        scale.setRootNote(c.root);
        scale.setScaleNumber(c.number);
        EXPECT_EQ(scale.getStringID(), juce::String(c.stringID)) << c.name;
        EXPECT_EQ(scale.getScaleNameIncludingRoot(), juce::String(c.name));
    }
}

// A jump-array message is posted only when the steps differ, and a number message only when the
// number differs.
TEST(ScaleModel, changeMessagesFollowWhatChanged)
{
    ObservedScale observed;
    auto& scale = observed.scale;

    // Going from Chromatic to Major changes both the steps and the number, and the jump-array
    // message comes first.
    scale.setScaleNumber(0);
    EXPECT_EQ(observed.messages(), juce::StringArray({"scaleNoteJumpArrayChange", "scaleNumberChange"}));

    observed.recorder->messages.clear();
    scale.setScaleNumber(9); // Ionian has Major's steps
    EXPECT_EQ(observed.messages(), juce::StringArray({"scaleNumberChange"}));
    EXPECT_EQ(scale.getStringID(), juce::String("00221222"));

    observed.recorder->messages.clear();
    // 18 and -1 are expected to be ignored, so the number stays 9. Setting 9 again and setting
    // root 0 then match the current values and post nothing.
    scale.setScaleNumber(18);
    scale.setScaleNumber(-1);
    scale.setScaleNumber(9);
    scale.setRootNote(0);
    EXPECT_TRUE(observed.messages().isEmpty());
    EXPECT_EQ(scale.getScaleNumber(), 9);

    scale.setRootNote(4);
    EXPECT_EQ(observed.messages(), juce::StringArray({"rootNoteChange"}));
    // Root 4 followed by Major's 0221222.
    EXPECT_EQ(scale.getStringID(), juce::String("40221222"));
}

TEST(ScaleModel, rootNoteOutsideTheOctaveIsIgnored)
{
    ObservedScale observed;
    auto& scale = observed.scale;
    // A known root is set and its message flushed before clearing, so only what the bad values
    // post is counted.
    scale.setRootNote(5);
    observed.messages();
    observed.recorder->messages.clear();

    // 12 is one past the octave and -1 one below it. 127 and the most negative int are rejected as
    // well.
    for (int bad : {12, -1, 127, std::numeric_limits<int>::min()})
        scale.setRootNote(bad);
    EXPECT_EQ(scale.getRootNote(), 5);
    EXPECT_EQ(scale.getStringID(), juce::String("5011111111111"));
    EXPECT_TRUE(observed.messages().isEmpty());
}

// Accepted text is a root name, one blank, then the exact scale name. Anything else leaves the
// default C Chromatic (root 0, number 2).
TEST(ScaleModel, scaleStringsNeedAKnownRootAndAnExactScaleName)
{
    const struct
    {
        const char* text;
        int root;
        int number;
    } cases[] = {
        {"c# Dorian", 1, 10},
        {"C#  Dorian", 1, 10}, // the scale part is trimmed
        {"B Mixolydian Pentatonic", 11, 17},
        {"a Minor ", 9, 1},
        {"Db Major", 0, 2}, // no flat names
        {"C major", 0, 2},  // scale names are case-sensitive
        {"Major", 0, 2},    // no blank, no root
        {" Major", 0, 2},   // empty root
        {"H Major", 0, 2},  // unknown root
        {"D Dorian Pent", 0, 2},
    };
    for (auto& c : cases)
    {
        ObservedScale observed;
        observed.scale.setFromScaleString(c.text);
        EXPECT_EQ(observed.scale.getRootNote(), c.root) << c.text;
        EXPECT_EQ(observed.scale.getScaleNumber(), c.number) << c.text;
        // Only rejected texts are checked for silence; an accepted text changes the model and so
        // posts messages.
        if (c.root == 0 && c.number == 2)
        {
            EXPECT_TRUE(observed.messages().isEmpty()) << c.text;
        }
    }
}

// The base note is the text before the first blank. The scale is everything after that single
// blank, so a double blank leaves a leading blank in the scale part. Without a blank, both parts
// are empty.
TEST(ScaleModel, scaleTextHelpersSplitAtTheFirstBlank)
{
    const struct
    {
        const char* text;
        const char* base;
        const char* scale;
    } cases[] = {
        {"C# Dorian Pentatonic", "C#", "Dorian Pentatonic"},
        {"C#  Dorian", "C#", " Dorian"},
        {"Major", "", ""},
        {" Major", "", "Major"},
        {"", "", ""},
    };
    for (auto& c : cases)
    {
        EXPECT_EQ(Tools::getBaseNoteFromScaleName(c.text), juce::String(c.base)) << c.text;
        EXPECT_EQ(Tools::getScaleFromScaleName(c.text), juce::String(c.scale)) << c.text;
    }
}

// Each character becomes one jump: a digit gives its value and any other character gives 0. For
// example, "0,2" reads '0', ',', '2' as 0,0,2, and the identity is root 0 plus "002".
TEST(ScaleModel, jumpArrayTextReadsOneEntryPerCharacter)
{
    const struct
    {
        const char* text;
        const char* jumps;
        const char* stringID;
    } cases[] = {
        {"0,2", "0,0,2", "0002"},
        {"0221222", "0,2,2,1,2,2,2", "00221222"},
        {"", "", "0"},
        {"0x9", "0,0,9", "0009"},
    };
    for (auto& c : cases)
    {
        ScaleModel scale;
        // The number is switched to User defined first, and it must stay user defined after the
        // steps are read.
        scale.setScaleNumber(ScaleModel::userDefinedScaleNumber);
        scale.setScaleNoteJumpArrayFromString(c.text);
        EXPECT_EQ(text(scale.getScaleNoteJumpArray()), juce::String(c.jumps)) << c.text;
        EXPECT_EQ(scale.getStringID(), juce::String(c.stringID)) << c.text;
        EXPECT_EQ(scale.getScaleNumber(), ScaleModel::userDefinedScaleNumber);
    }

    ScaleModel scale;
    // {0,10,-2} is written as "010-2". Reading it back one character per entry gives 0,1,0,0,2,
    // with '-' as 0, so multi-digit and negative jumps do not survive the round trip.
    scale.setScaleNoteJumpArray({0, 10, -2});
    EXPECT_EQ(scale.getScaleNoteJumpArrayAsString(), "010-2");
    scale.setScaleNoteJumpArrayFromString(scale.getScaleNoteJumpArrayAsString());
    EXPECT_EQ(text(scale.getScaleNoteJumpArray()), "0,1,0,0,2"); // digits come back one by one

    // A 1000-character text is cut off at maxJumpArrayLength entries.
    scale.setScaleNoteJumpArrayFromString(juce::String::repeatedString("1", 1000));
    EXPECT_EQ(scale.getScaleNoteJumpArray().size(), ScaleModel::maxJumpArrayLength);
}

// Reading steps from text leaves the number at its default, so the model holds steps that disagree
// with its number. init is expected to restore both the steps and the root.
TEST(ScaleModel, initLeavesNoOwnStepsBehind)
{
    ScaleModel scale;
    scale.setScaleNoteJumpArrayFromString("0237"); // number stays "Chromatic"
    ASSERT_EQ(scale.getScaleNumber(), ScaleModel::defaultScaleNumber);
    // The chromatic steps come back even though the number already equals the default.
    scale.init();
    EXPECT_EQ(scale.getStringID(), juce::String("0011111111111"));
    EXPECT_EQ(text(scale.getScaleNoteJumpArray()), "0,1,1,1,1,1,1,1,1,1,1,1");

    scale.setRootNote(7);
    EXPECT_EQ(scale.getStringID(), juce::String("7011111111111"));
    scale.init();
    EXPECT_EQ(scale.getStringID(), juce::String("0011111111111"));
    EXPECT_EQ(scale.getRootNote(), 0);
}

// Assignment must copy a user-defined source's jumps whatever the target held: a fresh model, a
// user-defined target with other steps, or one set to Major.
TEST(ScaleModel, assignmentCopiesAUserDefinedScale)
{
    ScaleModel userDefined;
    userDefined.setRootNote(3);
    userDefined.setScaleNumber(ScaleModel::userDefinedScaleNumber);
    // "0343" gives the jumps 0,3,4,3.
    userDefined.setScaleNoteJumpArrayFromString("0343");

    const struct
    {
        const char* name;
        int targetNumber;
        const char* targetSteps;
    } targets[] = {
        {"fresh target", 2, ""},
        {"target already user defined with its own steps", 3, "0111"},
        {"target in Major", 0, ""},
    };
    for (auto& t : targets)
    {
        ScaleModel target;
        target.setScaleNumber(t.targetNumber);
        if (juce::String(t.targetSteps).isNotEmpty())
            target.setScaleNoteJumpArrayFromString(t.targetSteps);

        target = userDefined;
        EXPECT_EQ(target.getRootNote(), 3) << t.name;
        EXPECT_EQ(target.getScaleNumber(), ScaleModel::userDefinedScaleNumber) << t.name;
        EXPECT_EQ(text(target.getScaleNoteJumpArray()), "0,3,4,3") << t.name;
        EXPECT_EQ(target.getStringID(), userDefined.getStringID()) << t.name;
    }

    // For a named scale the copied number and root give the identity: 9 followed by Major's
    // 0221222.
    ScaleModel major;
    major.setRootNote(9);
    major.setScaleNumber(0);
    ScaleModel target;
    target = major;
    EXPECT_EQ(target.getStringID(), juce::String("90221222"));
    EXPECT_EQ(target.getScaleNameIncludingRoot(), "A Major");
}

// readState fills a plain State snapshot. writeStringID writes the same text as getStringID into a
// caller's buffer and returns its length, or -1 when the buffer is too small.
TEST(ScaleModel, stateForOtherThreadsMatchesTheModel)
{
    ScaleModel scale;
    scale.setRootNote(11);
    scale.setScaleNumber(4);

    ScaleModel::State state;
    scale.readState(state);
    EXPECT_EQ(state.rootNote, 11);
    ASSERT_EQ(state.numberOfJumps, 7);

    char buffer[64];
    EXPECT_EQ(ScaleModel::writeStringID(state, buffer, (int) sizeof(buffer)), scale.getStringID().length());
    EXPECT_EQ(juce::String(buffer), scale.getStringID());
    // 4 bytes cannot hold this 9-character identity (two root characters plus seven jumps), so the
    // call returns -1.
    EXPECT_EQ(ScaleModel::writeStringID(state, buffer, 4), -1);
}

// A reader thread polls readState while the writer flips between Major and Chromatic 20000 times.
// Any snapshot that mixes one scale's jump count with the other's jumps counts as torn.
TEST(ScaleModel, stateReadOnAnotherThreadIsNeverTorn)
{
    ScaleModel scale;
    std::atomic<bool> stop{false};
    std::atomic<int> tornReads{0};
    std::thread reader(
        [&]
        {
            ScaleModel::State state;
            while (!stop.load())
            {
                scale.readState(state);
                // The writer alternates between C Major (7 steps) and C Chromatic (12 steps).
                const bool major = state.numberOfJumps == 7 && state.jumps[1] == 2;
                const bool chromatic = state.numberOfJumps == 12 && state.jumps[1] == 1;
                if (!major && !chromatic)
                    ++tornReads;
            }
        });
    for (int i = 0; i < 20000; ++i)
        scale.setScaleNumber(i % 2 == 0 ? 0 : 2);
    stop = true;
    reader.join();
    EXPECT_EQ(tornReads.load(), 0);
}

//==============================================================================
namespace
{
    using Chords = juce::Array<juce::Array<int>>;

    // Builds an array of chords from nested brace lists of note numbers; in the expected names, 60
    // gives C.
    Chords chordsOf(std::initializer_list<std::initializer_list<int>> notes)
    {
        Chords chords;
        for (auto& chord : notes)
            chords.add(juce::Array<int>(chord));
        return chords;
    }

    // Each chord gets a name because chords are read only up to the number of names; the names'
    // text is not checked here.
    juce::StringArray suggest(const Chords& chords, bool appendAll)
    {
        juce::StringArray names;
        for (int i = 0; i < chords.size(); ++i)
            names.add("chord " + juce::String(i));
        return ScaleModel().getSuggestedScalesForChords(names, chords, appendAll);
    }

    // C, F and G triads, ending on C again.
    const Chords cFGC = chordsOf({{60, 64, 67}, {65, 69, 72}, {67, 71, 74}, {60, 64, 67}});
}

TEST(ScaleModelSuggestion, cFGCGivesCMajorFirstThenTheModes)
{
    // The expected result is the major/minor list, a dashed separator, then the modes sharing
    // those notes, in alphabetical order.
    EXPECT_EQ(suggest(cFGC, false),
              juce::StringArray({"C Major", "A Minor", "------------", "A Aeolian", "B Locrian", "C Ionian", "D Dorian",
                                 "E Phrygian", "F Lydian", "G Mixolydian"}));
}

TEST(ScaleModelSuggestion, theFlagAppendsEveryFittingScale)
{
    juce::StringArray expected{"C Major",  "A Minor",    "------------", "A Aeolian",    "B Locrian",   "C Ionian",
                               "D Dorian", "E Phrygian", "F Lydian",     "G Mixolydian", "------------"};
    // With the flag set, a second separator follows, then every fitting scale sorted
    // alphabetically, which repeats the earlier names among the chromatic ones.
    expected.addArray({"A Aeolian",    "A Chromatic",  "A Minor",     "A# Chromatic", "B Chromatic", "B Locrian",
                       "C Chromatic",  "C Ionian",     "C Major",     "C# Chromatic", "D Chromatic", "D Dorian",
                       "D# Chromatic", "E Chromatic",  "E Phrygian",  "F Chromatic",  "F Lydian",    "F# Chromatic",
                       "G Chromatic",  "G Mixolydian", "G# Chromatic"});
    EXPECT_EQ(suggest(cFGC, true), expected);
}

TEST(ScaleModelSuggestion, aProgressionOutsideEveryKeyFallsBackToRootsAndTops)
{
    // C and E major together hold both G and G#, which no major or minor scale does; the first
    // chord with the roots and fifths of the others (C E G B) fits.
    const Chords chords = chordsOf({{60, 64, 67}, {64, 68, 71}, {60, 64, 67}});
    EXPECT_EQ(suggest(chords, false),
              juce::StringArray({"C Major",      "A Minor",   "E Harmonic Minor", "E Minor",      "G Major",
                                 "------------", "A Aeolian", "A Dorian",         "B Locrian",    "B Phrygian",
                                 "C Ionian",     "C Lydian",  "D Dorian",         "D Mixolydian", "E Aeolian",
                                 "E Phrygian",   "F Lydian",  "F# Locrian",       "G Ionian",     "G Mixolydian"}));

    // The all list comes from the first candidate only: here every fitting scale of all notes,
    // which is just the chromatic scale on each root.
    const auto withAll = suggest(chords, true);
    // The 20 ordinary entries, one separator, then 12 chromatic scales.
    ASSERT_EQ(withAll.size(), 20 + 1 + 12);
    EXPECT_EQ(withAll[21], "A Chromatic");
    EXPECT_EQ(withAll[32], "G# Chromatic");
}

TEST(ScaleModelSuggestion, singleNotesOnlyUseAllNotes)
{
    // Single notes form no chord, so only the combined set of notes is matched.
    const auto result = suggest(chordsOf({{60}, {64}, {67}}), false);
    ASSERT_GE(result.size(), 9);
    // No chord is a tonic triad, so the major/minor list stays in alphabetical order.
    EXPECT_EQ(juce::StringArray(result.begin(), 9),
              juce::StringArray({"A Minor", "C Major", "D Minor", "E Harmonic Minor", "E Minor", "F Harmonic Minor",
                                 "F Major", "G Major", "------------"}));
    EXPECT_EQ(result.size(), 9 + 21); // three major scales, seven modes of each
}

TEST(ScaleModelSuggestion, degenerateInputGivesAnEmptyList)
{
    EXPECT_TRUE(suggest({}, true).isEmpty());
    EXPECT_TRUE(suggest(chordsOf({{60}, {60, 72}}), true).isEmpty()); // fewer than three pitch classes
    // Empty chords hold no pitch classes at all.
    EXPECT_TRUE(suggest(chordsOf({{}, {}}), false).isEmpty());

    // Eight pitch classes in one chord, nothing the chord table knows: no scale fits any set.
    EXPECT_TRUE(suggest(chordsOf({{60, 61, 62, 63, 64, 65, 66, 67}}), false).isEmpty());

    // Only as many chords as names are read; a missing chord counts as empty.
    ScaleModel scale;
    // The single name reads only {60}, one pitch class, so nothing is suggested.
    EXPECT_TRUE(scale.getSuggestedScalesForChords({"one"}, chordsOf({{60}, {64, 67}}), false).isEmpty());
    // Three names against one chord: the two missing chords read as empty, which leaves the C
    // major triad.
    EXPECT_EQ(scale.getSuggestedScalesForChords({"a", "b", "c"}, chordsOf({{60, 64, 67}}), false)[0], "C Major");
}
