/*
 * Tests a chord transformer that holds seven action-code slots and a chord-change value. These are
 * loaded from a text of the form "codes_change" and written back to it. The transformer applies
 * the chain of codes to an input chord, against an optional scale. Setters post a change message
 * only when a value actually changes. The transformer also remembers the first and previous input
 * and output chords for the actions that read them. Results of chains without such actions are
 * shared through a cache that every instance uses.
 */
#include "core/InputTransformer.h"
#include "support/MessagePump.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>

namespace
{
    using testing_support::MessageRecorder;

    // Joins the values with commas and no spaces, the format of every expected string here.
    juce::String text(const juce::Array<int>& values)
    {
        juce::StringArray parts;
        for (auto v : values)
            parts.add(juce::String(v));
        return parts.joinIntoString(",");
    }

    // Reads all seven slots, so unset slots show as 0.
    juce::String slotsOf(const InputTransformer& transformer)
    {
        juce::Array<int> slots;
        for (int i = 0; i < InputTransformer::numberOfSlots; ++i)
            slots.add(transformer.getFxValue(i));
        return text(slots);
    }

    /** Delivers every message posted before this call: the queue is first in, first out, so
        once a marker posted now has run, all earlier messages have been delivered. */
    void deliverPostedMessages()
    {
        auto delivered = std::make_shared<std::atomic<bool>>(false);
        juce::MessageManager::callAsync([delivered] { delivered->store(true); });
        ASSERT_TRUE(testing_support::pumpMessagesUntil([&] { return delivered->load(); }));
    }

    /** A transformer whose construction message is delivered, with a recorder for the rest. */
    struct ObservedTransformer
    {
        ObservedTransformer()
        {
            // The construction message is delivered before the recorder exists, so messageCount
            // counts only later changes.
            deliverPostedMessages();
            recorder = std::make_unique<MessageRecorder>(transformer);
        }

        int messageCount()
        {
            // Change messages are posted, so pending ones are delivered before counting.
            deliverPostedMessages();
            return recorder->count(InputTransformer::valuesChangedMessage);
        }

        InputTransformer transformer;
        std::unique_ptr<MessageRecorder> recorder;
    };

    /** A scale on `root` with table entry `number`, or none for a negative root. */
    std::unique_ptr<ScaleModel> scaleOn(int root, int number = 0)
    {
        // A negative root stands for no scale, and transformChord then receives a null scale.
        if (root < 0)
            return nullptr;
        auto scale = std::make_unique<ScaleModel>();
        scale->setRootNote(root);
        scale->setScaleNumber(number);
        return scale;
    }

    constexpr int noScale = -1;
    // Roots are pitch classes from 0 to 11, not MIDI notes.
    constexpr int C = 0, D = 2, F = 5, G = 7, A = 9;
}

