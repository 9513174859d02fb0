// The generator's state saved and restored on a host's thread: never waits for the message
// thread, stores what the message thread stores, and hands a restore over whole while the user
// changes the generator's settings on the message thread.

#include "generator/GeneratorModel.h"
#include "persistence/LoadSave.h"
#include "ui/PentaroAudioProcessorEditor.h"

#include "support/FakeFirstStartDialog.h"
#include "support/FakeUserDialogs.h"
#include "support/HostStateThreads.h"

using namespace testing_support;

namespace
{
    /** What a user does on the generator's screens. */
    void editSettings(GeneratorModel& generator, int edit)
    {
        // Swing steps through 0.5 to 0.68 in steps of 0.02, so edit 5 sets 0.6; the octave shift
        // cycles through -1, 0 and 1, and the search string alternates between "arp" and empty.
        generator.setSwing(0.5 + (edit % 10) * 0.02);
        generator.setOctaveShift(edit % 3 - 1);
        generator.setSearchString(edit % 2 == 0 ? "arp" : "");
    }

    // Builds the chunk to restore in a separate processor: edit 3 gives octave shift -1 and an
    // empty search, and the swing is then set to 0.62, a value the tests check for after a
    // restore.
    juce::MemoryBlock editedState()
    {
        PentaroAudioProcessor source;
        editSettings(generatorOf(source), 3);
        generatorOf(source).setSwing(0.62);
        return savedState(source);
    }
}

TEST(HostStateThreadsGenerator, SaveOnAHostThreadStoresWhatTheMessageThreadStoresWithoutWaitingForIt)
{
    PentaroAudioProcessor processor;
    editSettings(generatorOf(processor), 5);
    // Lets the queued messages run before the two saves are compared.
    pumpPendingMessages(150);

    const auto onMessageThread = savedState(processor);
    EXPECT_GT(onMessageThread.getSize(), 100u);
    // The save on a host thread must match the message thread's save byte for byte.
    EXPECT_EQ(savedOnAHostThread(processor), onMessageThread);
}

TEST(HostStateThreadsGenerator, RestoreOnAHostThreadIsSavedAtOnceAndTakenWholeOnTheMessageThread)
{
    const auto restored = editedState();
    PentaroAudioProcessor processor;
    auto& generator = generatorOf(processor);
    pumpPendingMessages();
    // Kept to show that the restore on the host's thread does not change the generator itself.
    const auto swingBefore = generator.swing;

    juce::MemoryBlock savedRightAfter;
    // The message thread is held while the restore and the save run, so the restored state can
    // only reach the generator later; the save must still return the restored chunk.
    onHostThreadWhileMessageThreadWaits(
        [&]
        {
            processor.setStateInformation(restored.getData(), (int) restored.getSize());
            savedRightAfter = savedState(processor);
        });
    EXPECT_EQ(savedRightAfter, restored) << "a save right after the restore stores the restored state";
    EXPECT_EQ(generator.swing, swingBefore) << "the host's thread left the generator alone";

    // Once messages run, the pending host state is taken over whole, and swing and a fresh save
    // show the restored state.
    EXPECT_TRUE(pumpMessagesUntil([&] { return !processor.pluginModel.hasPendingHostState(); }));
    EXPECT_DOUBLE_EQ(generator.swing, 0.62);
    EXPECT_EQ(savedState(processor), restored);
}

TEST(HostStateThreadsGenerator, SavesAndRestoresOnAHostThreadWhileTheWindowIsOpenAndTheUserEditsTheSettings)
{
    FakeUserDialogs dialogs;
    FakeFirstStartDialog firstStart;
    PentaroAudioProcessor processor;
    // The window shows the settings that the restores replace.
    PentaroAudioProcessorEditor window(processor);
    pumpPendingMessages();
    // Two different chunks for the host thread to restore in turn.
    const std::vector<juce::MemoryBlock> chunks{editedState(), savedState(processor)};
    const int rounds = saveAndRestoreWhileTheUserEdits(processor, chunks,
                                                       [&](int edit) { editSettings(generatorOf(processor), edit); });
    EXPECT_GE(rounds, 20);

    const auto onMessageThread = savedState(processor);
    EXPECT_EQ(savedOnAHostThread(processor), onMessageThread);
}

TEST(HostStateThreadsGenerator, SavesOnAHostThreadWhileTheUserEditsAndTheTimerPublishesAreWholeStates)
{
    PentaroAudioProcessor processor;
    auto& generator = generatorOf(processor);
    const auto edit = [&](int n)
    {
        editSettings(generator, n);
        generator.scaleModel.setRootNote(n % 12);
        generator.setOutputGainValue((float) (n % 10) / 10.0f);
    };
    // A chunk counts as whole when it parses within the size limit and holds both the general and
    // the chord progression elements.
    const auto wholeState = [](const juce::MemoryBlock& chunk)
    {
        const auto state =
            LoadSave::parseStateChunk(chunk.getData(), chunk.getSize(), GeneratorModel::maxStateBytes, {});
        return state != nullptr && state->getChildByName(GeneratorModel::xmlGeneralTag) != nullptr &&
               state->getChildByName(ChordProgressionModel::xmlTag) != nullptr;
    };
    // At least 20 saves must have happened during the edits.
    EXPECT_GE(saveWhileTheUserEdits(processor, wholeState, edit), 20);

    const auto onMessageThread = savedState(processor);
    EXPECT_EQ(savedOnAHostThread(processor), onMessageThread);
}
