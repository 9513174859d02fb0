// Render passes: the debounced background worker, requests during a pass, the export into a
// folder, and the generator torn down or changed while its worker renders.

#include "RenderFixture.h"
#include "app/ApplicationQuit.h"
#include "support/AnnouncementCounter.h"
#include "support/FakeFileDialogs.h"
#include "support/FakeUserDialogs.h"
#include "support/ManualClock.h"
#include "support/MessagePump.h"
#include "support/ThreadedProgressDialogs.h"

#include <gtest/gtest.h>

using namespace testing_support;

namespace
{
    /** Runs the message loop until no pass runs or is waiting. */
    bool pumpUntilIdle(GeneratorModel& generator, RenderFixture& fixture)
    {
        return pumpMessagesUntil(
            [&]
            {
                return !generator.isGenerating.load() && generatedCount(generator) == generator.patchModels.size() &&
                       fixture.player->handed.size() > 0;
            },
            10000);
    }

    /** Tick and note of every note-on of the file, in order: what a render plays, whatever the
        tempo it was rendered at. */
    juce::String noteOnsOf(const juce::MidiFile& file)
    {
        juce::StringArray notes;
        for (int t = 0; t < file.getNumTracks(); ++t)
            for (const auto* holder : *file.getTrack(t))
                if (holder->message.isNoteOn())
                    notes.add(juce::String((int) holder->message.getTimeStamp()) + ":" +
                              juce::String(holder->message.getNoteNumber()));
        return notes.joinIntoString(" ");
    }

    /** Restores the generator's own state with another tempo, as the host's project does. */
    void restoreTempo(GeneratorModel& generator, double beatsPerMinute)
    {
        const auto state = generator.getXmlFromModel();
        state->getChildByName(GeneratorModel::xmlGeneralTag)->setAttribute("bpm", beatsPerMinute);
        generator.setModelFromXml(state.get());
        ASSERT_EQ(generator.bpm, beatsPerMinute);
    }
}

TEST(RenderPassTest, aRestoredTempoChangesNoTickOfAnyRender)
{
    // The ticks of a render do not depend on the tempo; only the engine's samples per tick do,
    // and each render recomputes them from the tempo it renders at.
    struct Case
    {
        const char* what;
        std::function<juce::String(RenderFixture&, PatchModel&)> render;
    };
    const Case cases[] = {
        {"a background pass",
         [](RenderFixture& f, PatchModel& patch)
         {
             patch.setIsDataGenerated(false, true);
             patch.setIsShowing(true);
             f.generator->generatePatchesOutput(true, true, false, {});
             EXPECT_TRUE(pumpMessagesUntil([&] { return patch.isDataGenerated.load(); }));
             return noteOnsOf(patch.getMidiFile());
         }},
        {"the export",
         [](RenderFixture& f, PatchModel& patch)
         {
             const auto folder = juce::File::createTempFile("export");
             EXPECT_TRUE(folder.createDirectory());
             f.generator->exportAllPatchesToDirectory(folder.getFullPathName());
             juce::MidiFile written;
             juce::FileInputStream stream(folder.getChildFile(patch.name + ".mid"));
             EXPECT_TRUE(written.readFrom(stream));
             return noteOnsOf(written);
         }},
        {"the restore's own render of the active patch",
         [](RenderFixture& f, PatchModel& patch)
         {
             f.generator->setActivePatchModel(&patch);
             restoreTempo(*f.generator, f.generator->bpm); // renders the active patch at once
             EXPECT_TRUE(patch.isDataGenerated.load());
             return noteOnsOf(patch.getMidiFile());
         }},
        {"the chord progression's bass",
         [](RenderFixture& f, PatchModel&)
         {
             auto& progression = f.generator->chordProgressionModel;
             progression.originalMidiFileSequence = chordSequence(fourChords);
             progression.originalMidiFile.clear();
             progression.originalMidiFile.setTicksPerQuarterNote(ChordProgressionModel::ticksPerQuarter);
             progression.originalMidiFile.addTrack(progression.originalMidiFileSequence);
             progression.transformOriginalWithPotentialMovements();
             juce::MidiFile transformed;
             transformed.addTrack(progression.midiFileSequence);
             return noteOnsOf(transformed);
         }},
    };
    for (const auto& c : cases)
    {
        FakeUserDialogs dialogs;
        juce::String rendered[2];
        for (const double tempo : {120.0, 90.0})
        {
            RenderFixture fixture;
            auto* arp = fixture.addRenderPatch("Arp", {{"0|1|2|1"}});
            restoreTempo(*fixture.generator, tempo);
            rendered[tempo == 90.0 ? 1 : 0] = c.render(fixture, *arp);
        }
        EXPECT_FALSE(rendered[0].isEmpty()) << c.what;
        EXPECT_EQ(rendered[1], rendered[0]) << c.what << " at 90 beats per minute";
    }
}