//==============================================================================
TEST(InputTransformer, textFormLoadsSlotsChordChangeAndFlags)
{
    // The cases cover parsing. A text without '_' leaves the transformer reset. Empty or
    // non-numeric fields count as 0, and "10x" keeps its leading digits as 10. Only the first
    // seven codes reach the slots, and only the field right after the first '_' becomes the chord
    // change, so "_1000_99" gives 1000.
    const struct
    {
        const char* text;
        const char* slots;
        int chordChange;
        const char* dataString;
        const char* fxDataString;
        bool needsAScale;
        bool cacheable;
    } cases[] = {
        {"9, 20_", "9,20,0,0,0,0,0", 0, "9,20_", "9,20", true, false},
        {"9,20", "0,0,0,0,0,0,0", 0, "", "", false, true}, // no "_": stays reset
        {"1,2,3,4,5,6,7,8,9_", "1,2,3,4,5,6,7", 0, "1,2,3,4,5,6,7,8,9_", "1,2,3,4,5,6,7,8,9", true, true},
        {"_1001", "0,0,0,0,0,0,0", 1001, "_1001", "", false, true},
        {"abc_x", "0,0,0,0,0,0,0", 0, "abc_x", "abc", false, true},
        {"", "0,0,0,0,0,0,0", 0, "", "", false, true},
        {"   ", "0,0,0,0,0,0,0", 0, "", "", false, true},
        {"13,15_", "13,15,0,0,0,0,0", 0, "13,15_", "13,15", true, false},
        {"7,21,23_", "7,21,23,0,0,0,0", 0, "7,21,23_", "7,21,23", false, true},
        {"18_", "18,0,0,0,0,0,0", 0, "18_", "18", true, false},
        {"6,,10x_1000_99", "6,0,10,0,0,0,0", 1000, "6,,10x_1000_99", "6,,10x", true, true},
        {"-3,+4_1003", "-3,4,0,0,0,0,0", 1003, "-3,+4_1003", "-3,+4", true, true},
        {"_", "0,0,0,0,0,0,0", 0, "_", "", false, true},
        {"1,2,3,4,5,6,7,_1002", "1,2,3,4,5,6,7", 1002, "1,2,3,4,5,6,7,_1002", "1,2,3,4,5,6,7,", true, true},
    };
    // The stored texts echo the input with its spaces dropped, so "9, 20_" comes back as "9,20_".
    // Codes beyond the seventh stay in both text forms. Each case uses a fresh transformer, so no
    // state or messages carry over between cases.
    for (auto& c : cases)
    {
        ObservedTransformer observed;
        auto& t = observed.transformer;
        t.setValuesFromString(c.text);
        EXPECT_EQ(slotsOf(t), juce::String(c.slots)) << c.text;
        EXPECT_EQ(t.getChordChangeValue(), c.chordChange) << c.text;
        EXPECT_EQ(t.getDataString(), juce::String(c.dataString)) << c.text;
        EXPECT_EQ(t.getFxDataString(), juce::String(c.fxDataString)) << c.text;
        // The two flags depend on the codes: "18_" and "13,15_" need a scale but are not
        // cacheable, while "7,21,23_" is cacheable without needing a scale.
        EXPECT_EQ(t.getNeedsAScale(), c.needsAScale) << c.text;
        EXPECT_EQ(t.isCacheable(), c.cacheable) << c.text;
        EXPECT_EQ(observed.messageCount(), 2) << c.text; // one from the reset, one at the end
    }
}

TEST(InputTransformer, settersRebuildTheTextForm)
{
    ObservedTransformer observed;
    auto& t = observed.transformer;
    t.setValuesFromString("9, 20_");
    // Any setter rebuilds the text from the slots, so all seven slots are written out and the
    // originally loaded text is replaced.
    t.setFxValue(1, 21);
    EXPECT_EQ(t.getDataString(), "9,21,0,0,0,0,0_");
    EXPECT_TRUE(t.getNeedsAScale());
    EXPECT_TRUE(t.isCacheable());

    t.setChordChangeValue(1000);
    EXPECT_EQ(t.getDataString(), "9,21,0,0,0,0,0_1000");
    t.setFxValue(0, 0);
    t.setFxValue(1, 0);
    // With every slot at zero the code part is empty, leaving just "_" and the chord change. Once
    // the chord change is 0 as well, the whole text is empty.
    EXPECT_EQ(t.getFxDataString(), "");
    EXPECT_EQ(t.getDataString(), "_1000");
    EXPECT_FALSE(t.hasChain());
    t.setChordChangeValue(0);
    EXPECT_EQ(t.getDataString(), "");
    // The five changes after loading are slot 1, the chord change, slot 0, slot 1 and the chord
    // change, each posting one message.
    EXPECT_EQ(observed.messageCount(), 2 + 5);

    // Codes that add up to zero or less are still a chain.
    t.setFxValue(0, 5);
    t.setFxValue(1, -5);
    EXPECT_EQ(t.getDataString(), "5,-5,0,0,0,0,0_");
    EXPECT_TRUE(t.hasChain());
    t.setFxValue(0, 0);
    // As long as any slot is non-zero, all seven slots are written out, even when the first is 0.
    EXPECT_EQ(t.getDataString(), "0,-5,0,0,0,0,0_");

    t.reset();
    EXPECT_EQ(t.getDataString(), ""); // a reset transformer has the empty text
    EXPECT_EQ(slotsOf(t), "0,0,0,0,0,0,0");
}

