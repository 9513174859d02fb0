/*
 * Tests the rhythm sub-project through a subclass that counts generate() calls per current page in
 * a static map, made by a factory set in PluginModel::subProjectFactory so each new model builds
 * it. The fixture clears the counts, sets the factory, builds the model and clears the factory
 * only after the model is destroyed. The tests cover construction filling every page once, restore
 * regenerating only pages without their generated flag, the static rhythm, length and note-type
 * helpers, how each parameter shapes the patterns, change checks run on a manual clock, the page
 * XML and non-finite numbers.
 */
#include "subprojects/SubProjectVrenn.h"
#include "app/PluginModel.h"
#include "core/PageModel.h"
#include "core/PatternModel.h"
#include "core/StepData.h"
#include "persistence/LoadSave.h"
#include "subprojects/SubProjectFactory.h"
#include "subprojects/SubProjectVrennComponent.h"

#include "support/ManualClock.h"
#include "support/MessagePump.h"
#include "support/SubProjectPageInput.h"

#include <gtest/gtest.h>

#include <map>
#include <set>

using testing_support::pumpPendingMessages;

namespace
{
    /** The rhythm sub-project, counting its generations per model page. */
    class CountingVrenn : public SubProjectVrenn
    {
    public:
        using SubProjectVrenn::SubProjectVrenn;
        // Counts under the model's current page number at the time of the call, then runs the real
        // generation.
        void generate() override
        {
            ++generations()[pluginModel->getCurrentPageNumber()];
            SubProjectVrenn::generate();
        }
        // A function-local static, so the counts outlive each instance and must be cleared by
        // whoever reads them.
        static std::map<int, int>& generations()
        {
            static std::map<int, int> counts;
            return counts;
        }
    };

    // Fails the test if the model asks for any other flavour object, then makes the counting
    // subclass for the model.
    std::unique_ptr<SubProjectServices> makeCountingVrenn(PluginModel& model, PluginModel::FlavourObject which)
    {
        EXPECT_EQ(which, PluginModel::FlavourObject::subProjectVrenn);
        return std::make_unique<CountingVrenn>(&model);
    }

    struct VrennFixture : ::testing::Test
    {
        // The factory must be set before the model is built, since construction makes the
        // sub-project; vrenn stays null if another type is made.
        VrennFixture()
        {
            CountingVrenn::generations().clear();
            PluginModel::subProjectFactory = makeCountingVrenn;
            model = std::make_unique<PluginModel>();
            vrenn = dynamic_cast<SubProjectVrenn*>(model->subProject.get());
        }
        // Destroys the model while the factory is still set, then clears it so later models are
        // built without it.
        ~VrennFixture() override
        {
            model.reset();
            PluginModel::subProjectFactory = nullptr;
        }

        PageModel& page() const { return *model->getCurrentPage(); }
        PatternModel& pattern(int slot) const { return *model->getPatternModelForId(page().patternIDs[slot]); }

        /** Every step's kind as one text: "n" note, "s" stop, "-" empty. */
        static juce::String kinds(PatternModel& p)
        {
            // "?" marks a position up to the length that has no stored step.
            juce::String text;
            for (int k = 0; k < p.length; ++k)
            {
                const auto* step = p.getStepDataForStep(k, false);
                text << (step == nullptr ? "?" : step->isNote ? "n" : step->isStop ? "s" : "-");
            }
            return text;
        }

        // One pattern string per slot, so whole pages can be compared across generations.
        juce::StringArray allPatterns() const
        {
            juce::StringArray texts;
            for (int slot = 0; slot < PageModel::patternsPerPage; ++slot)
                texts.add(pattern(slot).getPatternString());
            return texts;
        }

        /** First: every change check of the test runs on this clock. */
        testing_support::ManualClock clock;
        std::unique_ptr<PluginModel> model;
        SubProjectVrenn* vrenn = nullptr;
    };
}

