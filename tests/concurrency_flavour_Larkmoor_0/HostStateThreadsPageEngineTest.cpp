// The page-engine state saved and restored on a host's thread: never waits for the message
// thread, stores what the message thread stores, and hands a restore over whole while the user
// edits the pages on the message thread. Built with ThreadSanitizer in CI.

#include "core/PageModel.h"
#include "core/PatternModel.h"
#include "core/StepData.h"
#include "persistence/LoadSave.h"

#include "support/HostStateThreads.h"
#include "support/RestoredChangeNumber.h"

using namespace testing_support;

namespace
{
    /** What a user does on the message thread: swing, patterns and their steps with options,
        page switches. */
    void editPages(PluginModel& model, int edit)
    {
        auto* page = model.getPage(edit % PluginModel::numberOfPages);
        page->setSwing(0.5 + (edit % 10) * 0.01);
        auto* pattern = model.getPatternModelForId(page->patternIDs[edit % 3]);
        pattern->setFromPatternString(edit % 2 == 0 ? "0|1|2{n(50,103)}|3" : "0|-|1{v(60)}|-|2");
        pattern->setActive(edit % 2, true);
        if (edit % 7 == 0)
            model.setCurrentPageNumber(edit % PluginModel::numberOfPages, false);
    }

    juce::MemoryBlock editedState()
    {
        PentaroAudioProcessor source;
        for (int edit = 0; edit < 30; ++edit)
            editPages(source.pluginModel, edit);
        source.pluginModel.getPage(2)->setSwing(0.71);
        source.pluginModel.setCurrentPageNumber(2, false);
        return savedState(source);
    }
}

TEST(HostStateThreadsPageEngine, SaveOnAHostThreadStoresWhatTheMessageThreadStoresWithoutWaitingForIt)
{
    PentaroAudioProcessor processor;
    for (int edit = 0; edit < 12; ++edit)
        editPages(processor.pluginModel, edit);
    pumpPendingMessages(150);

    const auto onMessageThread = savedState(processor);
    EXPECT_GT(onMessageThread.getSize(), 100u);
    EXPECT_EQ(savedOnAHostThread(processor), onMessageThread);
}

TEST(HostStateThreadsPageEngine, RestoreOnAHostThreadIsSavedAtOnceAndTakenWholeOnTheMessageThread)
{
    const auto restored = editedState();
    PentaroAudioProcessor processor;
    auto& model = processor.pluginModel;
    pumpPendingMessages();
    const auto swingBefore = model.getPage(2)->swing;

    juce::MemoryBlock savedRightAfter;
    onHostThreadWhileMessageThreadWaits(
        [&]
        {
            processor.setStateInformation(restored.getData(), (int) restored.getSize());
            savedRightAfter = savedState(processor);
        });
    EXPECT_EQ(savedRightAfter, restored) << "a save right after the restore stores the restored state";
    EXPECT_EQ(model.getPage(2)->swing, swingBefore) << "the host's thread left the pages alone";

    EXPECT_TRUE(pumpMessagesUntil([&] { return !model.hasPendingHostState(); }));
    EXPECT_DOUBLE_EQ(model.getPage(2)->swing, 0.71);
    EXPECT_EQ(model.currentPageNumber.load(), 2);
    EXPECT_EQ(savedState(processor), restored);
}

TEST(HostStateThreadsPageEngine, SavesAndRestoresOnAHostThreadWhileTheUserEditsThePages)
{
    PentaroAudioProcessor processor;
    const std::vector<juce::MemoryBlock> chunks{editedState(), savedState(processor)};
    const int rounds =
        saveAndRestoreWhileTheUserEdits(processor, chunks, [&](int edit) { editPages(processor.pluginModel, edit); });
    EXPECT_GE(rounds, 20);

    // At rest, both threads store the same bytes.
    const auto onMessageThread = savedState(processor);
    EXPECT_EQ(savedOnAHostThread(processor), onMessageThread);
}

TEST(HostStateThreadsPageEngine, SavesOnAHostThreadWhileTheUserEditsAndTheTimerPublishesAreWholeStates)
{
    PentaroAudioProcessor processor;
    auto& model = processor.pluginModel;
    // What else a user edits: steps and their options, scales, transformers, preset names.
    const auto edit = [&](int n)
    {
        editPages(model, n);
        auto* page = model.getPage((n + 5) % PluginModel::numberOfPages);
        auto* pattern = model.getPatternModelForId(page->patternIDs[0]);
        pattern->setActive(1, true);
        pattern->getStepDataForStep(n % 4, false)->setExtraDataValue("r", {n % 90 + 10});
        page->scaleModel.setRootNote(n % 12);
        page->inputTransformer.setFxValue(0, n % 2 == 0 ? 9 : 0);
        page->setPresetName("Take " + juce::String(n));
    };
    const auto wholeState = [](const juce::MemoryBlock& chunk)
    {
        const auto state = LoadSave::parseStateChunk(chunk.getData(), chunk.getSize());
        return state != nullptr && state->getNumChildElements() == 1 + PluginModel::numberOfPages;
    };
    EXPECT_GE(saveWhileTheUserEdits(processor, wholeState, edit), 20);

    // At rest, the host's thread stores the edits as the message thread does.
    const auto onMessageThread = savedState(processor);
    EXPECT_EQ(savedOnAHostThread(processor), onMessageThread);
}

TEST(HostStateThreadsPageEngine, AHostReadsTheRestoredChangeNumberAtOnceAndHearsNothingOfItsRestore)
{
    constexpr int restoredNumber = 412;
    expectTheRestoredChangeNumberReadAtOnce(editedPageEngineState(restoredNumber), restoredNumber,
                                            [](PluginModel& model) { model.getPage(5)->setSwing(0.61); });
}
