#pragma once

#include "generator/GeneratorModel.h"
#include "host/PentaroAudioProcessor.h"
#include "support/HostStateThreads.h"
#include "support/ManualClock.h"
#include "support/MessagePump.h"
#include "ui/GeneratorViewWrapperComponent.h"
#include "ui/PatchComponent.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <mutex>
#include <vector>

// A plug-in instance of the generator flavour as a host and a user meet it together, and the
// checks of what its screen and its host-synced player hold.

namespace testing_support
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

    inline juce::MemoryBlock bytesOf(const juce::MidiFile& file)
    {
        juce::MemoryOutputStream out;
        if (file.getNumTracks() > 0)
            file.writeTo(out, 1);
        return out.getMemoryBlock();
    }

    inline void collectTiles(juce::Component& component, std::vector<PatchComponent*>& tiles)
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
    inline std::vector<PatchComponent*> tilesOnScreen(GeneratorViewWrapperComponent& view)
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

    /** The first few of `names` and how many there are, for a failure's message. */
    inline juce::String someOf(const juce::StringArray& names)
    {
        constexpr int shown = 5;
        juce::StringArray first(names);
        first.removeRange(shown, first.size());
        return juce::String(names.size()) + ": " + first.joinIntoString(", ") + (names.size() > shown ? ", ..." : "");
    }

    /** Checks that `instance` agrees with one state, the one it saves now: its screen page, its
        active patch, what its host-synced player holds and the renders of the tiles on its screen
        are what `reopened` (another instance, as the host opens the saved project) has and
        renders for it. */
    inline void expectOneState(GeneratorInstance& instance, PentaroAudioProcessor& reopened)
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