// Construction generates each page exactly once and ends on page 0; a page checksum equal to its
// parameter checksum means the page is up to date with its parameters.
TEST_F(VrennFixture, constructionFillsEachPageOnceAndEndsOnPageZero)
{
    ASSERT_NE(vrenn, nullptr);
    EXPECT_EQ(model->loadSave->subProjectXml, vrenn->getPageXml());
    EXPECT_EQ(model->getCurrentPageNumber(), 0);
    EXPECT_EQ(vrenn->pageNumber, 0);
    for (int pageNumber = 0; pageNumber < PluginModel::numberOfPages; ++pageNumber)
    {
        EXPECT_EQ(CountingVrenn::generations()[pageNumber], 1) << pageNumber;
        auto* p = model->getPage(pageNumber);
        EXPECT_TRUE(p->subProjectGeneratedDataBefore) << pageNumber;
        EXPECT_EQ(p->patternTriggerType, PageModel::triggerSingleNotes);
        EXPECT_EQ(p->getActiveToplevelPatternIDs(false).size(), PageModel::patternsPerPage);
        EXPECT_EQ(vrenn->getChecksumForPage(pageNumber), vrenn->getChecksumForParameters(pageNumber));
    }
    EXPECT_EQ(vrenn->getPreferredEditorWidth(), 900);
    EXPECT_EQ(vrenn->getPreferredEditorHeight(), 465);
    EXPECT_EQ(vrenn->getMainComponent(), vrenn->view.get());
    EXPECT_TRUE(vrenn->showSwing);
    EXPECT_FALSE(vrenn->showOctave);
    ASSERT_NE(vrenn->header, nullptr);
    EXPECT_EQ(vrenn->header->getParentComponent(), vrenn->view.get());
}

// Page 3 with a hand-made first pattern is saved and restored into page 5 of a fresh model, once
// with the generated flag set and once cleared.
TEST_F(VrennFixture, aRestoredPageIsRegeneratedOnlyWithoutItsFlag)
{
    auto* source = model->getPage(3);
    auto& first = *model->getPatternModelForId(source->patternIDs[0]);
    first.setFromPatternString("0|0|-|0|0");
    const auto pageXml = model->loadSave->getXmlForPageModel(source, 3, true);

    for (const bool flagSet : {true, false})
    {
        // Each restored model is built inside the loop, so the factory and counts are reset for
        // it.
        PluginModel::subProjectFactory = makeCountingVrenn;
        CountingVrenn::generations().clear();
        PluginModel restored;
        auto* target = restored.getPage(5);
        auto xml = std::make_unique<juce::XmlElement>(*pageXml);
        xml->setAttribute("subProjectGeneratedDataBefore", flagSet ? 1 : 0);
        ASSERT_TRUE(restored.loadSave->setPageModelFromXml(target, *xml, true, true));
        // Counts from loading are dropped, so only the generation caused by showing page 5 is
        // counted.
        CountingVrenn::generations().clear();

        restored.setCurrentPageNumber(5, false);
        const auto& loaded = *restored.getPatternModelForId(target->patternIDs[0]);
        // With the flag the saved pattern is kept and nothing is generated; without it the page is
        // generated once and the pattern replaced; both end with the flag set.
        EXPECT_EQ(CountingVrenn::generations()[5], flagSet ? 0 : 1);
        EXPECT_EQ(loaded.getPatternString() == "0|0|-|0|0", flagSet);
        EXPECT_TRUE(target->subProjectGeneratedDataBefore);
    }
}

TEST(SubProjectVrennRhythm, evenRhythmsSpreadTheHitsAndStartOnOne)
{
    // Hits are spread evenly and step 0 is always a hit: 3 hits on 8 steps fall on steps 0, 3 and
    // 5.
    const std::tuple<int, int, const char*> cases[] = {
        {8, 3, "0|-|-|0|-|0|-|-"},
        {4, 1, "0|-|-|-"},
        {5, 4, "0|0|0|0|-"},
        {3, 2, "0|0|-"},
        {16, 4, "0|-|-|-|0|-|-|-|0|-|-|-|0|-|-|-"},
        {7, 3, "0|-|0|-|0|-|-"},
    };
    for (const auto& [length, hits, text] : cases)
        EXPECT_EQ(SubProjectVrenn::evenRhythm(length, hits), text) << length << "/" << hits;
}

