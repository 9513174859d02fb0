// A host that restores the generator's state saved on the patch list and saves again before the
// message loop runs, on the message thread or a thread of its own, stores the state it restored:
// the patch list comes back a message after the restore, and the project must not reopen on the
// choose screen.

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

    /** A state saved on the patch list: a chord progression accepted, a patch chosen. */
    juce::MemoryBlock patchListState()
    {
        PentaroAudioProcessor source;
        auto& generator = generatorOf(source);
        generator.loadChordProgressionFromDataString(twoChordsText, true);
        EXPECT_TRUE(pumpMessagesUntil([&] { return generator.currentPageIndex == GeneratorModel::pagePatches; }));
        generator.setActivePatchModel(generator.patchModels[1]);
        generator.setSwing(0.58);
        return savedState(source);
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
