/*
 * Drives PatchModel from script text through to the plug-in model's pages. The fixture builds a
 * generator-flavoured plug-in model, makes patches by parsing a script, and composes page sections
 * around the source page's container. The tests cover how keys, tags and page sections are read,
 * how names are made unique, and which messages flag changes post. They also cover how
 * preparePages loads pages into the model, with chord-dependent pages run again and others
 * restored. The remaining tests cover MIDI file writing that keeps the old file on a failed write,
 * and deleting drag files when the patch is destroyed.
 */
#include "generator/PatchModel.h"

#include "PageScriptFixture.h"
#include "core/StepData.h"
#include "generator/GeneratorModel.h"
#include "persistence/AtomicTextFile.h"

#include <csignal>
#include <sys/resource.h>

using testing_support::PageScriptFixture;

namespace
{
    /** A plug-in model of the generator flavour with its generator model, and page containers
        built on the fixture's source page. */
    struct PatchFixture : PageScriptFixture
    {
        // Every patch in the fixture is bound to this same generator model, so name counts and the
        // scratch page are shared between patches made in one test.
        GeneratorModel& generator = *GeneratorModel::of(model);

        std::unique_ptr<PatchModel> makePatch(const juce::String& script)
        {
            // The patch only takes pointers to the fixture's model and generator, so the fixture
            // has to outlive every patch it makes.
            auto patch = std::make_unique<PatchModel>(&model, &generator);
            patch->setModelFromScript(script);
            return patch;
        }

        PatternModel& patternOfPage(int page, int position)
        {
            // Looks a pattern up by the id stored at a position on a page, so it always reads
            // whatever pattern that page holds now.
            return *model.getPatternModelForId(model.getPage(page)->patternIDs[position]);
        }

        /** A page section with the source page's container and the lines. */
        juce::String pageSection(int number, const juce::StringArray& lines)
        {
            // Each section opens with a "Page N:" header line followed by the container line, so
            // every page starts from the source page's pattern before its own lines run.
            return "Page " + juce::String(number) + ":\n" + sourceContainer() + "\n" + lines.joinIntoString("\n") +
                   "\n";
        }
    };

    using PatchModelTest = PatchFixture;
}

// Each case checks the name, tags, beat count, type and raw page texts that parsing one script
// gives.
TEST_F(PatchModelTest, scriptKeysTagsAndPages)
{
    const struct
    {
        const char* name;
        const char* script;
        const char* expectedName;
        juce::StringArray tags;
        int beats;
        const char* type;
        juce::StringArray pages;
    } cases[] = {
        {"tags in order without repeats",
         "Name: bass\nTags: a, b, a\nAdditional tags: c",
         "bass",
         {"a", "b", "c"},
         1,
         "simple",
         {}},
        {"a line containing the key counts", "Default Name: x", "x", {}, 1, "simple", {}},
        {"a later key line wins", "Name: b\r\nNumberOfBeats: 2\r\nNumberOfBeats: 4", "b", {}, 4, "simple", {}},
        {"a page line can set the type",
         "Name: t\nPage 1:\nsetArpType: ARP_OCTAVE_CYCLE",
         "t",
         {},
         1,
         "ARP_OCTAVE_CYCLE",
         {"Page 1:\nsetArpType: ARP_OCTAVE_CYCLE\n"}},
        {"empty tag pieces in the middle stay", "Name: e\nTags: , , a,", "e", {"", "a"}, 1, "simple", {}},
        {"two pages share their border line",
         "Name: p\nPage 1:\nx\nPage 2:\ny",
         "p",
         {},
         1,
         "simple",
         {"Page 1:\nx\nPage 2:\n", "Page 2:\ny\n"}},
        {"a page line that is the last line starts no page",
         "Name: l\rPage 1:\rx\rPage 2:",
         "l",
         {},
         1,
         "simple",
         {"Page 1:\nx\nPage 2:\n"}},
        {"page lines are case-sensitive", "Name: c\npage 1:\nx", "c", {}, 1, "simple", {}},
        {"a beat count that is no number", "Name: m\nNumberOfBeats: many", "m", {}, 0, "simple", {}},
    };
    for (const auto& c : cases)
    {
        const auto patch = makePatch(c.script);
        EXPECT_EQ(patch->name, c.expectedName) << c.name;
        EXPECT_EQ(patch->tags, c.tags) << c.name;
        EXPECT_EQ(patch->getNumberOfBeats(), c.beats) << c.name;
        EXPECT_EQ(patch->scriptValues[PatchModel::typeKey], c.type) << c.name;
        ASSERT_EQ(patch->pages.size(), c.pages.size()) << c.name;
        for (int i = 0; i < c.pages.size(); ++i)
        {
            // A page's text runs from its header to the next header inclusive, so "Page
            // 1:\nx\nPage 2:\ny" gives "Page 1:\nx\nPage 2:\n" and "Page 2:\ny\n". Lines ending in
            // "\r" or "\r\n" come back ending in "\n".
            EXPECT_EQ(patch->pages[i]->originalScript, c.pages[i]) << c.name;
            EXPECT_EQ(patch->pages[i]->pageIndex, i);
            EXPECT_FALSE(patch->pages[i]->isGenerated.load());
        }
    }
    // With no script parsed at all the beat count is 1, whereas a NumberOfBeats value that is not
    // a number gives 0.
    EXPECT_EQ(PatchModel(&model, &generator).getNumberOfBeats(), 1) << "without a script";
}