TEST(InputTransformer, settersWithoutChangeSendNothing)
{
    ObservedTransformer observed;
    auto& t = observed.transformer;
    t.setFxValue(7, 5);
    // Indexes 7 and -1 lie outside the seven slots, and slot 2 and the chord change already hold
    // 0. So none of these calls changes anything or posts a message.
    t.setFxValue(-1, 5);
    t.setFxValue(2, 0);
    t.setChordChangeValue(0);
    EXPECT_EQ(observed.messageCount(), 0);
    EXPECT_EQ(t.getDataString(), "");
    // Reading a slot index that is out of range gives 0.
    EXPECT_EQ(t.getFxValue(7), 0);

    t.setFxValue(6, 23); // slots beyond the editor's are reachable too
    t.setFxValue(6, 23);
    // Setting the same value twice posts only one message.
    EXPECT_EQ(observed.messageCount(), 1);
    EXPECT_EQ(t.getDataString(), "0,0,0,0,0,0,23_");
}

TEST(InputTransformer, editorListsFollowTheShownOrder)
{
    const auto names = InputTransformer::getEditorActionNames();
    const auto codes = InputTransformer::getEditorActionCodes();
    ASSERT_EQ(names.size(), codes.size());
    // The expected size counts three "--------" lines, at indexes 1, 16 and 18, besides the code
    // entries. Names and codes run in parallel by index.
    ASSERT_EQ(names.size(), 23 + 3);
    EXPECT_EQ(names[0], "No action");
    EXPECT_EQ(names[1], "--------");
    EXPECT_EQ(names[2], "Add calculated root bass");
    EXPECT_EQ(names[16], "--------");
    EXPECT_EQ(names[17], "Open chord");
    EXPECT_EQ(names[18], "--------");
    EXPECT_EQ(names[25], "Set to calculated closed root position");
    // Code 7 is never offered in the editor, although every other code from 0 to the highest is.
    EXPECT_FALSE(codes.contains(7));
    for (int code = 0; code <= InputTransformer::highestActionCode; ++code)
    {
        if (code != 7)
        {
            EXPECT_TRUE(codes.contains(code)) << code;
        }
    }

    EXPECT_EQ(InputTransformer::getEditorChordChangeNames(),
              juce::StringArray({"No action", "Stop all playing notes", "Trigger a '0'", "Repeat last note trigger"}));
    // These values pair with the names above by index.
    EXPECT_EQ(text(InputTransformer::getEditorChordChangeValues()), "0,1000,1001,1002");
}

//==============================================================================
TEST(InputTransformer, chordMapHoldsTheClosedRootPositions)
{
    // Keys are sorted pitch classes, each followed by a comma. Values are the voicing that starts
    // on the root within 0 to 11, so G major {2,7,11} maps to 7,11,14.
    const auto& map = InputTransformer::getChordMap();
    EXPECT_EQ(map.size(), 382);

    const struct
    {
        const char* key;
        const char* chord;
    } cases[] = {
        {"0,4,7,", "0,4,7"},       {"0,7,", "0,7,12"},
        {"0,4,8,", "8,12,16"}, // the augmented triad's last root wins
        {"0,3,6,", "0,3,6"},       {"2,7,11,", "7,11,14"},
        {"0,2,7,", "0,2,7"}, // a later template wins
        {"0,4,7,10,", "0,4,7,10"},
    };
    for (auto& c : cases)
    {
        ASSERT_TRUE(map.contains(c.key)) << c.key;
        EXPECT_EQ(text(map[c.key]), juce::String(c.chord)) << c.key;
    }
    // A lone major third and a chromatic cluster have no entry.
    EXPECT_FALSE(map.contains("0,4,"));
    EXPECT_FALSE(map.contains("0,1,2,"));
}

