// The generator as a host and a user meet it together: a real instance with its generator screens
// (no display), its patch list rendering on its own thread, the user clicking and editing, and the
// host restoring states on its own thread or on the message thread, in many orders and with any
// number of messages delivered between two steps. Whatever the order, the screen page, the active
// patch, what the host-synced player holds and what an export writes agree with one state: the
// last one restored or the one the user made after it.

#include "generator/ChordProgressionEdits.h"
#include "support/ChordProgressionSetup.h"
#include "support/FakeFileDialogs.h"
#include "support/FindComponents.h"
#include "support/GeneratorInstance.h"
#include "support/MouseEvents.h"
#include "support/ThreadedProgressDialogs.h"
#include "ui/SwingAndOctavePanel.h"
#include "ui/TagSearchPanel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <mutex>

using namespace testing_support;

namespace
{
    /** What a user saved: `progression` accepted, the search text, the patch named `patchName`
        chosen (none: empty), the swing, then the screen page. */
    struct SavedSession
    {
        const char* progression = twoChordsText;
        const char* search = "";
        const char* patchName = "";
        double swing = 0.5;
        int screenPage = GeneratorModel::pagePatches;
    };

    juce::MemoryBlock stateOf(const SavedSession& session)
    {
        PentaroAudioProcessor source;
        auto& generator = generatorOf(source);
        generator.loadChordProgressionFromDataString(session.progression, true);
        EXPECT_TRUE(pumpMessagesUntil([&] { return generator.currentPageIndex == GeneratorModel::pagePatches; }));
        generator.setSearchString(session.search);
        for (auto* patch : generator.patchModels)
            if (patch->name == session.patchName)
                generator.setActivePatchModel(patch);
        generator.setSwing(session.swing);
        generator.setCurrentPageIndex(session.screenPage);
        pumpPendingMessages();
        generator.stopRendering();
        return savedState(source);
    }

    /** The states the host restores in the stories below: two patch lists, each with an active
        patch; the choose screen without one; the first one's chords in review at another
        swing. */
    struct RestoredStates
    {
        juce::MemoryBlock patchList = stateOf({twoChordsText, "", "warm pad", 0.7});
        juce::MemoryBlock otherPatchList = stateOf({threeChordsText, "", "waltz bass", 0.66});
        juce::MemoryBlock chooseScreen = stateOf({threeChordsText, "", "", 0.4, GeneratorModel::pageChoose});
        juce::MemoryBlock reviewAtAnotherSwing =
            stateOf({twoChordsText, "", "warm pad", 0.2, GeneratorModel::pageReview});
    };

    /** The files of a folder by name, with their bytes. */
    std::map<juce::String, juce::MemoryBlock> filesIn(const juce::File& folder)
    {
        std::map<juce::String, juce::MemoryBlock> files;
        for (const auto& file : folder.findChildFiles(juce::File::findFiles, false, "*"))
        {
            juce::MemoryBlock bytes;
            file.loadFileAsData(bytes);
            files[file.getFileName()] = bytes;
        }
        return files;
    }

    /** The MIDI files among `files` that hold no note. */
    juce::StringArray filesWithoutNotes(const std::map<juce::String, juce::MemoryBlock>& files)
    {
        juce::StringArray names;
        for (const auto& [name, bytes] : files)
        {
            juce::MidiFile midi;
            juce::MemoryInputStream in(bytes, false);
            bool hasNote = midi.readFrom(in);
            if (hasNote)
            {
                hasNote = false;
                for (int t = 0; t < midi.getNumTracks(); ++t)
                    for (const auto* holder : *midi.getTrack(t))
                        hasNote = hasNote || holder->message.isNoteOn();
            }
            if (!hasNote)
                names.add(name);
        }
        return names;
    }
}