TEST(RenderPassTest, backgroundRequestsAreDebouncedOnTheClock)
{
    ManualClock clock;
    RenderFixture fixture;
    fixture.addLibrary();
    auto& generator = *fixture.generator;
    generator.setCurrentPageIndex(GeneratorModel::pagePatches); // where the active patch plays
    fixture.player->handed.clear();

    generator.generatePatchesOutput(true, true, false, {});
    clock.advance(100.0);
    EXPECT_TRUE(generator.serviceBackgroundRendering());
    generator.generatePatchesOutput(true, true, false, {}); // a second request 100 ms later
    clock.advance(200.0);
    EXPECT_TRUE(generator.serviceBackgroundRendering());
    EXPECT_FALSE(generator.isGenerating.load()) << "240 ms after the last request have not passed";
    EXPECT_EQ(generatedCount(generator), 0);

    clock.advance(40.0);
    EXPECT_TRUE(generator.serviceBackgroundRendering());
    EXPECT_TRUE(generator.isGenerating.load() || generatedCount(generator) > 0) << "the pass started";

    // The timer finishes the pass: every showing patch rendered, the first one active and playing.
    ASSERT_TRUE(pumpUntilIdle(generator, fixture));
    EXPECT_EQ(generator.activePatchModel.load(), generator.patchModels[0]);
    EXPECT_EQ(fixture.player->handed.back().loopLength, 1536);
    EXPECT_FALSE(generator.serviceBackgroundRendering()) << "nothing left to do";
}

TEST(RenderPassTest, aRequestDuringAPassIsServedWhenItEnds)
{
    ManualClock clock;
    RenderFixture fixture;
    fixture.addLibrary();
    auto& generator = *fixture.generator;
    generator.setCurrentPageIndex(GeneratorModel::pagePatches);
    fixture.player->handed.clear();
    auto* late = generator.patchModels[2];
    late->setIsShowing(false);

    generator.generatePatchesOutput(true, true, false, {});
    clock.advance(300.0);
    generator.serviceBackgroundRendering(); // starts the pass without the hidden patch

    late->setIsShowing(true);
    generator.generatePatchesOutput(true, true, false, {});
    clock.advance(300.0);
    ASSERT_TRUE(pumpUntilIdle(generator, fixture));
    EXPECT_TRUE(late->isDataGenerated.load());
}

TEST(RenderPassTest, theActivePatchChosenAgainWithoutACurrentRenderAsksForItAndPlaysIt)
{
    // A click on the tile of the active patch changes nothing and announces nothing; when the patch
    // has no current render and nothing asked for one, the click asks.
    ManualClock clock;
    RenderFixture fixture;
    fixture.addLibrary();
    auto& generator = *fixture.generator;
    generator.setCurrentPageIndex(GeneratorModel::pagePatches);
    auto* active = generator.patchModels[1];
    generator.setActivePatchModel(active);
    clock.advance(GeneratorTaskTimer::debounceMs);
    ASSERT_TRUE(pumpUntilIdle(generator, fixture));
    ASSERT_EQ(generator.activePatchModel.load(), active);

    active->setIsDataGenerated(false, true); // its render is gone, and no pass is asked for
    fixture.player->handed.clear();
    MessageRecorder messages(generator);
    generator.setActivePatchModel(active);
    clock.advance(GeneratorTaskTimer::debounceMs);
    EXPECT_TRUE(
        pumpMessagesUntil([&] { return active->isDataGenerated.load() && generator.isRenderingIdle(); }, 10000));
    ASSERT_FALSE(fixture.player->handed.empty());
    EXPECT_EQ(RenderFixture::bytesOf(fixture.player->handed.back().file),
              RenderFixture::bytesOf(active->getMidiFile()));
    EXPECT_EQ(messages.count(GeneratorModel::activePatchChangedMessage), 0);
}