TEST_F(PatchModelTest, namesAreMadeUniqueByTheirUseCounts)
{
    // The third "pads" becomes "pads 003" because "pads 002" was already taken by the second
    // script. The count therefore skips numbers that are in use.
    const char* names[] = {"pads", "pads 002", "pads", "lead", "pads"};
    // A numbered name is taken whether the script wrote it or the counting made it.
    const char* expected[] = {"pads", "pads 002", "pads 003", "lead", "pads 004"};
    for (size_t i = 0; i < std::size(names); ++i)
        EXPECT_EQ(makePatch(juce::String("Name: ") + names[i])->name, expected[i]) << i;
}

TEST_F(PatchModelTest, theSameScriptAgainChangesNothing)
{
    auto patch = makePatch("Name: a\nPage 1:\nx");
    testing_support::MessageRecorder messages(*patch);
    auto* firstPage = patch->pages[0];
    // Parsing an unchanged script posts no pmNewScript and keeps the same page objects, which the
    // pointer comparison below confirms.
    patch->setModelFromScript(patch->script);
    testing_support::pumpPendingMessages();
    EXPECT_EQ(messages.count("pmNewScript"), 0);
    EXPECT_EQ(patch->pages[0], firstPage);

    patch->setModelFromScript("Name: a\nPage 1:\ny");
    testing_support::pumpPendingMessages();
    EXPECT_EQ(messages.count("pmNewScript"), 1);
    // A changed script posts exactly one pmNewScript even though the name line is also read again.
    EXPECT_EQ(messages.count("pmNewName"), 0) << "the script's name is stored silently";
}

TEST_F(PatchModelTest, frozenTagsStayAsTheyAre)
{
    auto patch = makePatch("Name: a\nTags: x");
    // Replacing trims each tag and keeps duplicates. The second argument decides whether the tags
    // stay editable afterwards.
    patch->replaceTags({" y ", "y"}, true);
    EXPECT_EQ(patch->tags, (juce::StringArray{"y", "y"})) << "replacing keeps duplicates";
    // Passing false here freezes the tags at {"z"}, so the adds, the replace and the page-derived
    // tags that follow all leave them unchanged.
    patch->replaceTags({"z"}, false);
    patch->addTag("w");
    patch->addTags("v, u");
    patch->replaceTags({"t"}, true);
    patch->addTagsFromPagesAlgorithmically();
    EXPECT_EQ(patch->tags, juce::StringArray{"z"});
    EXPECT_FALSE(patch->tagsAreEditable);
}

