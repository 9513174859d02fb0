// Renders while the message thread changes settings, imports chords, renders itself and tears
// the generator down, and two plug-in instances rendering at once. Run under ThreadSanitizer too.

#include "generator/ChordProgressionEdits.h"
#include "generator/RenderFixture.h"
#include "support/FakeUserDialogs.h"
#include "support/ManualClock.h"
#include "support/MessagePump.h"
#include "ui/ChordProgressionDisplayComponent.h"

#include <gtest/gtest.h>

#include <iostream>
#include <thread>

using namespace testing_support;

TEST(RenderConcurrencyTest, changesImportsAndTeardownDuringAPass)
{
    // Repeated, so that the worker is caught at many different points of its pass.
    for (int round = 0; round < 12; ++round)
    {
        SCOPED_TRACE(round);
        ManualClock clock;
        FakeUserDialogs dialogs;
        auto fixture = std::make_unique<RenderFixture>();
        auto& generator = *fixture->generator;
        for (int i = 0; i < 6; ++i)
            fixture->addLibrary();

        generator.generatePatchesOutput(true, true, false, {});
        clock.advance(300.0);
        generator.serviceBackgroundRendering();

        // A render setting changes mid-pass: nothing rendered with the old swing may count as
        // rendered once the worker has stopped.
        generator.setSwing(0.55 + round * 0.01);
        for (auto* patch : generator.patchModels)
            patch->setIsShowing(true);
        generator.stopRendering();
        EXPECT_EQ(generatedCount(generator), 0);

        // Requests keep coming; a synchronous render (as a restored state does) takes the engine.
        generator.generatePatchesOutput(true, true, false, {});
        clock.advance(300.0);
        generator.serviceBackgroundRendering();
        generator.chordProgressionModel.transformOriginalWithPotentialMovements();
        generator.generatePatchesOutput(true, true, false, {});
        clock.advance(300.0);
        generator.serviceBackgroundRendering();
        if (round % 3 == 0)
            pumpPendingMessages(round);

        // Torn down while the worker may still render.
        fixture.reset();
    }
}

TEST(RenderConcurrencyTest, chordEditsDuringAPassLeaveThePassItsOwnProgression)
{
    ManualClock clock;
    FakeUserDialogs dialogs;
    RenderFixture fixture;
    auto& generator = *fixture.generator;
    for (int i = 0; i < 4; ++i)
        fixture.addLibrary();
    ChordProgressionDisplayComponent display(fixture.pluginModel);
    display.setSize(800, 422);

    for (int round = 0; round < 8; ++round)
    {
        SCOPED_TRACE(round);
        for (auto* patch : generator.patchModels)
            patch->setIsShowing(true);
        generator.generatePatchesOutput(true, true, false, {});
        clock.advance(300.0);
        generator.serviceBackgroundRendering();

        // The menu's edits while the worker renders: the model's progression changes here only.
        display.cursorPosition = 0.1 + 0.25 * (round % 4);
        display.applyEditMenuItem(ChordProgressionEdits::invertUp + round % 4, display.cursorPosition);
        EXPECT_GT(generator.chordProgressionModel.midiFileSequence.getNumEvents(), 0);
        EXPECT_EQ(generator.chordProgressionModel.midiFile.getNumTracks(), 1);
    }
    generator.stopRendering();
}

TEST(RenderConcurrencyTest, twoInstancesRenderAtOnceAsEachDoesAlone)
{
    // The engine's process-wide caches are shared by every instance's worker.
    auto renderAlone = []
    {
        RenderFixture fixture;
        fixture.addLibrary();
        fixture.generator->generatePatchesOutput(false, true, true, {});
        std::vector<juce::MemoryBlock> files;
        for (auto* patch : fixture.generator->patchModels)
            files.push_back(RenderFixture::bytesOf(patch->getMidiFile()));
        return files;
    };
    const auto expected = renderAlone();

    ManualClock clock;
    RenderFixture first;
    RenderFixture second;
    for (auto* fixture : {&first, &second})
    {
        for (int i = 0; i < 4; ++i)
            fixture->addLibrary();
        fixture->generator->generatePatchesOutput(true, true, false, {});
    }
    clock.advance(300.0);
    // Renders that never end: both take under half a second on two busy cores in the sanitizer
    // builds (three and a half beside 30 busy processes).
    constexpr int longestRenderMs = 20000;
    const auto start = juce::Time::getMillisecondCounterHiRes();
    first.generator->serviceBackgroundRendering();
    second.generator->serviceBackgroundRendering();
    const bool rendered = pumpMessagesUntil(
        [&]
        {
            return generatedCount(*first.generator) == first.generator->patchModels.size() &&
                   generatedCount(*second.generator) == second.generator->patchModels.size() &&
                   !first.generator->isGenerating.load() && !second.generator->isGenerating.load();
        },
        longestRenderMs);
    std::cout << "both instances rendered in " << juce::String(juce::Time::getMillisecondCounterHiRes() - start, 0)
              << " ms" << std::endl;
    ASSERT_TRUE(rendered);
    for (auto* fixture : {&first, &second})
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(RenderFixture::bytesOf(fixture->generator->patchModels[i]->getMidiFile()), expected[(size_t) i]);
}