TEST(InputTransformer, closedRootChordLandsInTheOctaveOfTheBase)
{
    const struct
    {
        juce::Array<int> chord;
        int base;
        int limit;
        const char* expected;
    } cases[] = {
        {{64, 67, 72}, 36, 38, "48,52,55"}, // root C at 36 is below 38: one octave up
        {{64, 67, 72}, 36, 36, "36,40,43"},
        {{67, 71, 74, 77}, 48, 50, "55,59,62,65"},
        {{60, 67, 72}, 36, 36, "36,43,48"}, // three notes, a power chord
        {{60, 64}, 36, 36, ""},
        {{60, 61, 62}, 36, 36, ""},
        {{}, 36, 36, ""},
    };
    // Traced example: {64,67,72} has pitch classes 0,4,7 and the voicing 0,4,7. Placed on base 36
    // this gives 36, or 48 when the limit is 38. A chord missing from the map gives an empty
    // result.
    for (auto& c : cases)
        EXPECT_EQ(text(InputTransformer::getCalculatedClosedRootChord(c.chord, c.base, c.limit)),
                  juce::String(c.expected))
            << text(c.chord);
}

//==============================================================================
TEST(InputTransformer, transformChordRunsTheChain)
{
    const struct
    {
        const char* name;
        juce::Array<int> input;
        int root;
        const char* chain;
        const char* expected;
    } cases[] = {
        {"root bass below C major", {60, 64, 67}, C, "8_", "36,60,64,67"},
        {"two notes: input bass, separated", {60, 64}, C, "8_", "48,60,64"},
        {"needs a scale: skipped without", {60, 64, 67}, noScale, "8_", "60,64,67"},
        {"root bass without scale", {60, 64, 67}, noScale, "7_", "36,60,64,67"},
        {"bass near tonic", {64, 67, 72}, C, "13_", "40,67,72"},
        {"bass near tonic C", {48, 52, 55}, C, "13_", "36,52,55"},
        {"bass near tonic G, then separated", {48, 52, 55}, G, "13_", "36,52,55"},
        {"open chord", {60, 64, 67}, C, "2_", "60,67,76"},
        {"open chord with separate bass", {48, 60, 64, 67}, C, "2_", "48,60,67,76"},
        {"open chord: note too high", {110, 116, 119}, C, "2_", "110,116,119"},
        {"keep bass and top", {60, 64, 67}, C, "22_", "60,67"},
        {"duplicate bass", {60, 64, 67}, C, "23_", "48,60,64,67"},
        {"duplicate bass: too low", {5}, C, "23_", "5"},
        {"keep only bass", {60, 64, 67}, C, "3_", "60"},
        {"remove bass", {60, 64, 67}, C, "1_", "64,67"},
        {"remove bass if needed: not needed", {60, 64, 67}, C, "12_", "60,64,67"},
        {"remove bass if needed", {48, 60, 64, 67}, C, "12_", "60,64,67"},
        {"invert above tonic D", {60, 64, 67}, D, "9_", "52,55,60"},
        {"invert above tonic: raise the bass", {40, 43, 48}, C, "9_", "48,52,55"},
        {"move close to tonic C", {60, 64, 67}, C, "4_", "48,52,55"},
        {"move close to tonic A", {60, 64, 67}, A, "4_", "60,64,67"},
        {"move above tonic C", {60, 64, 67}, C, "5_", "48,52,55"},
        {"move above tonic D", {60, 64, 67}, D, "5_", "60,64,67"},
        {"closed root position", {64, 67, 72}, C, "6_", "48,52,55"},
        {"closed root position: two notes", {60, 64}, C, "6_", "60,64"},
        {"octave up", {60, 64, 67}, C, "10_", "72,76,79"},
        {"add original bass", {67, 72, 76}, C, "11_", "55,67,72,76"},
        {"add original bass lowered by octaves", {67, 72, 76}, C, "13,11_", "19,31,72,76"},
        {"add original bass to one note: unsorted", {60, 64, 67}, C, "3,10,10,11_", "84,60"},
        {"bass close to rest", {36, 60, 64, 67}, C, "16_", "48,60,64,67"},
        {"invert rest close to bass", {48, 64, 67, 72}, C, "17_", "48,52,55,60"},
        {"stack on bass keeps duplicates", {48, 64, 67, 72}, C, "21_", "48,48,52,55"},
        {"composite 19, input without separate bass", {64, 67, 72}, C, "19_", "36,64,67,72"},
        {"composite 19, input with separate bass", {40, 64, 67}, C, "1,19_", "40,64,67"},
        {"composite 19, chord already separated", {48, 64, 67, 72}, C, "19_", "36,64,67,72"},
        {"memory action on a first chord is 13", {64, 67, 72}, C, "14_", "40,67,72"},
        {"previous chord action on a first chord", {60, 64, 67}, C, "15_", "60,64,67"},
        {"unknown codes do nothing", {60, 64, 67}, C, "24,99,-4_", "60,64,67"},
        {"separation drops a bass below 0", {3, 5}, C, "23,11_", "3,5"},
    };
    // Each case gets a fresh transformer, so there is no chord memory. Code 8 with C major adds
    // the bass 36 below the chord. Without a scale, code 8 leaves the chord alone, while code 7
    // adds the same bass.
    for (auto& c : cases)
    {
        InputTransformer transformer;
        transformer.setValuesFromString(c.chain);
        auto scale = scaleOn(c.root);
        // A null scale, from the noScale root, reaches transformChord directly.
        EXPECT_EQ(text(transformer.transformChord(c.input, scale.get())), juce::String(c.expected)) << c.name;
    }
}