TEST(GeneratorStateOrders, anExportWritesTheRendersOfThePatchListItBeganWithWhileAHostRestoresAnotherState)
{
    // The host loads a project (or a preset) while the user exports: while the export's folder
    // chooser waits for its answer, or during the seconds of the export itself, on the host's own
    // thread, taken by the instance's timer, or on the message thread, which the export's progress
    // window keeps delivering messages to. Every file is the render of the patch list the user
    // chose Export from, over existing files too; a restore during the export is taken once it is
    // over. Afterwards the tiles on screen, the active patch and the player hold renders of the
    // state restored: the export leaves no patch without a render it did not replace.
    const auto exported = stateOf({twoChordsText, "waltz", "", 0.7});
    const auto restored = stateOf({threeChordsText, "", "warm pad", 0.2});
    const auto folder = juce::File::getSpecialLocation(juce::File::tempDirectory).getChildFile("exported");

    enum class Restore
    {
        none,
        onTheMessageThread,
        onAHostsThread
    };
    enum class When
    {
        whileTheChooserWaits,
        duringTheExport
    };
    const struct
    {
        const char* what;
        Restore restore;
        When when;
        bool overExistingFiles;
    } cases[] = {
        {"nothing restored: what the export writes", Restore::none, When::duringTheExport, false},
        {"a restore on the message thread during the export", Restore::onTheMessageThread, When::duringTheExport,
         false},
        {"a restore on a host's thread during the export", Restore::onAHostsThread, When::duringTheExport, false},
        {"a restore on the message thread during the export, over the files of an export before",
         Restore::onTheMessageThread, When::duringTheExport, true},
        {"a restore on a host's thread during the export, over the files of an export before", Restore::onAHostsThread,
         When::duringTheExport, true},
        {"a restore on the message thread while the folder chooser waits", Restore::onTheMessageThread,
         When::whileTheChooserWaits, false},
        {"a restore on a host's thread while the folder chooser waits", Restore::onAHostsThread,
         When::whileTheChooserWaits, false},
    };
    constexpr int restoreAtProgressReport = 3; // the export has written a patch or two
    std::map<juce::String, juce::MemoryBlock> expected;
    PentaroAudioProcessor reopened;

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        if (!c.overExistingFiles)
            folder.deleteRecursively();
        ASSERT_TRUE(folder.createDirectory());
        ThreadedProgressDialogs progress; // the export's window delivers messages while it runs
        FakeFileDialogs fileDialogs;
        GeneratorInstance instance;
        instance.restore(exported);
        instance.settle();
        ASSERT_EQ(instance.generator.currentPageIndex, GeneratorModel::pagePatches);
        const int available = instance.generator.getAvailablePatchModels().size();
        ASSERT_GT(available, restoreAtProgressReport + 2);
        ASSERT_LT(available, 100) << "the search keeps the export short";

        const auto restoreNow = [&]
        { runOnThread(c.restore == Restore::onAHostsThread, [&] { instance.restore(restored); }); };
        progress.atProgressReport = [&](int report)
        {
            if (report != restoreAtProgressReport || c.when != When::duringTheExport)
                return;
            if (c.restore == Restore::onAHostsThread)
                instance.restore(restored); // this is the export's thread: not the message thread
            else if (c.restore == Restore::onTheMessageThread)
                juce::MessageManager::callAsync([&] { instance.restore(restored); });
        };
        auto* exportButton = buttonIn(instance.view, "Export");
        ASSERT_NE(exportButton, nullptr);
        exportButton->triggerClick();
        // The click has returned while its folder chooser waits: nothing is rendered or written.
        ASSERT_TRUE(pumpMessagesUntil([&] { return fileDialogs.isOpen(); }));
        ASSERT_EQ(fileDialogs.requests.size(), 1u);
        EXPECT_EQ(fileDialogs.requests[0].title, "Select MIDI export directory...");
        EXPECT_EQ(fileDialogs.requests[0].mode, FileDialogs::Mode::chooseFolder);
        EXPECT_TRUE(progress.titles.isEmpty());
        EXPECT_EQ(filesIn(folder).size(), c.overExistingFiles ? expected.size() : 0u);
        if (c.when == When::whileTheChooserWaits && c.restore != Restore::none)
        {
            restoreNow();
            instance.settle(); // the restore's renders, and those of its tiles, are done
            ASSERT_TRUE(fileDialogs.isOpen());
        }
        ASSERT_TRUE(fileDialogs.chooseFile(folder));
        ASSERT_TRUE(pumpMessagesUntil([&] { return progress.titles.size() == 1; }));
        progress.atProgressReport = nullptr;
        EXPECT_EQ(instance.processor.pluginModel.stringSettings[GeneratorModel::lastExportFolderSetting],
                  folder.getFullPathName());
        EXPECT_TRUE(progress.notices.isEmpty()) << progress.notices.joinIntoString("\n");
        EXPECT_GE((int) progress.progressReported.size(), restoreAtProgressReport);

        const auto written = filesIn(folder);
        EXPECT_EQ((int) written.size(), available);
        EXPECT_TRUE(filesWithoutNotes(written).isEmpty()) << "without notes " << someOf(filesWithoutNotes(written));
        if (c.restore == Restore::none)
            expected = written;
        juce::StringArray differing;
        for (const auto& [name, bytes] : expected)
            if (written.count(name) == 0 || written.at(name) != bytes)
                differing.add(name);
        EXPECT_TRUE(differing.isEmpty()) << "not the export's render " << someOf(differing);

        instance.settle();
        if (c.restore != Restore::none)
        {
            EXPECT_EQ(savedState(instance.processor), restored) << "the restore is taken";
            EXPECT_DOUBLE_EQ(instance.generator.swing, 0.2);
        }
        expectOneState(instance, reopened);
    }
    folder.deleteRecursively();
}

