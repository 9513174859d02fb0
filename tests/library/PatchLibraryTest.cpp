// The shipped patch library: the generator script compiled from resources/library/ and embedded
// in the product. Lint over the script text and the library read from it, and renders of the
// whole library over the factory chord progressions.

#include "app/BinaryResources.h"
#include "app/PluginModel.h"
#include "core/PageModel.h"
#include "core/PatternModel.h"
#include "generator/GeneratorModel.h"
#include "generator/GeneratorScriptReader.h"
#include "generator/PatchModel.h"
#include "generator/PatchPageModel.h"
#include "persistence/LoadSave.h"
#include "support/MessagePump.h"

#include <gtest/gtest.h>

#include <map>
#include <set>

namespace
{
    const juce::String scriptResourceName = "extraDataLarkmoor_txt";
    const juce::String containerStart = "odxs";
    const juce::String containerEnd = "odxe";
    constexpr int minimumPatches = 300;
    constexpr int minimumSections = 50;
    constexpr int minimumPatchesPerClusterTag = 3;
    const juce::String distinctnessProgression = "4 bars Minor downwards 01";

    juce::String shippedScript()
    {
        int size = 0;
        const char* data = BinaryData::getNamedResource(scriptResourceName.toRawUTF8(), size);
        return data != nullptr ? juce::String(data, (size_t) size) : juce::String();
    }

    /** Every page container of the script text, in script order. */
    juce::StringArray containersOf(const juce::String& script)
    {
        juce::StringArray containers;
        int from = 0;
        for (;;)
        {
            const int start = script.indexOf(from, containerStart);
            if (start < 0)
                break;
            const int end = script.indexOf(start, containerEnd);
            if (end < 0)
            {
                containers.add(script.substring(start));
                break;
            }
            containers.add(script.substring(start, end + containerEnd.length()));
            from = end + containerEnd.length();
        }
        return containers;
    }

    /** The name of the section a spawned patch came from: its name without the " 002" count. */
    juce::String sectionNameOf(const juce::String& patchName)
    {
        const auto last = patchName.fromLastOccurrenceOf(" ", false, false);
        if (last.length() >= 3 && last.containsOnly("0123456789") && patchName.contains(" "))
            return patchName.upToLastOccurrenceOf(" ", false, false);
        return patchName;
    }

    /** The note events of a rendered file as text: what a listener hears, without the names. */
    juce::String notesOf(const juce::MidiFile& file, int* noteOnCount = nullptr, std::set<int>* pitchClasses = nullptr)
    {
        juce::String text;
        int count = 0;
        for (int t = 0; t < file.getNumTracks(); ++t)
            for (const auto* event : *file.getTrack(t))
            {
                const auto& m = event->message;
                if (!m.isNoteOnOrOff())
                    continue;
                text << (int) m.getTimeStamp() << (m.isNoteOn() ? "+" : "-") << m.getNoteNumber() << ":"
                     << (int) m.getVelocity() << " ";
                if (m.isNoteOn())
                {
                    ++count;
                    if (pitchClasses != nullptr)
                        pitchClasses->insert(m.getNoteNumber() % 12);
                }
            }
        if (noteOnCount != nullptr)
            *noteOnCount = count;
        return text;
    }

    juce::File factoryProgressionFolder()
    {
        return juce::File(LARKMOOR_BUILD_DIR).getChildFile("tools/factoryarchive/content/chord progressions");
    }

    /** Pitch classes of the generator's current scale: the root plus the running sums of its
        jumps (the first jump is 0, the root itself). */
    std::set<int> scalePitchClasses(const ScaleModel& scale)
    {
        std::set<int> classes;
        int pitch = scale.getRootNote();
        for (int jump : scale.getScaleNoteJumpArray())
        {
            pitch += jump;
            classes.insert(((pitch % 12) + 12) % 12);
        }
        return classes;
    }

    struct PatchLibraryTest : ::testing::Test
    {
        PluginModel model;
        GeneratorModel& generator = *GeneratorModel::of(model);
        juce::String script = shippedScript();

        void loadProgression(const juce::File& file)
        {
            generator.chordProgressionModel.loadChordProgressionFromDataString(file.loadFileAsString(), true);
            testing_support::pumpPendingMessages();
        }