TEST(InputTransformer, memoryActionsLeadFromChordToChord)
{
    // Each row: the same transformer transforms two chords in a row.
    const struct
    {
        const char* name;
        const char* chain;
        juce::Array<int> first;
        const char* firstResult;
        juce::Array<int> second;
        const char* secondResult;
    } cases[] = {
        // G's bass goes to 31 (nearer C3 = 36 than 43); F's bass then stays near 31 (29) rather
        // than near the tonic (41).
        {"14: bass near previous bass", "14_", {55, 59, 62}, "31,59,62", {65, 69, 72}, "29,69,72"},
        {"14 after C", "14_", {60, 64, 67}, "36,64,67", {65, 69, 72}, "41,69,72"},
        // F is voiced around the notes of the C before it: 65 and 69 stay, 72 goes to 60.
        {"15: close to previous chord", "15_", {60, 64, 67}, "60,64,67", {65, 69, 72}, "60,65,69"},
        // After a C bass at 36, G gets its fifth D at 38 rather than its root.
        {"18: root, then fifth", "18_", {60, 64, 67}, "36,60,64,67", {67, 71, 74}, "38,67,71,74"},
        {"20: add bass, then near previous bass", "20_", {55, 59, 62}, "31,55,59,62", {65, 69, 72}, "29,65,69,72"},
        {"19 ignores the previous bass", "19_", {55, 59, 62}, "31,55,59,62", {65, 69, 72}, "41,65,69,72"},
    };
    for (auto& c : cases)
    {
        InputTransformer transformer;
        transformer.setValuesFromString(c.chain);
        auto scale = scaleOn(C);
        // The first call fills the memory that the second call reads.
        EXPECT_EQ(text(transformer.transformChord(c.first, scale.get())), juce::String(c.firstResult)) << c.name;
        EXPECT_EQ(text(transformer.transformChord(c.second, scale.get())), juce::String(c.secondResult)) << c.name;
        // Afterwards the first input chord, the latest input chord and the first output chord are
        // all recorded.
        EXPECT_EQ(text(transformer.getFirstInputChord()), text(c.first)) << c.name;
        EXPECT_EQ(text(transformer.getPreviousInputChord()), text(c.second)) << c.name;
        EXPECT_EQ(text(transformer.getFirstOutputChord()), juce::String(c.firstResult)) << c.name;
    }
}