namespace
{
    /** Delivers `turns` messages (or, where none waits, lets a millisecond pass for each). */
    void runMessageLoopTurns(int turns)
    {
        for (int turn = 0; turn < turns; ++turn)
            juce::MessageManager::getInstance()->runDispatchLoopUntil(0);
    }

    /** How many messages are delivered between two steps of a story. */
    constexpr int turnsBetweenSteps[] = {0, 1, 2, 5, 20};

    /** A story's steps, taken on one instance with `turns` message-loop turns between them. */
    struct StoryRun
    {
        GeneratorInstance& instance;
        int turns;
        bool hostThread;
        std::unique_lock<std::mutex> passHeld;

        GeneratorModel& generator() { return instance.generator; }
        ~StoryRun() { letThePassGo(); }
        void between() { runMessageLoopTurns(turns); }
        void restore(const juce::MemoryBlock& state)
        {
            letThePassGo(); // a restore stops the pass, and may render on this thread
            runOnThread(hostThread, [&] { instance.restore(state); });
        }
        /** Lets a pass of the tiles that wait for their renders start and render the first of
            them, and holds it there, as it stores that render, until `letThePassGo` (or the end of
            the story): the steps that follow come while the pass runs, with the others waiting. */
        void whileAPassRuns()
        {
            // The patch list asks for the renders as the messages of the step before arrive.
            pumpMessagesUntil([&] { return instance.aTileWaits(); }, 5000);
            PatchModel* first = nullptr;
            for (auto* patch : generator().patchModels)
                if (first == nullptr && patch->isCurrentlyAvailable.load() && patch->isShowing.load() &&
                    !patch->isDataGenerated.load())
                    first = patch;
            if (first == nullptr)
                return;
            passHeld = std::unique_lock<std::mutex>(first->renderResultLock);
            pumpMessagesUntil(
                [&]
                {
                    instance.clock.advance(GeneratorTaskTimer::debounceMs);
                    return generator().isGenerating.load();
                });
        }
        /** Scrolls the patch list to tiles that no run before showed. */
        void scrollToTilesNotShownYet()
        {
            static int scrolls = 0;
            constexpr int rowsShown = 8;
            instance.view.setViewPosition(0, (++scrolls * rowsShown) % 300 * PatchComponent::tileHeight);
        }
        void letThePassGo()
        {
            if (passHeld.owns_lock())
                passHeld.unlock();
        }
        /** The user clicks the `n`-th tile on screen from the top (-1: the lowest). */
        void clickTile(int n)
        {
            const auto tiles = tilesOnScreen(instance.view);
            ASSERT_FALSE(tiles.empty());
            auto* tile = tiles[(size_t) (n < 0 ? (int) tiles.size() - 1 : juce::jmin(n, (int) tiles.size() - 1))];
            tile->mouseDown(mouseEventAt(*tile, 20, 20));
        }
        void click(const juce::String& buttonText)
        {
            auto* button = buttonIn(instance.view, buttonText);
            ASSERT_NE(button, nullptr) << buttonText;
            button->onClick();
        }
    };

}

