// The generator as a host and a user meet it together: a real instance with its generator screens
// (no display), its patch list rendering on its own thread, the user clicking and editing, and the
// host restoring states on its own thread or on the message thread, in many orders and with any
// number of messages delivered between two steps. Whatever the order, the screen page, the active
// patch, what the host-synced player holds and what an export writes agree with one state: the
// last one restored or the one the user made after it.

#include "generator/ChordProgressionEdits.h"
#include "generator/GeneratorModel.h"
#include "host/PentaroAudioProcessor.h"
#include "support/ChordProgressionSetup.h"
#include "support/FakeFileDialogs.h"
#include "support/FindComponents.h"
#include "support/HostStateThreads.h"
#include "support/ManualClock.h"
#include "support/MessagePump.h"
#include "support/MouseEvents.h"
#include "support/ThreadedProgressDialogs.h"
#include "ui/GeneratorViewWrapperComponent.h"
#include "ui/PatchComponent.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <mutex>

using namespace testing_support;

namespace
{
    /** Stands between the generator and the processor's host-synced player, which it owns and
        passes everything on to, and keeps a copy of the last file handed over. */
    class PlayerTap : public GeneratorPlayerSeam
    {
    public:
        explicit PlayerTap(std::unique_ptr<GeneratorPlayerSeam> player) : real(std::move(player)) {}

        void setMidiFileForDawPlay(const juce::MidiFile& file, int loopLengthInTicks) override
        {
            {
                const std::lock_guard<std::mutex> lock(fileLock);
                last = file;
            }
            if (real != nullptr)
                real->setMidiFileForDawPlay(file, loopLengthInTicks);
        }
        int getPosition() const noexcept override { return real != nullptr ? real->getPosition() : 0; }
        int getLoopLength() const noexcept override { return real != nullptr ? real->getLoopLength() : 0; }
        bool getIsPlaying() const noexcept override { return real != nullptr && real->getIsPlaying(); }

        /** The bytes of the last file handed over, as a standard MIDI file (empty: none yet). */
        juce::MemoryBlock heldBytes() const
        {
            const std::lock_guard<std::mutex> lock(fileLock);
            juce::MemoryOutputStream out;
            if (last.getNumTracks() > 0)
                last.writeTo(out, 1);
            return out.getMemoryBlock();
        }

    private:
        std::unique_ptr<GeneratorPlayerSeam> real;
        mutable std::mutex fileLock;
        juce::MidiFile last;
    };

    /** A plug-in instance of the generator flavour with its generator screens and a tap on its
        host-synced player. The patch list's requests for renders are served as soon as the test
        lets the clock move on (`settle`, `StoryRun::whileAPassRuns`), not a quarter second
        later. */
    struct GeneratorInstance
    {
        GeneratorInstance() : generator(generatorOf(processor)), view(processor.pluginModel)
        {
            auto tap = std::make_unique<PlayerTap>(std::move(generator.dawSyncedMidiFilePlayer));
            player = tap.get();
            generator.setDawSyncedMidiFilePlayer(std::move(tap));
            view.setSize(900, 510);
            pumpPendingMessages();
        }
        ~GeneratorInstance() { generator.stopRendering(); }

        void restore(const juce::MemoryBlock& state)
        {
            processor.setStateInformation(state.getData(), (int) state.getSize());
        }

        /** A patch the patch list shows, waits for its render and no pass renders it. */
        bool aTileWaits() const
        {
            for (auto* patch : generator.patchModels)
                if (patch->isCurrentlyAvailable.load() && patch->isShowing.load() && !patch->isDataGenerated.load())
                    return true;
            return false;
        }

        /** Runs the message loop until no state waits to be taken, no render runs or waits and
            what the messages since bring about is done too. */
        void settle()
        {
            const auto quiet = [&]
            {
                clock.advance(GeneratorTaskTimer::debounceMs); // a request waits no longer
                return !processor.pluginModel.hasPendingHostState() && generator.isRenderingIdle();
            };
            // A message delivered last may ask for another render: quiet twice in a row.
            int quietRounds = 0;
            for (int round = 0; round < 100 && quietRounds < 2; ++round)
            {
                EXPECT_TRUE(pumpMessagesUntil(quiet));
                pumpPendingMessages();
                quietRounds = quiet() ? quietRounds + 1 : 0;
            }
            EXPECT_EQ(quietRounds, 2);
        }

        ManualClock clock;
        PentaroAudioProcessor processor;
        GeneratorModel& generator;
        GeneratorViewWrapperComponent view;
        PlayerTap* player = nullptr;
    };

    juce::MemoryBlock bytesOf(const juce::MidiFile& file)
    {
        juce::MemoryOutputStream out;
        if (file.getNumTracks() > 0)
            file.writeTo(out, 1);
        return out.getMemoryBlock();
    }

    void collectTiles(juce::Component& component, std::vector<PatchComponent*>& tiles)
    {
        for (auto* child : component.getChildren())
        {
            if (auto* tile = dynamic_cast<PatchComponent*>(child))
                tiles.push_back(tile);
            else
                collectTiles(*child, tiles);
        }
    }