TEST(InputTransformer, rootOrFifthBassFallsBackToTheCalculatedRoot)
{
    // A previous bass at 47 (B2): neither F's root nor its fifth lies near both C3 and 47, so no
    // placement is accepted; the bass is then F's root nearest C3 (41), never note 0.
    InputTransformer transformer;
    auto scale = scaleOn(C);
    // With no chain loaded the chord passes unchanged, but 47 is still recorded as the previous
    // bass for the "18_" chain that follows.
    EXPECT_EQ(text(transformer.transformChord({47, 62, 66}, scale.get())), "47,62,66");
    transformer.setValuesFromString("18_");
    EXPECT_EQ(text(transformer.transformChord({65, 69, 72}, scale.get())), "41,65,69,72");
}

TEST(InputTransformer, clearPreviousChordForgetsTheMemory)
{
    InputTransformer transformer;
    transformer.setValuesFromString("15_");
    auto scale = scaleOn(C);
    transformer.transformChord({60, 64, 67}, scale.get());
    // clearPreviousChord also forgets the first chord, so the next chord becomes the new first.
    transformer.clearPreviousChord();
    EXPECT_TRUE(transformer.getPreviousOutputChord().isEmpty());
    EXPECT_TRUE(transformer.getFirstInputChord().isEmpty());
    // Without a previous chord, action 15 leaves F as it is.
    EXPECT_EQ(text(transformer.transformChord({65, 69, 72}, scale.get())), "65,69,72");
    EXPECT_EQ(text(transformer.getFirstOutputChord()), "65,69,72");
}

TEST(InputTransformer, aHeldChordFollowsChainAndScaleChanges)
{
    InputTransformer transformer;
    auto scale = scaleOn(C);
    const juce::Array<int> chord{60, 64, 67};

    transformer.setValuesFromString("8_");
    EXPECT_EQ(text(transformer.transformChord(chord, scale.get())), "36,60,64,67");
    // Transforming the same chord again gives the same result.
    EXPECT_EQ(text(transformer.transformChord(chord, scale.get())), "36,60,64,67");

    transformer.setValuesFromString("22_");
    EXPECT_EQ(text(transformer.transformChord(chord, scale.get())), "60,67");

    transformer.setValuesFromString("4_");
    EXPECT_EQ(text(transformer.transformChord(chord, scale.get())), "48,52,55");
    scale->setRootNote(A);
    // Changing only the scale root changes what code 4 returns, so the result depends on the scale
    // at the time of the call.
    EXPECT_EQ(text(transformer.transformChord(chord, scale.get())), "60,64,67");
    // With a null scale, code 4 leaves the chord unchanged.
    EXPECT_EQ(text(transformer.transformChord(chord, nullptr)), "60,64,67");

    // A chord held under an unchanged chain keeps its voicing.
    transformer.setValuesFromString("15_");
    transformer.clearPreviousChord();
    transformer.transformChord({60, 64, 67}, scale.get());
    transformer.transformChord({65, 69, 72}, scale.get());
    // The second F is voiced around the first F's output, 60,65,69, which gives 60,65,69 again.
    EXPECT_EQ(text(transformer.transformChord({65, 69, 72}, scale.get())), "60,65,69");
}

TEST(InputTransformer, cacheKeysKeepTheirFieldsApart)
{
    // Written back to back, "1,2" + "1011111111111" and "1,21" + "011111111111" are one text.
    auto onCSharp = scaleOn(1, 2);
    ScaleModel userDefined;
    userDefined.setScaleNumber(ScaleModel::userDefinedScaleNumber);
    userDefined.setScaleNoteJumpArrayFromString("11111111111");
    ASSERT_EQ(onCSharp->getStringID(), "1011111111111");
    ASSERT_EQ(userDefined.getStringID(), "011111111111");

    InputTransformer first;
    first.setValuesFromString("1,2_");
    // If the key were the plain joined text, both chains would share a cache entry. These
    // different results show that the chain and the scale identifier are kept as separate key
    // fields.
    EXPECT_EQ(text(first.transformChord({60, 64, 67}, onCSharp.get())), "64,79");

    InputTransformer second;
    second.setValuesFromString("1,21_");
    EXPECT_EQ(text(second.transformChord({60, 64, 67}, &userDefined)), "64,67");
}