        void renderAll() { generator.generatePatchesOutput(false, true, true, {}); }

        bool isScaleOnly(const PatchModel& patch) const
        {
            return patch.pages.size() == 1 && (patch.pages[0]->inputRequirement.startsWith("flatScaleHarmonic") ||
                                               patch.pages[0]->inputRequirement == "flatScalePentatonic");
        }
    };
}

TEST_F(PatchLibraryTest, theScriptIsPrintableAsciiWithValidContainersAndSafeDefinitions)
{
    ASSERT_GT(script.length(), 0) << "the library script is embedded";
    for (auto c : script)
        ASSERT_TRUE(c == '\n' || c == '\r' || c == '\t' || (c >= 32 && c < 127)) << "character " << (int) c;

    const auto containers = containersOf(script);
    ASSERT_FALSE(containers.isEmpty());
    PageModel page(&model, PageModel::scratchPageIndex);
    page.quiet = true;
    for (const auto& grouped : containers)
    {
        // The script writes a container's body in blank-separated groups; readers drop them.
        const auto container = grouped.removeCharacters(" \t");
        ASSERT_TRUE(LoadSave::isValidDatastring(container)) << container.substring(0, 60);
        EXPECT_EQ(LoadSave::getTypeIdFromDatastring(container), "ztp1");
        const auto xml = juce::parseXML(LoadSave::convertDatastringToString(container));
        ASSERT_NE(xml, nullptr);
        ASSERT_TRUE(model.loadSave->setPageModelFromXml(&page, *xml, true, true)) << model.loadSave->lastErrorMessage;
        bool active = false;
        for (auto* pattern : page.getPatternModels())
            active = active || pattern->active == 1;
        EXPECT_TRUE(active) << "a page definition without an active pattern";
    }

    // Definition names stay clear of the containers' text, so the script reads unambiguously.
    juce::StringArray lines;
    lines.addLines(script);
    int definitions = 0;
    for (const auto& line : lines)
    {
        const auto text = line.trim();
        if (!text.startsWith("DEFINE"))
            continue;
        ++definitions;
        const auto name =
            text.fromFirstOccurrenceOf("DEFINE", false, false).upToFirstOccurrenceOf(":", false, false).trim();
        for (const auto& container : containers)
            EXPECT_FALSE(container.contains(name) || container.removeCharacters(" ").contains(name)) << name;
    }
    EXPECT_GT(definitions, 0);
}

TEST_F(PatchLibraryTest, theLibraryIsLargeNamedUniquelyAndCarriesItsFrozenTags)
{
    ASSERT_GE(generator.patchModels.size(), minimumPatches);

    std::set<juce::String> names, sections;
    for (auto* patch : generator.patchModels)
    {
        EXPECT_TRUE(names.insert(patch->name).second) << "twice: " << patch->name;
        sections.insert(sectionNameOf(patch->name));
        EXPECT_NE(patch->name, "aaaa_test") << "the developer's patch only in developer mode";
        // Every patch is listed in the tags-for-name block, so its tags are frozen and the same
        // on every start.
        EXPECT_FALSE(patch->tagsAreEditable) << patch->name;
        EXPECT_FALSE(patch->tags.isEmpty()) << patch->name;
        EXPECT_FALSE(patch->soundName.isEmpty()) << "no preview sound from the name rules: " << patch->name;
    }
    EXPECT_GE((int) sections.size(), minimumSections);
    EXPECT_TRUE(script.startsWith("// ------ start of Tags for name -------\nTags for name: "))
        << "the block stands at the top";

    // Tags differing only in case would show as two tags that filter differently.
    std::map<juce::String, juce::String> byLowerCase;
    for (const auto& tag : generator.allTags)
    {
        const auto [found, added] = byLowerCase.emplace(tag.toLowerCase(), tag);
        EXPECT_TRUE(added) << tag << " and " << found->second;
    }
}