    /** The tiles of the patch list inside the view's window, from the top. */
    std::vector<PatchComponent*> tilesOnScreen(GeneratorViewWrapperComponent& view)
    {
        std::vector<PatchComponent*> all, onScreen;
        if (view.patchListPage != nullptr)
            collectTiles(*view.patchListPage, all);
        const int top = view.getViewPositionY();
        const int bottom = top + view.getMaximumVisibleHeight();
        for (auto* tile : all)
            if (tile->isVisible() && tile->getY() >= top && tile->getBottom() <= bottom)
                onScreen.push_back(tile);
        std::sort(onScreen.begin(), onScreen.end(), [](auto* a, auto* b) { return a->getY() < b->getY(); });
        return onScreen;
    }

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

    /** The first few of `names` and how many there are, for a failure's message. */
    juce::String someOf(const juce::StringArray& names)
    {
        constexpr int shown = 5;
        juce::StringArray first(names);
        first.removeRange(shown, first.size());
        return juce::String(names.size()) + ": " + first.joinIntoString(", ") + (names.size() > shown ? ", ..." : "");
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
    // The host loads a project (or a preset) during the seconds of an export: on its own thread,
    // taken by the instance's timer, or on the message thread, which the export's progress window
    // keeps delivering messages to. Every file is the render of the patch list the user chose
    // Export from, over existing files too; the restored state is taken once the export is over.
    const auto exported = stateOf({twoChordsText, "waltz", "", 0.7});
    const auto restored = stateOf({threeChordsText, "", "", 0.2});
    const auto folder = juce::File::getSpecialLocation(juce::File::tempDirectory).getChildFile("exported");

    enum class Restore
    {
        none,
        onTheMessageThread,
        onAHostsThread
    };
    const struct
    {
        const char* what;
        Restore restore;
        bool overExistingFiles;
    } cases[] = {
        {"nothing restored: what the export writes", Restore::none, false},
        {"a restore on the message thread", Restore::onTheMessageThread, false},
        {"a restore on a host's thread", Restore::onAHostsThread, false},
        {"a restore on the message thread over the files of an export before", Restore::onTheMessageThread, true},
        {"a restore on a host's thread over the files of an export before", Restore::onAHostsThread, true},
    };
    constexpr int restoreAtProgressReport = 3; // the export has written a patch or two
    std::map<juce::String, juce::MemoryBlock> expected;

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

        progress.atProgressReport = [&](int report)
        {
            if (report != restoreAtProgressReport)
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
            EXPECT_EQ(savedState(instance.processor), restored) << "the restore is taken after the export";
            EXPECT_DOUBLE_EQ(instance.generator.swing, 0.2);
        }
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

    /** Checks that `instance` agrees with one state, the one it saves now: its screen page, its
        active patch, what its host-synced player holds and the renders of the tiles on its screen
        are what `reopened` (another instance, as the host opens the saved project) has and
        renders for it. */
    void expectOneState(GeneratorInstance& instance, PentaroAudioProcessor& reopened)
    {
        auto& generator = instance.generator;
        auto& other = generatorOf(reopened);
        const auto saved = savedState(instance.processor);
        reopened.setStateInformation(saved.getData(), (int) saved.getSize());
        pumpPendingMessages();

        EXPECT_EQ(generator.currentPageIndex, other.currentPageIndex);
        auto* active = generator.activePatchModel.load();
        auto* otherActive = other.activePatchModel.load();
        EXPECT_EQ(active != nullptr ? active->name : "none", otherActive != nullptr ? otherActive->name : "none");

        if (generator.currentPageIndex == GeneratorModel::pageReview)
            EXPECT_EQ(instance.player->heldBytes(), bytesOf(generator.chordProgressionModel.midiFile))
                << "the chord progression plays";
        else if (generator.currentPageIndex != GeneratorModel::pagePatches || active == nullptr)
            EXPECT_EQ(instance.player->heldBytes().getSize(), 0u) << "nothing plays";
        else if (otherActive != nullptr)
        {
            EXPECT_TRUE(active->isDataGenerated.load()) << active->name;
            EXPECT_EQ(bytesOf(active->getMidiFile()), bytesOf(otherActive->getMidiFile()))
                << active->name << " is rendered with the settings saved";
            EXPECT_EQ(instance.player->heldBytes(), bytesOf(otherActive->getMidiFile()))
                << "the player holds the render of " << active->name;
        }

        if (generator.currentPageIndex != GeneratorModel::pagePatches)
            return;
        // The tiles on screen show (and play, and drag) renders of the settings saved.
        std::vector<int> shown;
        for (auto* tile : tilesOnScreen(instance.view))
        {
            const int index = generator.patchModels.indexOf(tile->patchModel);
            shown.push_back(index);
            other.patchModels[index]->setIsShowing(true);
        }
        other.generatePatchesOutput(false, true, false, {});
        juce::StringArray stale;
        for (const int index : shown)
        {
            const auto* patch = generator.patchModels[index];
            if (!patch->isDataGenerated.load() ||
                bytesOf(patch->getMidiFile()) != bytesOf(other.patchModels[index]->getMidiFile()))
                stale.add(patch->name + (patch->isShowing.load() ? " showing" : "") +
                          (patch->isCurrentlyAvailable.load() ? " available" : "") +
                          (patch->isDataGenerated.load() ? " rendered" : ""));
        }
        EXPECT_TRUE(stale.isEmpty()) << "tiles without a render of the settings saved " << someOf(stale);
    }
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
    display.applyEditMenuItem(ChordProgressionEdits::invertUp);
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