TEST(RenderPassTest, exportWritesOneLegalUniqueFilePerAvailablePatch)
{
    FakeUserDialogs dialogs;
    RenderFixture fixture;
    auto& generator = *fixture.generator;
    const PageSetup page{{"0|1|2|1"}};
    for (const auto* name : {"Lead", "a/b", "a b", "A B", "..", "x:y*?<>|\"", "../../escape"})
        fixture.addRenderPatch(name, page);
    fixture.addRenderPatch("Hidden", page)->setIsCurrentlyAvailable(false);
    for (auto* patch : generator.patchModels)
        patch->setIsDataGenerated(true, true); // rendered before: an export renders them again

    const auto folder = juce::File::getSpecialLocation(juce::File::tempDirectory).getChildFile("export");
    ASSERT_TRUE(folder.createDirectory());
    juce::Component pluginWindow; // the full-screen component of the open editor
    fixture.pluginModel.fullScreenComponent = &pluginWindow;
    generator.exportAllPatchesToDirectory(folder.getFullPathName());
    fixture.pluginModel.fullScreenComponent = nullptr;

    ASSERT_EQ(dialogs.progressTitles.size(), 1);
    EXPECT_EQ(dialogs.progressTitles[0], "Larkmoor: Generating new content...");
    EXPECT_EQ(dialogs.progressCentredOn[0], &pluginWindow) << "centred on the plug-in window, not the screen";
    EXPECT_TRUE(dialogs.notices.empty());
    const auto files = folder.findChildFiles(juce::File::findFiles, true, "*");
    EXPECT_EQ(files.size(), 7);
    juce::StringArray names;
    for (const auto& file : files)
    {
        EXPECT_EQ(file.getParentDirectory(), folder) << file.getFullPathName();
        EXPECT_EQ(juce::File::createLegalFileName(file.getFileName()), file.getFileName());
        juce::MidiFile midi;
        juce::FileInputStream stream(file);
        EXPECT_TRUE(midi.readFrom(stream)) << file.getFileName();
        names.add(file.getFileName());
    }
    // Names that become equal ("a/b", "a b" and "A B" on a file system that ignores case) are
    // numbered within the export; names of nothing but dots get a name of their own.
    for (const auto* expected : {"Lead.mid", "a b.mid", "a b (2).mid", "A B (3).mid", "Patch.mid"})
        EXPECT_TRUE(names.contains(expected)) << expected << " in " << names.joinIntoString("|");
    for (const auto& name : names)
        EXPECT_FALSE(name.containsAnyOf("/\\:*?<>|\"")) << name;
    // The hidden patch, which the export does not render, keeps its render.
    EXPECT_EQ(generatedCount(generator), 8);
}

TEST(RenderPassTest, anExportThatCannotWriteSaysSo)
{
    FakeUserDialogs dialogs;
    RenderFixture fixture;
    auto& generator = *fixture.generator;
    fixture.addRenderPatch("Lead", {{"0|1|2|1"}});
    fixture.addRenderPatch("Bass", {{"0|-|0|-"}});

    const auto folder = juce::File::getSpecialLocation(juce::File::tempDirectory).getChildFile("blocked");
    ASSERT_TRUE(folder.getChildFile("Bass.mid").createDirectory()); // a folder where a file should go
    generator.exportAllPatchesToDirectory(folder.getFullPathName());
    ASSERT_EQ(dialogs.notices.size(), 1u);
    EXPECT_TRUE(dialogs.notices[0].message.contains("1 of 2")) << dialogs.notices[0].message;
    EXPECT_TRUE(dialogs.notices[0].message.contains(folder.getFullPathName()));
    EXPECT_TRUE(folder.getChildFile("Lead.mid").existsAsFile());

    dialogs.notices.clear();
    const auto vanished = folder.getSiblingFile("vanished");
    generator.exportAllPatchesToDirectory(vanished.getFullPathName());
    ASSERT_EQ(dialogs.notices.size(), 1u);
    EXPECT_TRUE(dialogs.notices[0].message.contains(vanished.getFullPathName()));
    EXPECT_FALSE(vanished.exists());
}