TEST_F(PatchLibraryTest, everyClusterTagIsCarriedBySeveralPatches)
{
    int clusterTags = 0;
    for (int i = 0; i < generator.tagClusters.size(); ++i)
    {
        const auto cluster = generator.tagClusters.getAllKeys()[i];
        if (cluster == "General")
            continue;
        juce::StringArray tags;
        tags.addTokens(generator.tagClusters.getAllValues()[i], ",", {});
        tags.trim();
        tags.removeEmptyStrings();
        for (const auto& tag : tags)
        {
            ++clusterTags;
            int carriers = 0;
            for (auto* patch : generator.patchModels)
                carriers += patch->tags.contains(tag) ? 1 : 0;
            EXPECT_GE(carriers, minimumPatchesPerClusterTag) << cluster << ": " << tag;
        }
    }
    EXPECT_EQ(clusterTags, 34);
}

TEST_F(PatchLibraryTest, everyPageHasAnActivePatternAndSpawnedPatchesDiffer)
{
    std::map<juce::String, std::set<juce::String>> pagesBySection;
    std::map<juce::String, int> patchesBySection;
    for (auto* patch : generator.patchModels)
    {
        ASSERT_EQ(patch->pages.size(), 1) << patch->name;
        patch->preparePages();
        auto* page = model.getPage(0);
        bool active = false;
        for (auto* pattern : page->getPatternModels())
            active = active || pattern->active == 1;
        EXPECT_TRUE(active) << patch->name;

        const auto section = sectionNameOf(patch->name);
        ++patchesBySection[section];
        EXPECT_TRUE(pagesBySection[section].insert(patch->pages[0]->odxString).second)
            << patch->name << " repeats a page of its section";
    }
    int spawningSections = 0;
    for (const auto& [section, count] : patchesBySection)
        spawningSections += count > 1 ? 1 : 0;
    EXPECT_GE(spawningSections, minimumSections);
}

TEST_F(PatchLibraryTest, theScriptUsesTheWholeLanguage)
{
    // Each of these is used at least once, so that the library exercises every part of the
    // reader and the page scripts it ships with.
    const juce::StringArray keywords{"DEFINE ",
                                     "Default Velocity:",
                                     "Default Name:",
                                     "String for collection:",
                                     "Collection for collection:",
                                     "Spawn loop:",
                                     "Spawn collection:",
                                     "Action replaceWithRandomPatternFrom:",
                                     "PAUSE_READING",
                                     "RESTART_READING",
                                     "Tags for name:",
                                     "SelectJustOne:",
                                     "EndOfSelectJustOne",
                                     " THEN ",
                                     "Pitch:",
                                     "IfEmpty:",
                                     "IfHashCodeForChordsAndScaleIsSet:",
                                     "IfNoteLength16:",
                                     "IfNoteLength32:",
                                     "IfNoteAverageBiggerThan_",
                                     "IfMonotonic:",
                                     "Action target: 2",
                                     "setArpType: ARP_CONSTANT_DIRECTION",
                                     "setArpType: ARP_OCTAVE_CYCLE",
                                     "Input: flatScalePentatonic",
                                     "Input: flatHarmonic",
                                     "Input: flatScaleHarmonic",
                                     "Input: flatScaleTonicHarmonic",
                                     "Input: flatScaleTSDHarmonic",
                                     "Input: chords",
                                     "Velocity: fixed",

                                     "NumberOfBeats: 32",
                                     "NumberOfBeats: 64",
                                     "Name: aaaa_test",
                                     "Action replaceWithPattern:",
                                     "Action multiplyLength:",
                                     "Action setOctave:",
                                     "Action shiftOctave:",
                                     "Action setPatternNoteLength: LENGTH_SIXTEENTH",
                                     "Action setPatternNoteLength: LENGTH_THIRTYSECOND",
                                     "Action setRndSource: RND_NAME",
                                     "Action setRndSource: RND_CHORDS",
                                     "Action setRndSource: RND_CHORDS_AND_NAME",
                                     "Action multiplyLengthUntilMinimumLength:",
                                     "Action multiplyLengthUntilLength:",
                                     "Action stretchPatternByFactor:",
                                     "Action shrinkPatternByFactor:",
                                     "Action removeStopSymbols:",
                                     "Action removeVelocityChanges:",
                                     "Action multiplyVelocity:",
                                     "Action setMaximumNoteLength:",
                                     "Action randomizeNoteLength:",
                                     "Action randomizeVelocity:",
                                     "Action dontUseSameTriggerTwice:",
                                     "Action reduceToMaximumAmountOfNotes:",
                                     "Action reduceToRelativeMaximumAmountOfNotes:",
                                     "Action clearArea:",
                                     "Action keepOnlyArea:",
                                     "Action noOperation:",
                                     "Action invertPattern:",
                                     "Action copyPatternToSlot:",
                                     "Action pastePatternFromSlot:",
                                     "Action pitchCurve:",
                                     "Action pitchCurveFromCollection:",
                                     "Action velocityCurve:",
                                     "Action velocityCurveFromCollection:",
                                     "Action noteWalkAtEnd:",
                                     "Action changeSomeNotes:",
                                     "Action resetNoteValues:",
                                     "Action makeFirstNoteZero:"};
    for (const auto& keyword : keywords)
        EXPECT_TRUE(script.contains(keyword)) << keyword;

    // Every kind of velocity requirement: kept (empty), fixed, and any other text (100).
    std::set<juce::String> velocityKinds;
    for (auto* patch : generator.patchModels)
    {
        patch->preparePages();
        const auto velocity = patch->pages[0]->velocityRequirement;
        velocityKinds.insert(velocity.isEmpty() ? "kept" : velocity.startsWith("fixed ") ? "fixed" : "other");
    }
    EXPECT_EQ(velocityKinds, (std::set<juce::String>{"kept", "fixed", "other"}));
}