TEST(SubProjectVrennRhythm, lengthOptionsAndNoteTypes)
{
    struct Case
    {
        const char* option;
        int candidate;
        int maxLength;
        bool triplet;
        int length;
    };
    // "Only even" rounds odd candidates up, even past maxLength (3 with max 3 gives 4), and keeps
    // even ones (8 stays 8).
    const Case cases[] = {
        {"All", 5, 12, false, 5},
        {"Only even", 3, 3, false, 4},
        {"Only even", 15, 15, false, 16},
        {"Only even", 8, 12, false, 8},
        {"Only four to the floor", 3, 7, false, 4},
        {"Only four to the floor", 15, 12, false, 8},  // 15 mod 2 = 1
        {"Only four to the floor", 9, 16, false, 4},   // 9 mod 3 = 0
        {"Only four to the floor", 10, 16, false, 8},  // 10 mod 3 = 1
        {"Only four to the floor", 11, 16, false, 16}, // 11 mod 3 = 2
        {"Only four to the floor", 3, 16, true, 3},
        {"Only four to the floor", 5, 4, true, 6},
        {"Only four to the floor", 7, 8, true, 12},
        {"", 4, 12, false, 4}, // an unreadable option behaves as four to the floor
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(SubProjectVrenn::applyLengthOption(c.option, c.candidate, c.maxLength, c.triplet), c.length)
            << c.option << " " << c.candidate;
    }

    // Triplets take two thirds of the straight ticks, 48 * 2 / 3 = 32; an empty text falls back to
    // 24, and "odd T" reports a triplet though its ticks fall back to 24.
    const std::tuple<const char*, int, bool> types[] = {
        {"1/8", 48, false},  {"1/8 T", 32, true}, {"1/16", 24, false}, {"1/16 T", 16, true},
        {"1/32", 12, false}, {"1/32 T", 8, true}, {"", 24, false},     {"odd T", 24, true},
    };
    for (const auto& [type, ticks, triplet] : types)
    {
        EXPECT_EQ(SubProjectVrenn::ticksPerStep(type), ticks) << type;
        EXPECT_EQ(SubProjectVrenn::isTriplet(type), triplet) << type;
    }
}

TEST_F(VrennFixture, theParametersShapeEveryPatternOfThePage)
{
    struct Case
    {
        const char* name;
        int maxLength;
        const char* lengthType;
        const char* noteType;
        double offBeat;
        std::set<int> lengths; // the lengths that may occur
        int firstSlotLength;
        int shift; // where the first note lies
    };
    // shift is where the first note lands with offbeat probability 1: 2 steps on 1/16, 1 on 1/8, 4
    // on 1/32 T; lengths lists every length a slot may take.
    const Case cases[] = {
        {"all 3", 3, "All", "1/16", 0.0, {3}, 3, 0},
        {"all 12", 12, "All", "1/16", 0.0, {3, 4, 5, 6, 7, 8, 9, 10, 11, 12}, 12, 0},
        {"even 3", 3, "Only even", "1/16", 0.0, {4}, 4, 0},
        {"even 15", 15, "Only even", "1/16", 0.0, {4, 6, 8, 10, 12, 14, 16}, 16, 0},
        {"floor 7", 7, "Only four to the floor", "1/16", 0.0, {4}, 4, 0},
        {"floor 16", 16, "Only four to the floor", "1/16", 0.0, {4, 8, 16}, 8, 0},
        {"floor triplet", 5, "Only four to the floor", "1/8 T", 0.0, {3, 6}, 6, 0},
        {"offbeat 1/16", 12, "All", "1/16", 1.0, {3, 4, 5, 6, 7, 8, 9, 10, 11, 12}, 12, 2},
        {"offbeat 1/8", 6, "All", "1/8", 1.0, {3, 4, 5, 6}, 6, 1},
        {"offbeat 1/32 T", 8, "All", "1/32 T", 1.0, {3, 4, 5, 6, 7, 8}, 8, 4},
    };
    for (const auto& c : cases)
    {
        // The case's parameters are set on the shown page, then generate is called directly rather
        // than through a change check.
        vrenn->maxLength.setValue(c.maxLength, -1, false);
        vrenn->lengthType.setValue(c.lengthType, -1, false);
        vrenn->noteLength.setValue(c.noteType, -1, false);
        vrenn->offBeatProbability.setValue(c.offBeat, -1, false);
        vrenn->noteDuration.setValue(1, -1, false);
        vrenn->generate();
        EXPECT_FALSE(vrenn->generating);

        std::set<int> seen;
        for (int slot = 0; slot < PageModel::patternsPerPage; ++slot)
        {
            auto& p = pattern(slot);
            const auto stepKinds = kinds(p);
            seen.insert(p.length);
            EXPECT_EQ(p.active, 1);
            EXPECT_EQ(p.noteLength, SubProjectVrenn::ticksPerStep(c.noteType)) << c.name;
            EXPECT_EQ(p.repeat, -2);
            EXPECT_EQ(p.mode, 1);
            // The rhythm starts on its first hit (moved by the offbeat shift) and never hits every step.
            EXPECT_EQ(stepKinds[c.shift % p.length], 'n') << c.name << " " << stepKinds;
            EXPECT_TRUE(stepKinds.contains("s") || stepKinds.contains("-")) << c.name << " " << stepKinds;
        }
        EXPECT_EQ(pattern(0).length, c.firstSlotLength) << c.name;
        for (int length : seen)
            EXPECT_EQ(c.lengths.count(length), 1u) << c.name << " length " << length;
        if (juce::String(c.name) == "floor 16")
        {
            EXPECT_EQ(seen, c.lengths); // every one of them occurs in 30 draws
        }
    }
}