TEST(RenderPassTest, aQuitStopsTheExportWhereItIsAndShowsNothingMore)
{
    const struct
    {
        const char* what;
        bool quitClosesTheChooser;
        int quitAtProgressReport, exported;
    } cases[] = {
        {"the quit closes the folder chooser", true, 0, 0},
        // The export reports its progress as busy first, then as it starts each patch.
        {"the quit begins as the second patch is started", false, 3, 1},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        FakeUserDialogs dialogs;
        FakeFileDialogs fileDialogs;
        RenderFixture fixture;
        for (const auto* name : {"Lead", "Bass", "Pad"})
            fixture.addRenderPatch(name, {{"0|1|2|1"}});
        const auto folder = juce::File::getSpecialLocation(juce::File::tempDirectory).getChildFile("export");
        ASSERT_TRUE(folder.createDirectory());
        dialogs.quitAtProgressReport = c.quitAtProgressReport;

        fixture.generator->exportAllPatchesToDirectory({});
        ASSERT_TRUE(fileDialogs.isOpen());
        if (c.quitClosesTheChooser)
            ASSERT_TRUE(fileDialogs.closeByQuit());
        else
            ASSERT_TRUE(fileDialogs.chooseFile(folder));
        pumpPendingMessages();

        ASSERT_TRUE(ApplicationQuit::hasBegun());
        EXPECT_EQ(fileDialogs.requests.size(), 1u);
        EXPECT_EQ(folder.getNumberOfChildFiles(juce::File::findFiles), c.exported);
        EXPECT_FALSE(fixture.generator->isGenerating.load());
        EXPECT_TRUE(dialogs.notices.empty());
        EXPECT_TRUE(dialogs.shownWhileQuitting.isEmpty()) << dialogs.shownWhileQuitting.joinIntoString(", ");
        EXPECT_TRUE(fileDialogs.requestsWhileQuitting.empty());
        folder.deleteRecursively();
    }
}

TEST(RenderPassTest, aCancelledExportKeepsWhatItRenderedAndActivatesIt)
{
    RenderFixture fixture;
    fixture.addLibrary();
    auto& generator = *fixture.generator;
    generator.setCurrentPageIndex(GeneratorModel::pagePatches);
    ASSERT_EQ(generator.activePatchModel.load(), nullptr);
    const auto folder = juce::File::createTempFile("export");
    ASSERT_TRUE(folder.createDirectory());

    {
        ThreadedProgressDialogs dialogs;
        dialogs.cancelAfterLooks = 1; // pressed while the first patch renders
        generator.exportAllPatchesToDirectory(folder.getFullPathName());
        EXPECT_TRUE(dialogs.notices.isEmpty()) << dialogs.notices.joinIntoString("\n");
    }

    // The pass left its loop before the second patch; the first is written, active and playing.
    auto* first = generator.patchModels[0];
    EXPECT_FALSE(generator.isGenerating.load());
    EXPECT_EQ(generatedCount(generator), 1);
    EXPECT_TRUE(first->isDataGenerated.load());
    EXPECT_TRUE(folder.getChildFile(first->name + ".mid").existsAsFile());
    EXPECT_EQ(folder.getNumberOfChildFiles(juce::File::findFiles), 1);
    EXPECT_EQ(generator.activePatchModel.load(), first);
    ASSERT_FALSE(fixture.player->handed.empty());
    EXPECT_EQ(RenderFixture::bytesOf(fixture.player->handed.back().file), RenderFixture::bytesOf(first->getMidiFile()));
}

TEST(RenderPassTest, thePagesARenderPreparesAnnounceNothing)
{
    // No view shows them: every message they sent would be posted for each listener, behind the
    // messages the views wait for.
    ManualClock clock;
    RenderFixture fixture;
    fixture.addLibrary();
    auto& generator = *fixture.generator;
    generator.generatePatchesOutput(false, true, true, {}); // grows every pattern's steps
    pumpPendingMessages();

    struct Case
    {
        const char* what;
        std::function<void()> render;
    };
    const Case cases[] = {
        {"a pass on the message thread", [&] { generator.generatePatchesOutput(false, true, true, {}); }},
        {"a background pass",
         [&]
         {
             for (auto* patch : generator.patchModels)
                 patch->setIsShowing(true); // the tiles on screen
             generator.generatePatchesOutput(true, true, false, {});
             clock.advance(300.0);
             EXPECT_TRUE(pumpUntilIdle(generator, fixture));
         }},
    };
    double swing = 0.5;
    for (const auto& c : cases)
    {
        swing += 0.05;
        generator.setSwing(swing); // every patch stale
        pumpPendingMessages();
        AnnouncementCounter counter(fixture.pluginModel);
        MessageRecorder patchMessages(*generator.patchModels[0]);
        c.render();
        pumpPendingMessages();
        EXPECT_EQ(generatedCount(generator), generator.patchModels.size()) << c.what;
        EXPECT_EQ(counter.total(), 0) << c.what << ": " << counter.byKind();
        // The patches still tell the views about their new MIDI.
        EXPECT_TRUE(patchMessages.messages.contains("pmNewMidiFile")) << c.what;
    }
}