TEST(InputTransformer, cacheSharesResultsOfEqualChainsOnly)
{
    auto scale = scaleOn(C);
    // The cache is shared across transformers and across tests, so counts are measured against the
    // value taken here.
    const int before = InputTransformer::getNumberOfCachedTransformations();

    InputTransformer typedShort;
    typedShort.setValuesFromString("13_");
    InputTransformer typedLong;
    typedLong.setValuesFromString("13,0,0,0,0,0,0_");
    EXPECT_EQ(text(typedShort.transformChord({63, 67, 70}, scale.get())), "39,67,70");
    EXPECT_EQ(text(typedLong.transformChord({63, 67, 70}, scale.get())), "39,67,70");
    // "13_" and "13,0,0,0,0,0,0_" are equal chains, so the second call reuses the first call's
    // entry and the count grows by only one.
    EXPECT_EQ(InputTransformer::getNumberOfCachedTransformations(), before + 1);

    // A cached result still fills the chord memory.
    EXPECT_EQ(text(typedLong.getPreviousOutputChord()), "39,67,70");
    EXPECT_EQ(text(typedLong.getFirstInputChord()), "63,67,70");

    // Chains that depend on the previous chord are never cached.
    InputTransformer withMemory;
    withMemory.setValuesFromString("13,14_");
    withMemory.transformChord({60, 64, 67}, scale.get());
    withMemory.transformChord({65, 69, 72}, scale.get());
    // The count is unchanged after both calls of the "13,14_" chain.
    EXPECT_EQ(InputTransformer::getNumberOfCachedTransformations(), before + 1);
}

TEST(InputTransformer, absurdInputStaysBounded)
{
    auto scale = scaleOn(C);
    const struct
    {
        const char* chain;
        juce::Array<int> input;
        const char* expected;
    } cases[] = {
        {"9_", {-2000000000, 5, 2000000000}, "48,53,55"}, {"17_", {-2000000000, 2000000000}, "0,7"},
        {"16_", {-2000000000, 2000000000}, "120,127"},    {"11_", {2000000000, 1, 2}, "1,2,127"},
        {"10,10,10,10,10,10,10_", {127}, "211"},
    };
    // Notes far outside 0 to 127 come back within that range for these actions. Seven octave-up
    // codes on 127, however, give 127 + 7 * 12 = 211.
    for (auto& c : cases)
    {
        InputTransformer transformer;
        transformer.setValuesFromString(c.chain);
        EXPECT_EQ(text(transformer.transformChord(c.input, scale.get())), juce::String(c.expected)) << c.chain;
    }

    juce::Array<int> huge;
    for (int i = 0; i < 1000; ++i)
        huge.add(i % 128);
    InputTransformer transformer;
    transformer.setValuesFromString("10_");
    // A thousand input notes come back capped at maxChordNotes.
    EXPECT_EQ(transformer.transformChord(huge, scale.get()).size(), InputTransformer::maxChordNotes);
}

TEST(InputTransformer, emptyInputGivesAnEmptyChordAndKeepsTheMemory)
{
    InputTransformer transformer;
    transformer.setValuesFromString("8_");
    auto scale = scaleOn(C);
    transformer.transformChord({60, 64, 67}, scale.get());
    // An empty chord comes back empty and leaves the previous input chord as it was.
    EXPECT_TRUE(transformer.transformChord({}, scale.get()).isEmpty());
    EXPECT_EQ(text(transformer.getPreviousInputChord()), "60,64,67");
}