TEST_F(VrennFixture, durationVelocityThinningAndInputMapping)
{
    vrenn->maxLength.setValue(4, -1, false);
    vrenn->lengthType.setValue("Only four to the floor", -1, false);

    // A note lasts up to the duration: with 16 steps on a 4-step pattern no stop is left.
    vrenn->noteDuration.setValue(16, -1, false);
    vrenn->generate();
    for (int slot = 0; slot < PageModel::patternsPerPage; ++slot)
        EXPECT_FALSE(kinds(pattern(slot)).contains("s")) << kinds(pattern(slot));

    // Velocities spread below the loudest, which is 1.0.
    vrenn->noteDuration.setValue(1, -1, false);
    vrenn->maxLength.setValue(16, -1, false);
    vrenn->lengthType.setValue("All", -1, false);
    vrenn->velocity.setValue(0.8, -1, false);
    vrenn->generate();
    bool anySofter = false;
    for (int slot = 0; slot < PageModel::patternsPerPage; ++slot)
    {
        double loudest = 0.0;
        auto& p = pattern(slot);
        for (int k = 0; k < p.length; ++k)
            if (auto* step = p.getStepDataForStep(k, false); step->isNote)
            {
                loudest = juce::jmax(loudest, step->velocity);
                anySofter = anySofter || step->velocity < 1.0;
            }
        // Each pattern's loudest note is 1.0, and some note somewhere is softer.
        EXPECT_NEAR(loudest, 1.0, 1e-9);
    }
    EXPECT_TRUE(anySofter);

    // Thinning turns notes into stops, never the first.
    vrenn->velocity.setValue(0.0, -1, false);
    vrenn->dropOutFactor.setValue(0.5, -1, false);
    vrenn->generate();
    bool anyThinned = false;
    for (int slot = 0; slot < PageModel::patternsPerPage; ++slot)
    {
        const auto stepKinds = kinds(pattern(slot));
        EXPECT_EQ(stepKinds[0], 'n');
        anyThinned = anyThinned || stepKinds.contains("ss");
    }
    EXPECT_TRUE(anyThinned);

    // "Always same output" sets the page's deterministic factor to 1234, "Randomize output each
    // time" to -1, and an empty text falls back to 1234.
    const std::pair<const char*, int> mappings[] = {
        {"Always same output", 1234}, {"Randomize output each time", -1}, {"", 1234}};
    for (const auto& [mapping, factor] : mappings)
    {
        vrenn->deterministic.setValue(mapping, -1, false);
        vrenn->generate();
        EXPECT_EQ(page().deterministicFactor, factor) << mapping;
    }
}