TEST_F(PatchModelTest, flagMessages)
{
    auto patch = makePatch("Name: a");
    testing_support::MessageRecorder messages(*patch);
    // Of these calls, only the availability change and each setMidiFile post a message.
    // setMidiFile posts even when it is given the file the patch already has.
    patch->setIsDataGenerated(false, true);
    patch->setIsDataGenerated(false, false);
    patch->setIsShowing(true);
    patch->setIsCurrentlyAvailable(false);
    patch->setMidiFile(patch->midiFile);
    patch->setMidiFile(patch->midiFile);
    testing_support::pumpPendingMessages();
    EXPECT_FALSE(patch->isDataGenerated.load());
    // The expected list is in the order the calls were made, after pumping the pending messages.
    EXPECT_EQ(messages.messages, (juce::StringArray{"pmAvailabilityChanged", "pmNewMidiFile", "pmNewMidiFile"}));
}

TEST_F(PatchModelTest, preparedPagesLandInTheModelPages)
{
    // Page 0 of the model starts from "0|1|2|3", and both page sections build on it.
    activate(0, "0|1|2|3");
    auto patch =
        makePatch("Name: two\n" + pageSection(1, {"Pitch: 2", "Action target: 1", "Action multiplyLength: 2"}) +
                  pageSection(2, {"Velocity: random", "Action target: 1", "Action setOctave: 3"}));
    ASSERT_EQ(patch->pages.size(), 2);
    patch->preparePages();

    // Page 1's multiplyLength of 2 doubles the pattern to eight steps, and its "Pitch: 2" shows up
    // as the model page's octaveShift.
    EXPECT_EQ(patternOfPage(0, 0).getPatternString(), "0|1|2|3|0|1|2|3");
    EXPECT_EQ(model.getPage(0)->octaveShift, 2);
    EXPECT_EQ(patternOfPage(1, 0).getPatternString(), "0|1|2|3");
    // Page 2's setOctave sets the pattern's own octShift, whereas the Pitch line sets the page's
    // octaveShift.
    EXPECT_EQ(patternOfPage(1, 0).octShift, 3);
    // Preparing pages leaves the model showing the first page again.
    EXPECT_EQ(model.currentPageNumber.load(), 0);

    // With two pages, the requirements come back as "fixed 100" and "chords" even though the
    // second page wrote "Velocity: random". A single page's own lines come through whatever page
    // and position are asked for.
    EXPECT_EQ(patch->getVelocityRequirements(0, 0)[0].text, "fixed 100") << "two pages";
    EXPECT_EQ(patch->getInputRequirements(0, 0)[0].text, "chords");
    const auto single = makePatch("Name: one\n" + pageSection(1, {"Velocity: random 90", "Input: single notes"}));
    single->preparePages();
    EXPECT_EQ(single->getVelocityRequirements(3, 4)[0].text, "random 90");
    EXPECT_EQ(single->getInputRequirements(3, 4)[0].text, "single notes");
    EXPECT_EQ(single->getInputRequirements(3, 4)[0].position, 0);
}

TEST_F(PatchModelTest, pagesBeyondTheTwelfthAreIgnored)
{
    activate(0, "0");
    juce::String text = "Name: many\n";
    // Fourteen sections are written, each replacing its pattern with its own page number, so
    // pattern text n marks the section that filled a page.
    for (int page = 1; page <= 14; ++page)
        text << pageSection(page, {"Action target: 1", "Action replaceWithPattern: " + juce::String(page)});
    auto patch = makePatch(text);
    ASSERT_EQ(patch->pages.size(), 14);
    patch->preparePages();
    // Only the first PluginModel::numberOfPages sections fill model pages. A section beyond them
    // is never run, so its stored container stays empty.
    for (int page = 0; page < PluginModel::numberOfPages; ++page)
        EXPECT_EQ(patternOfPage(page, 0).getPatternString(), juce::String(page + 1));
    EXPECT_TRUE(patch->pages[13]->odxString.isEmpty()) << "never run";
}