TEST(GeneratorStateOrders, thePlayerAndTheTilesEndWithRendersOfTheStateTheInstanceSaves)
{
    // Clicks while the patch list renders, scrolls, setting and progression changes and host
    // restores on either thread, with any number of messages between them: the active patch is
    // the one restored or clicked last (or none where the restored state has none), the player
    // ends holding its render of the current settings, and every tile on screen is rendered with
    // them.
    const RestoredStates states;

    const struct
    {
        const char* what;
        bool restores; // run with the host's restores on either thread
        std::function<void(StoryRun&)> steps;
    } stories[] = {
        {"a click on a tile the first pass after a new progression has not reached", false,
         [&](StoryRun& run)
         {
             run.generator().loadChordProgressionFromDataString(threeChordsText, true);
             run.whileAPassRuns();
             run.between();
             run.clickTile(-1);
         }},
        {"a click on a tile that a scroll brought on screen, while its pass runs", false,
         [&](StoryRun& run)
         {
             run.scrollToTilesNotShownYet();
             run.whileAPassRuns();
             run.between();
             run.clickTile(-1);
         }},
        {"a swing change, then a click while its pass runs", false,
         [&](StoryRun& run)
         {
             run.generator().setSwing(0.3);
             run.whileAPassRuns();
             run.between();
             run.clickTile(1);
         }},
        {"another patch list restored while a pass runs", true,
         [&](StoryRun& run)
         {
             run.scrollToTilesNotShownYet();
             run.whileAPassRuns();
             run.between();
             run.restore(states.otherPatchList);
             // The restore renders its active patch before it returns, also while a pass runs.
             const auto* active = run.generator().activePatchModel.load();
             if (!run.hostThread && active != nullptr)
             {
                 EXPECT_TRUE(active->isDataGenerated.load() && active->getMidiFile().getNumTracks() > 0)
                     << active->name << " right after the restore";
             }
         }},
        {"the choose screen, without an active patch, restored after a patch list", true,
         [&](StoryRun& run)
         {
             run.restore(states.otherPatchList);
             run.between();
             run.restore(states.chooseScreen);
         }},
        {"Edit chords, the host restores their review at another swing, OK", true,
         [&](StoryRun& run)
         {
             run.click("Edit chords");
             run.between();
             run.restore(states.reviewAtAnotherSwing);
             run.between();
             pumpMessagesUntil([&] { return run.generator().currentPageIndex == GeneratorModel::pageReview; });
             run.instance.view.reviewPage.okButton.onClick();
         }},
    };

    ThreadedProgressDialogs dialogs;
    GeneratorInstance instance;
    PentaroAudioProcessor reopened;
    for (const auto& story : stories)
    {
        SCOPED_TRACE(story.what);
        for (const bool hostThread : {false, true})
        {
            if (hostThread && !story.restores)
                continue;
            SCOPED_TRACE(hostThread ? "restored on a host's thread" : "restored on the message thread");
            for (const int turns : turnsBetweenSteps)
            {
                SCOPED_TRACE("messages delivered between steps: " + std::to_string(turns));
                instance.restore(states.patchList); // the same start every time
                instance.settle();
                StoryRun run{instance, turns, hostThread, {}};
                story.steps(run);
                run.letThePassGo();
                instance.settle();
                expectOneState(instance, reopened);
            }
        }
    }
    EXPECT_TRUE(dialogs.notices.isEmpty()) << dialogs.notices.joinIntoString("\n");
}

