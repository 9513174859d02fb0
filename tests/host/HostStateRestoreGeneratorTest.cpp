// A host that restores the generator's state saved on the patch list and saves again before the
// message loop runs, on the message thread or a thread of its own, stores the state it restored:
// the patch list comes back a message after the restore, and the project must not reopen on the
// choose screen. A restore after it, or the user's choice of a screen page, is not undone when
// that message arrives.

#include "generator/GeneratorModel.h"

#include "support/ChordProgressionSetup.h"
#include "support/HostStateThreads.h"

using namespace testing_support;

namespace
{
    /** The screen page a generator state chunk stores, as its text. */
    juce::String screenPageOf(const juce::MemoryBlock& chunk)
    {
        const auto state = juce::AudioProcessor::getXmlFromBinary(chunk.getData(), (int) chunk.getSize());
        const auto* general = state != nullptr ? state->getChildByName(GeneratorModel::xmlGeneralTag) : nullptr;
        return general != nullptr ? general->getStringAttribute("currentPageIndex") : juce::String("no state");
    }

    /** The "general" element of a generator state chunk, as text. */
    juce::String generalSettingsOf(const juce::MemoryBlock& chunk)
    {
        const auto state = juce::AudioProcessor::getXmlFromBinary(chunk.getData(), (int) chunk.getSize());
        const auto* general = state != nullptr ? state->getChildByName(GeneratorModel::xmlGeneralTag) : nullptr;
        return general != nullptr ? general->toString(juce::XmlElement::TextFormat().singleLine().withoutHeader())
                                  : juce::String("no state");
    }

    /** A state saved once the user accepted `progression`, chose the patch `patchIndex` and the
        swing, and then went to `screenPage`. */
    juce::MemoryBlock acceptedState(const char* progression, int patchIndex, double swing, int screenPage)
    {
        PentaroAudioProcessor source;
        auto& generator = generatorOf(source);
        generator.loadChordProgressionFromDataString(progression, true);
        EXPECT_TRUE(pumpMessagesUntil([&] { return generator.currentPageIndex == GeneratorModel::pagePatches; }));
        generator.setActivePatchModel(generator.patchModels[patchIndex]);
        generator.setSwing(swing);
        generator.setCurrentPageIndex(screenPage);
        return savedState(source);
    }

    /** A state saved on the patch list. */
    juce::MemoryBlock patchListState()
    {
        return acceptedState(twoChordsText, 1, 0.58, GeneratorModel::pagePatches);
    }
}

TEST(HostStateRestoreGenerator, ASaveRightAfterARestoreStoresTheRestoredPatchListOnEveryThread)
{
    // The patch list comes back with the chord progression's acceptance, a message the restore
    // sends; a host may save before it arrives, on the message thread or another.
    const auto onThePatchList = patchListState();
    ASSERT_EQ(screenPageOf(onThePatchList), "2");
    for (const auto& threads : everyRestoreAndReadThreads)
    {
        SCOPED_TRACE(threads.name);
        PentaroAudioProcessor processor;
        auto& generator = generatorOf(processor);
        pumpPendingMessages();

        juce::MemoryBlock savedRightAfter;
        runOnThread(threads.restoreOnAHostThread,
                    [&] { processor.setStateInformation(onThePatchList.getData(), (int) onThePatchList.getSize()); });
        runOnThread(threads.readOnAHostThread, [&] { savedRightAfter = savedState(processor); });
        EXPECT_EQ(savedRightAfter, onThePatchList) << "screen page " << screenPageOf(savedRightAfter);

        EXPECT_TRUE(pumpMessagesUntil([&] { return generator.currentPageIndex == GeneratorModel::pagePatches; }));
        pumpPendingMessages();
        const auto savedLater = savedState(processor);
        EXPECT_EQ(savedLater, onThePatchList) << "screen page " << screenPageOf(savedLater);
        EXPECT_EQ(savedOnAHostThread(processor), onThePatchList);
    }
}

namespace
{
    /** A state saved on the choose screen: another chord progression accepted, another patch
        chosen, then the user went back to choose a progression. */
    juce::MemoryBlock chooseScreenState()
    {
        return acceptedState(threeChordsText, 3, 0.66, GeneratorModel::pageChoose);
    }

    /** A state saved while a chord progression was being reviewed. */
    juce::MemoryBlock reviewState()
    {
        PentaroAudioProcessor source;
        auto& generator = generatorOf(source);
        generator.loadChordProgressionFromDataString(threeChordsText, false);
        EXPECT_TRUE(pumpMessagesUntil([&] { return generator.currentPageIndex == GeneratorModel::pageReview; }));
        return savedState(source);
    }

    /** Delivers `turns` messages (or, where none waits, lets a millisecond pass for each). */
    void runMessageLoopTurns(int turns)
    {
        for (int turn = 0; turn < turns; ++turn)
            juce::MessageManager::getInstance()->runDispatchLoopUntil(0);
    }

    /** What comes second, after a restore: another restore, or the user's choice of a screen page. */
    struct Follower
    {
        const char* name;
        /** The state restored second; null: the user chooses `chosenPage`. */
        const juce::MemoryBlock* state;
        int chosenPage;
    };
}