TEST_F(PatchModelTest, onlyChordDependentPagesRunAgain)
{
    activate(0, "0|0|0|0|0|0|0|0");
    auto patch = makePatch("Name: p\n" + pageSection(1, {"Action target: 1"}) +
                           pageSection(2, {"Action target: 1", "Action setRndSource: RND_CHORDS",
                                           "Action changeSomeNotes: 0, 1, 0.5, 9, 0"}));
    // Setting a chord hash gives a RND_CHORDS page something to depend on. A page without it is
    // marked as generated, while one with it is not.
    generator.setHashCodeForChordsAndScale(17);
    patch->preparePages();
    EXPECT_TRUE(patch->pages[0]->isGenerated.load());
    EXPECT_FALSE(patch->pages[1]->isGenerated.load());

    // A repeatable page is loaded from its stored container; a chord-dependent one is run again.
    patch->pages[0]->odxString = patch->pages[1]->odxString;
    const auto firstChords = patternOfPage(1, 0).getPatternString();
    // A new chord hash reruns the chord-dependent page, which then differs from the container
    // copied into page 0.
    generator.setHashCodeForChordsAndScale(18);
    patch->preparePages();
    EXPECT_EQ(patternOfPage(0, 0).getPatternString(), firstChords) << "the stored container was loaded";
    EXPECT_NE(patternOfPage(1, 0).getPatternString(), firstChords) << "the new chords gave a new page";
}

TEST_F(PatchModelTest, renderingAChordDependentPageThousandsOfTimesBuildsNoPatterns)
{
    activate(0, "0|1|2|3|4|5|6|7");
    auto patch = makePatch("Name: p\n" + pageSection(1, {"Action target: 1", "Action setRndSource: RND_CHORDS",
                                                         "Action multiplyLengthUntilLength: 32",
                                                         "Action changeSomeNotes: 0, 1, 0.5, 9, 0"}));
    generator.setHashCodeForChordsAndScale(1);
    patch->preparePages();
    const int patterns = model.getNumberOfPatternModels();
    // A thousand renders with different chord hashes each rerun the page. The pattern count and
    // the scratch page's build count must not grow, because the scratch page is reused each time.
    for (int render = 2; render < 1002; ++render)
    {
        generator.hashCodeForChordsAndScale = render;
        patch->preparePages();
    }
    EXPECT_EQ(model.getNumberOfPatternModels(), patterns);
    EXPECT_EQ(generator.pageScriptScratchPage->getPagesBuilt(), 1);
}

TEST_F(PatchModelTest, scriptsWithoutPageSections)
{
    activate(0, "5|-|6");
    // The source page is saved as a page file, so that a FromFile line can load it back.
    const auto pageFile = juce::File::getSpecialLocation(juce::File::userHomeDirectory).getChildFile("p.pge");
    ASSERT_TRUE(AtomicTextFile::write(pageFile, model.loadSave->getXmlForPageModel(&source, 0, false)->toString()));

    const struct
    {
        const char* name;
        juce::String script;
        const char* expected;
    } cases[] = {
        {"simple container", "SIMPLE: " + sourceContainer(), "5|-|6"},
        {"page file", "Name: f\nFromFile: x\n  FromFile: " + pageFile.getFullPathName() + "  \n", "5|-|6"},
        {"a page file that is no full path", "FromFile: p.pge", "0|-|-|-"},
        {"a missing page file", "FromFile: /nowhere/p.pge", "0|-|-|-"},
        {"no content", "Name: nothing", "0|-|-|-"},
    };
    for (const auto& c : cases)
    {
        // Each case resets the page first, so a case that loads nothing shows the reset pattern
        // rather than the previous case's result.
        patternOfPage(0, 0).setFromPatternString("0|-|-|-");
        makePatch(c.script)->preparePages();
        EXPECT_EQ(patternOfPage(0, 0).getPatternString(), c.expected) << c.name;
    }
}