TEST(GeneratorStateOrders, theActivePatchThatTheSearchHidesIsRenderedAndPlayedWhateverHappensMeanwhile)
{
    // The user searches for other patches while one plays: its tile is hidden, and it is still
    // the active patch the host plays. What renders the patches meanwhile renders it too.
    const auto playing = stateOf({twoChordsText, "", "warm pad", 0.7});
    const auto folder = juce::File::getSpecialLocation(juce::File::tempDirectory).getChildFile("exported");

    const struct
    {
        const char* what;
        std::function<void(GeneratorInstance&, FakeFileDialogs&)> step;
    } cases[] = {
        {"Export all of the patches shown",
         [&](GeneratorInstance& instance, FakeFileDialogs& fileDialogs)
         {
             buttonIn(instance.view, "Export")->triggerClick();
             ASSERT_TRUE(pumpMessagesUntil([&] { return fileDialogs.isOpen(); }));
             ASSERT_TRUE(fileDialogs.chooseFile(folder));
             pumpPendingMessages();
             EXPECT_EQ(folder.getNumberOfChildFiles(juce::File::findFiles),
                       instance.generator.getAvailablePatchModels().size());
         }},
        {"a swing change",
         [](GeneratorInstance& instance, FakeFileDialogs&)
         {
             auto* swing = componentIn<SwingAndOctavePanel>(instance.view);
             ASSERT_NE(swing, nullptr);
             swing->swingSlider.setValue(0.6);
             swing->swingSlider.onDragEnd(); // the user lets go of it
         }},
    };

    ThreadedProgressDialogs progress;
    PentaroAudioProcessor reopened;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        folder.deleteRecursively();
        ASSERT_TRUE(folder.createDirectory());
        FakeFileDialogs fileDialogs;
        GeneratorInstance instance;
        instance.restore(playing);
        instance.settle();
        auto* active = instance.generator.activePatchModel.load();
        ASSERT_NE(active, nullptr);

        auto* search = componentIn<TagSearchPanel>(instance.view);
        ASSERT_NE(search, nullptr);
        search->searchField.setText("waltz");
        search->searchButton.triggerClick();
        instance.settle();
        ASSERT_FALSE(active->isCurrentlyAvailable.load()) << active->name << " is hidden";
        ASSERT_EQ(instance.generator.activePatchModel.load(), active);

        c.step(instance, fileDialogs);
        instance.settle();
        EXPECT_EQ(instance.generator.activePatchModel.load(), active);
        expectOneState(instance, reopened);
    }
    EXPECT_TRUE(progress.notices.isEmpty()) << progress.notices.joinIntoString("\n");
    folder.deleteRecursively();
}

TEST(GeneratorStateOrders, afterAChordEditOnTheReviewScreenARestoresPageGivesWayToTheUsersLaterChoice)
{
    // An edit through the chord display's menu is one more message of the chord progression
    // model. A patch list restored afterwards shows its page when its own message arrives, unless
    // the user (or another restore) chose a page in between, however many messages came first.
    const RestoredStates states;

    const struct
    {
        const char* what;
        std::function<void(StoryRun&)> follow;
        int expectedPage;
    } followers[] = {
        {"the user clicks Load other chords", [](StoryRun& run) { run.click("Load other chords"); },
         GeneratorModel::pageChoose},
        {"the user clicks Edit chords", [](StoryRun& run) { run.click("Edit chords"); }, GeneratorModel::pageReview},
        {"the choose screen restored", [&](StoryRun& run) { run.restore(states.chooseScreen); },
         GeneratorModel::pageChoose},
        {"a review restored", [&](StoryRun& run) { run.restore(states.reviewAtAnotherSwing); },
         GeneratorModel::pageReview},
        {"nothing", [](StoryRun&) {}, GeneratorModel::pagePatches},
    };

    ThreadedProgressDialogs dialogs;
    GeneratorInstance instance;
    instance.generator.loadChordProgressionFromDataString(threeChordsText, false);
    instance.settle();
    ASSERT_EQ(instance.generator.currentPageIndex, GeneratorModel::pageReview);
    auto& display = instance.view.reviewPage.chordProgressionDisplay;
    display.cursorPosition = 0.25; // the first chord
    display.applyEditMenuItem(ChordProgressionEdits::invertUp, display.cursorPosition);
    instance.settle();

    for (const auto& follower : followers)
    {
        SCOPED_TRACE(follower.what);
        for (const int turns : turnsBetweenSteps)
        {
            SCOPED_TRACE("messages delivered between: " + std::to_string(turns));
            StoryRun run{instance, turns, false, {}};
            run.restore(states.otherPatchList); // a patch list on screen, then the host restores another
            instance.settle();
            run.restore(states.patchList);
            run.between();
            follower.follow(run);
            instance.settle();
            EXPECT_EQ(instance.generator.currentPageIndex, follower.expectedPage);
            const auto saved = savedState(instance.processor);
            const auto state = juce::AudioProcessor::getXmlFromBinary(saved.getData(), (int) saved.getSize());
            ASSERT_NE(state, nullptr);
            EXPECT_EQ(state->getChildByName(GeneratorModel::xmlGeneralTag)->getIntAttribute("currentPageIndex"),
                      follower.expectedPage);
        }
    }
}