TEST_F(PatchLibraryTest, everyPatchPlaysOverEveryFactoryProgressionAndScalePatchesKeepToTheScale)
{
    const auto files = factoryProgressionFolder().findChildFiles(juce::File::findFiles, false, "*.cps");
    ASSERT_EQ(files.size(), 25);
    int scaleOnlyPatches = 0;
    for (const auto& file : files)
    {
        loadProgression(file);
        ASSERT_FALSE(generator.chordProgressionModel.midiFileSequence.getNumEvents() == 0) << file.getFileName();
        renderAll();
        auto allowed = scalePitchClasses(generator.scaleModel);
        const auto scaleName = generator.scaleModel.getScaleNames()[generator.scaleModel.getScaleNumber()];
        // The pentatonic of a harmonic minor song is its minor pentatonic, whose seventh lies
        // outside the harmonic minor scale.
        auto pentatonicAllowed = allowed;
        if (scaleName == "Harmonic Minor")
            pentatonicAllowed.insert((generator.scaleModel.getRootNote() + 10) % 12);

        scaleOnlyPatches = 0;
        for (auto* patch : generator.patchModels)
        {
            int notes = 0;
            std::set<int> classes;
            notesOf(patch->getMidiFile(), &notes, &classes);
            EXPECT_GT(notes, 0) << patch->name << " over " << file.getFileName();
            if (!isScaleOnly(*patch))
                continue;
            ++scaleOnlyPatches;
            const auto& scale =
                patch->pages[0]->inputRequirement == "flatScalePentatonic" ? pentatonicAllowed : allowed;
            for (int pitchClass : classes)
                EXPECT_TRUE(scale.count(pitchClass) > 0)
                    << patch->name << " plays pitch class " << pitchClass << " over " << file.getFileName() << " ("
                    << scaleName << " on " << generator.scaleModel.getRootNote() << ", "
                    << generator.scaleModel.getScaleNoteJumpArrayAsString() << ")";
        }
    }
    EXPECT_GT(scaleOnlyPatches, 0);
}

TEST_F(PatchLibraryTest, noTwoPatchesSoundAlikeOverTheFirstStartProgression)
{
    const auto file = factoryProgressionFolder().getChildFile(distinctnessProgression + ".cps");
    ASSERT_TRUE(file.existsAsFile());
    loadProgression(file);
    renderAll();
    std::map<juce::String, juce::String> patchByNotes;
    for (auto* patch : generator.patchModels)
    {
        const auto notes = notesOf(patch->getMidiFile());
        const auto [found, added] = patchByNotes.emplace(notes, patch->name);
        EXPECT_TRUE(added) << patch->name << " sounds like " << found->second;
    }
}