TEST_F(PatchModelTest, tagsFromPages)
{
    activate(0, "0|-|0|-|0|-|0|-");
    auto patch = makePatch("Name: p\nTags: mine\n" + pageSection(1, {}));
    // Tags from the script stay first, and the derived tags are appended after them. The
    // alternating single notes of this pattern give "monophonic".
    patch->addTagsFromPagesAlgorithmically();
    EXPECT_EQ(patch->tags[0], "mine");
    EXPECT_GT(patch->tags.size(), 1);
    EXPECT_TRUE(patch->tags.contains("monophonic")) << patch->tags.joinIntoString(",");
}

TEST_F(PatchModelTest, midiFileIsWrittenThroughACheckedTemporaryFile)
{
    auto patch = makePatch("Name: m");
    juce::MidiMessageSequence track;
    track.addEvent(juce::MidiMessage::noteOn(1, 60, (juce::uint8) 100), 0.0);
    track.addEvent(juce::MidiMessage::noteOff(1, 60), 96.0);
    patch->midiFile.setTicksPerQuarterNote(96);
    patch->midiFile.addTrack(track);

    const auto home = juce::File::getSpecialLocation(juce::File::userHomeDirectory);
    const auto file = home.getChildFile("out/m.mid");
    ASSERT_TRUE(patch->writeMidiFileToFile(file));
    juce::FileInputStream in(file);
    juce::MidiFile readBack;
    ASSERT_TRUE(readBack.readFrom(in));
    ASSERT_EQ(readBack.getNumTracks(), 1);
    EXPECT_EQ(readBack.getTimeFormat(), 96);
    EXPECT_EQ(readBack.getTrack(0)->getNumEvents(), 3) << "two notes and the end of the track";

    // A write that stops short, as on a full disk, keeps the old file.
    juce::MemoryBlock before;
    ASSERT_TRUE(file.loadFileAsData(before));
    for (int i = 0; i < 200; ++i)
        track.addEvent(juce::MidiMessage::noteOn(1, 60 + i % 20, (juce::uint8) 100), 100.0 + i);
    patch->midiFile.clear();
    patch->midiFile.addTrack(track);
    // The original limit is read first so that it can be put back before any assertion runs.
    rlimit original{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &original), 0);
    // With SIGXFSZ ignored, a write past the size limit fails with an error instead of ending the
    // test process.
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit tiny = original;
    // The limit lets the old file's size plus 16 bytes through, which is too small for the longer
    // track, so the write stops short.
    tiny.rlim_cur = (rlim_t) before.getSize() + 16;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &tiny), 0);
    const bool written = patch->writeMidiFileToFile(file);
    // The limit and the handler are restored before checking anything, so a failed assertion
    // cannot leave them set for later tests.
    setrlimit(RLIMIT_FSIZE, &original);
    std::signal(SIGXFSZ, oldHandler);
    EXPECT_FALSE(written);
    juce::MemoryBlock after;
    ASSERT_TRUE(file.loadFileAsData(after));
    EXPECT_EQ(after, before);

    // Writing to a path that is a directory, or to a path below an ordinary file, returns false.
    EXPECT_FALSE(patch->writeMidiFileToFile(home)) << "a folder in the way";
    EXPECT_FALSE(patch->writeMidiFileToFile(file.getChildFile("below a file.mid")));
}

TEST_F(PatchModelTest, dragFilesGoWithThePatch)
{
    const auto home = juce::File::getSpecialLocation(juce::File::userHomeDirectory);
    const auto kept = home.getChildFile("kept.mid");
    ASSERT_TRUE(kept.create().wasOk());
    {
        auto patch = makePatch("Name: d");
        for (const char* name : {"a.mid", "b.mid"})
        {
            ASSERT_TRUE(home.getChildFile(name).create().wasOk());
            patch->dragFiles.add(home.getChildFile(name));
        }
        // A drag file that does not exist sits in the list too, and it must not keep the files
        // listed before it from being deleted.
        patch->dragFiles.add(home.getChildFile("gone.mid"));
    }
    EXPECT_FALSE(home.getChildFile("a.mid").exists());
    EXPECT_FALSE(home.getChildFile("b.mid").exists());
    // A file that is not in the patch's drag list survives the patch's destruction.
    EXPECT_TRUE(kept.exists());
}