TEST(HostStateRestoreGenerator, TheLastRestoreOrTheUsersLaterChoiceSetsTheScreenPageWhateverTheMessagesBetween)
{
    // A restore of the patch list shows it when the chord progression's acceptance arrives, a
    // message later. Whatever comes between (another restore, the user's choice of a page) on
    // whichever thread, and however many messages are delivered between them, the screen and every
    // save show the last restore's page or the page the user chose after it.
    const auto onThePatchList = patchListState();
    const auto onTheChooseScreen = chooseScreenState();
    const auto inReview = reviewState();
    ASSERT_EQ(screenPageOf(onThePatchList), "2");
    ASSERT_EQ(screenPageOf(onTheChooseScreen), "0");
    ASSERT_EQ(screenPageOf(inReview), "1");

    const Follower followers[] = {
        {"another state restored, saved on the choose screen", &onTheChooseScreen, GeneratorModel::pageChoose},
        {"another state restored, saved in review", &inReview, GeneratorModel::pageReview},
        {"the same state restored again", &onThePatchList, GeneratorModel::pagePatches},
        {"the user chooses the choose screen", nullptr, GeneratorModel::pageChoose},
        {"the user chooses the review", nullptr, GeneratorModel::pageReview},
        {"the user chooses the patch list", nullptr, GeneratorModel::pagePatches},
    };
    constexpr int mostTurnsBetween = 20;

    for (const auto& threads : everyRestoreAndReadThreads)
    {
        SCOPED_TRACE(threads.name);
        PentaroAudioProcessor processor;
        auto& generator = generatorOf(processor);
        pumpPendingMessages();
        const auto restore = [&](const juce::MemoryBlock& state, bool onAHostThread)
        { runOnThread(onAHostThread, [&] { processor.setStateInformation(state.getData(), (int) state.getSize()); }); };
        const auto settle = [&]
        {
            EXPECT_TRUE(pumpMessagesUntil([&] { return !processor.pluginModel.hasPendingHostState(); }));
            pumpPendingMessages(0);
        };

        for (const auto& follower : followers)
        {
            // A host's thread stores what the message thread published last: a restore at once, a
            // user's choice once the message thread publishes it (where the read on the message
            // thread is checked).
            if (follower.state == nullptr && threads.readOnAHostThread)
                continue;
            SCOPED_TRACE(follower.name);
            // A second restore comes on the thread of the first, or on a host's thread after one
            // the message thread took at once.
            for (const bool secondOnAHostThread : {threads.restoreOnAHostThread, true})
            {
                if (follower.state == nullptr && secondOnAHostThread != threads.restoreOnAHostThread)
                    continue;
                SCOPED_TRACE(secondOnAHostThread != threads.restoreOnAHostThread
                                 ? "the second restored on a host's thread"
                                 : "both restored on one thread");
                for (int turns = 0; turns <= mostTurnsBetween; ++turns)
                {
                    SCOPED_TRACE("messages delivered between: " + std::to_string(turns));
                    restore(onTheChooseScreen, threads.restoreOnAHostThread); // the same start every time
                    settle();

                    restore(onThePatchList, threads.restoreOnAHostThread);
                    runMessageLoopTurns(turns);
                    int expectedPage = follower.chosenPage;
                    if (follower.state != nullptr)
                        restore(*follower.state, secondOnAHostThread);
                    else if (processor.pluginModel.hasPendingHostState())
                    {
                        // The restore is taken after the user's choice (a host's thread handed it
                        // over and the message thread has not taken it yet): it is the later one.
                        generator.setCurrentPageIndex(follower.chosenPage);
                        expectedPage = GeneratorModel::pagePatches;
                    }
                    else
                        generator.setCurrentPageIndex(follower.chosenPage);
                    const auto expected = juce::String(expectedPage);

                    juce::MemoryBlock savedRightAfter;
                    runOnThread(threads.readOnAHostThread, [&] { savedRightAfter = savedState(processor); });
                    EXPECT_EQ(screenPageOf(savedRightAfter), expected);

                    settle();
                    EXPECT_EQ(generator.currentPageIndex, expectedPage);
                    const auto savedLater = savedState(processor);
                    EXPECT_EQ(screenPageOf(savedLater), expected);
                    EXPECT_EQ(screenPageOf(savedOnAHostThread(processor)), expected);
                    if (follower.state != nullptr)
                    {
                        EXPECT_EQ(savedLater, *follower.state) << "saved: " << generalSettingsOf(savedLater)
                                                               << "\nrestored: " << generalSettingsOf(*follower.state);
                    }
                }
            }
        }
    }
}

TEST(HostStateRestoreGenerator, APassOfTheStateBeforeARestoreMakesNoPatchActiveInTheRestoredState)
{
    // The patch list renders its tiles on a thread of its own; a host restores a state without an
    // active patch (saved in review) while a pass of the state before is finishing. The pass's
    // patches are not the restored state's: none of them becomes its active patch.
    const auto onThePatchList = patchListState();
    const auto inReview = reviewState();
    PentaroAudioProcessor processor;
    auto& generator = generatorOf(processor);
    processor.setStateInformation(onThePatchList.getData(), (int) onThePatchList.getSize());
    ASSERT_TRUE(pumpMessagesUntil([&] { return generator.currentPageIndex == GeneratorModel::pagePatches; }));
    pumpPendingMessages();

    // Tiles come on screen, as the patch list flags them, and ask for their renders: enough of
    // them that the pass runs long after the wait below first sees it running.
    for (int index = 0; index < 24; ++index)
        generator.patchModels[index]->setIsShowing(true);
    generator.generatePatchesOutput(true, true, false, {});
    ASSERT_TRUE(pumpMessagesUntil([&] { return generator.isGenerating.load(); }));
    // The message loop waits (a host's restore holds it) while the pass ends.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (generator.isGenerating.load() && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_FALSE(generator.isGenerating.load());

    processor.setStateInformation(inReview.getData(), (int) inReview.getSize());
    pumpPendingMessages(200);
    EXPECT_EQ(generator.activePatchModel.load(), nullptr);
    const auto saved = savedState(processor);
    EXPECT_EQ(saved, inReview) << "saved: " << generalSettingsOf(saved)
                               << "\nrestored: " << generalSettingsOf(inReview);
}