TEST_F(VrennFixture, everyGenerationDrawsNewRhythmsWhateverThePageSeed)
{
    // A fixed page seed and a random one: the rhythms differ from one generation to the next.
    for (const bool fixedSeed : {true, false})
    {
        if (fixedSeed)
            vrenn->setSeedForPage(vrenn->pageNumber, 7);
        else
            vrenn->createNewRndSeed();
        // The page's seed is copied into rndSeed before generating, so both generations start from
        // the same stored seed.
        vrenn->rndSeed = vrenn->getSeedForPage(vrenn->pageNumber);
        vrenn->generate();
        const auto first = allPatterns();
        vrenn->generate();
        EXPECT_NE(allPatterns(), first) << fixedSeed;
    }
}

TEST_F(VrennFixture, aParameterChangeRegeneratesThePageOnceAndGenerateIsQuiet)
{
    auto& view = *vrenn->view;
    pumpPendingMessages();
    // Ten seconds make every check left by construction due; this first callback finds nothing
    // changed.
    clock.advance(10000.0);
    vrenn->timerCallback(); // the checks left by the construction: nothing changed
    pumpPendingMessages();
    const auto before = allPatterns();

    // The button: the progress bar shows while it generates.
    view.generateButton.triggerClick();
    pumpPendingMessages();
    EXPECT_TRUE(view.progressBar.isVisible());
    EXPECT_NE(allPatterns(), before);
    view.timerCallback();
    EXPECT_FALSE(view.progressBar.isVisible());

    // A text change: the check reports it after 2 ms and the view regenerates.
    const auto beforeChange = allPatterns();
    testing_support::MessageRecorder messages(*vrenn);
    // A text parameter is reported only after textCheckDelayMs on the clock; the recorder then
    // holds only the changed-parameters message, and every regenerated pattern has an even length.
    vrenn->lengthType.setValue("Only even", -1, true);
    pumpPendingMessages();
    clock.advance(SubProject::textCheckDelayMs);
    vrenn->timerCallback();
    pumpPendingMessages();
    EXPECT_EQ(messages.messages, juce::StringArray(SubProject::changedParametersMessage));
    EXPECT_NE(allPatterns(), beforeChange);
    for (int slot = 0; slot < PageModel::patternsPerPage; ++slot)
        EXPECT_EQ(pattern(slot).length % 2, 0);

    // After that generation the page is up to date: the next check reports no change.
    messages.messages.clear();
    // The generation caused by the check brought the page up to date, so the next check one
    // interval later reports no change.
    clock.advance(SubProject::defaultCheckIntervalMs);
    vrenn->timerCallback();
    pumpPendingMessages();
    EXPECT_EQ(messages.messages, juce::StringArray(SubProject::noChangedParametersMessage));
}

TEST_F(VrennFixture, thePageXmlCarriesTheRhythmState)
{
    vrenn->maxLength.setValue(7, -1, false);
    const auto xml = model->loadSave->getXmlForPageModel(&page(), 0, true);
    const auto* element = xml->getChildByName("subProject");
    ASSERT_NE(element, nullptr);
    EXPECT_EQ(element->getStringAttribute("projectName"), "vrenn");
    EXPECT_EQ(element->getStringAttribute("maxLength"), "7");
    juce::StringArray names;
    // The first five attributes are skipped; from index 5 on come the parameters, each one once,
    // in the order checked below.
    for (int i = 5; i < element->getNumAttributes(); ++i)
        names.add(element->getAttributeName(i));
    EXPECT_EQ(names, juce::StringArray({"velocity", "maxLength", "offBeatProbability", "lengthType", "noteDuration",
                                        "deterministic", "noteLength", "dropOutFactor"}));
}

TEST_F(VrennFixture, numbersThatAreNotFiniteReadAsTheirDefaults)
{
    // Messages left by construction are handled first; each non-finite text loaded into every
    // parameter gives an empty fault list.
    pumpPendingMessages();
    for (const char* text : {"nan", "inf", "-inf", "1e999"})
    {
        SCOPED_TRACE(text);
        EXPECT_EQ(testing_support::faultsAfterLoadingEveryParameterAs(*model, *vrenn, text), "");
    }
}
