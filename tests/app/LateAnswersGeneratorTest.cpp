// The menus and choosers of the generator's window that answer later: each answer acts on what it
// was opened for (the progression shown, its suggested scales, the chord at the click), or not at
// all once the window closed, the instance went or a host restore replaced the state in between.

#include "generator/GeneratorModel.h"
#include "host/PentaroAudioProcessor.h"
#include "ui/ChordProgressionChooseComponent.h"
#include "ui/ChordProgressionEditComponent.h"
#include "ui/PentaroAudioProcessorEditor.h"

#include "support/ChordProgressionSetup.h"
#include "support/FakeFileDialogs.h"
#include "support/FakeFirstStartDialog.h"
#include "support/FakePopupMenus.h"
#include "support/FakeUserDialogs.h"
#include "support/FindComponents.h"
#include "support/HostStateThreads.h"
#include "support/MessagePump.h"
#include "support/MouseEvents.h"
#include "support/WrittenMidiFile.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

using testing_support::componentIn;
using testing_support::FakeFileDialogs;
using testing_support::FakeFirstStartDialog;
using testing_support::FakePopupMenus;
using testing_support::FakeUserDialogs;
using testing_support::generatorOf;
using testing_support::mouseEventAt;
using testing_support::onHostThreadWhileMessageThreadWaits;
using testing_support::pumpMessagesUntil;
using testing_support::pumpPendingMessages;
using testing_support::savedState;
using testing_support::threeChordsText;
using testing_support::twoChordsText;
using testing_support::writeMidiFile;

namespace
{
    /** The generator's review screen with `chords` loaded, not accepted. */
    juce::MemoryBlock reviewing(const char* chords)
    {
        // Uses a throwaway processor, so the fixture's own instance is untouched; pumping after
        // the page switch lets pending work settle before the state is saved.
        PentaroAudioProcessor source;
        auto& generator = generatorOf(source);
        generator.loadChordProgressionFromDataString(chords, false);
        // The switch to the review page happens asynchronously, so messages are pumped until it
        // has arrived.
        EXPECT_TRUE(pumpMessagesUntil([&] { return generator.currentPageIndex == GeneratorModel::pageReview; }));
        pumpPendingMessages();
        return savedState(source);
    }

    struct GeneratorLateAnswers : ::testing::Test
    {
        FakeUserDialogs dialogs;
        FakeFirstStartDialog firstStart;
        FakePopupMenus menus;
        FakeFileDialogs files;
        std::unique_ptr<PentaroAudioProcessor> processor;
        std::unique_ptr<PentaroAudioProcessorEditor> editor;
        /** What every row begins with, and what the host restores: another progression in review. */
        juce::MemoryBlock stateAtStart, restoredState;
        /** The suggested scale the row chooses. */
        juce::String scaleToChoose;

        void SetUp() override
        {
            // Guarded so that one fixture object builds these two states only once.
            if (stateAtStart.isEmpty())
            {
                stateAtStart = reviewing(twoChordsText);
                restoredState = reviewing(threeChordsText);
            }
        }

        /** Begins a row on the instance and window of the row before, where they are still there,
            with the state every row begins with restored. */
        void beginRow()
        {
            // Reuses the instance and window that the previous row left behind; rows whose change
            // destroyed them get new ones here.
            if (processor == nullptr)
                processor = std::make_unique<PentaroAudioProcessor>();
            if (editor == nullptr)
                openTheWindow();
            // Every row starts from reviewing the two-chord progression, whatever the previous
            // row's answer wrote.
            restore(stateAtStart);
            // A fatal failure here returns only from this helper, which is why the test checks
            // `HasFatalFailure` afterwards.
            ASSERT_EQ(generator().currentPageIndex, GeneratorModel::pageReview);
        }

        void TearDown() override
        {
            // The editor is destroyed before the processor it was built on. Pumping afterwards
            // lets queued callbacks run, and find nothing, while the fake dialogs and menus still
            // exist.
            editor.reset();
            processor.reset();
            pumpPendingMessages();
        }

        GeneratorModel& generator() { return generatorOf(*processor); }

        void openTheWindow()
        {
            editor = std::make_unique<PentaroAudioProcessorEditor>(*processor);
            editor->setSize(900, 600);
            pumpPendingMessages();
        }

        void restore(const juce::MemoryBlock& state)
        {
            processor->setStateInformation(state.getData(), (int) state.getSize());
            pumpPendingMessages();
        }

        void restoreOnAHostThread(const juce::MemoryBlock& state)
        {
            // The host thread hands over the state while the message thread waits. The state stays
            // pending until the message thread takes it, so messages are pumped until nothing is
            // pending.
            onHostThreadWhileMessageThreadWaits(
                [this, &state] { processor->setStateInformation(state.getData(), (int) state.getSize()); });
            ASSERT_TRUE(pumpMessagesUntil([this] { return !processor->pluginModel.hasPendingHostState(); }));
            pumpPendingMessages();
        }

        template <typename View> View& viewOf()
        {
            auto* view = componentIn<View>(*editor);
            EXPECT_NE(view, nullptr);
            return *view;
        }

        /** What the flows write: the generator's scale and its progression. */
        juce::String effect()
        {
            // Combines the scale and the progression, so a write by any of the four flows changes
            // this text.
            return "scale: " + generator().scaleModel.getScaleNameIncludingRoot() +
                   ", chords: " + generator().chordProgressionModel.getChordProgressionDataString();
        }
    };

    struct Flow
    {
        const char* name;
        std::function<bool(GeneratorLateAnswers&)> open;
        std::function<bool(GeneratorLateAnswers&)> answer;
    };

    /** Opens the suggested scales and picks one other than the generator's scale to choose. */
    bool openSuggestedScales(GeneratorLateAnswers& f)
    {
        f.viewOf<ChordProgressionEditComponent>().suggestedScalesButton.onClick();
        f.scaleToChoose.clear();
        // Keeps the last menu item that is neither a separator nor the current scale, so choosing
        // it must change the scale.
        for (const auto& item : f.menus.itemsOf())
            if (!item.contains("---") && item != f.generator().scaleModel.getScaleNameIncludingRoot())
                f.scaleToChoose = item;
        return f.menus.isOpen() && f.scaleToChoose.isNotEmpty();
    }

    bool rightClickTheFirstChord(GeneratorLateAnswers& f)
    {
        auto& display = f.viewOf<ChordProgressionEditComponent>().chordProgressionDisplay;
        // The press is fed straight to `mouseDown`; the row counts as opened once the fake menus
        // report a menu open.
        display.mouseDown(mouseEventAt(display, 4, display.getHeight() / 2, 1, true));
        return f.menus.isOpen();
    }

    /** Clicks a button of the chooser screen, which the generator shows first. */
    bool clickOnTheChooseScreen(GeneratorLateAnswers& f, juce::TextButton ChordProgressionChooseComponent::*button)
    {
        // The choose screen must be showing for its view to exist in the editor, and pumping lets
        // that page switch take effect.
        f.generator().setCurrentPageIndex(GeneratorModel::pageChoose);
        pumpPendingMessages();
        (f.viewOf<ChordProgressionChooseComponent>().*button).onClick();
        return f.files.isOpen();
    }

    juce::File progressionFile()
    {
        // The file is rewritten on every answer, so every row reads the same text.
        auto file = juce::File::getSpecialLocation(juce::File::tempDirectory).getChildFile("other.cps");
        // Chords of their own: neither those every row begins with nor the restored ones.
        EXPECT_TRUE(file.replaceWithText(juce::String(threeChordsText).replace("50", "51")));
        return file;
    }

    const std::vector<Flow>& flows()
    {
        static const std::vector<Flow> all{
            {"\"Suggested scales...\"", openSuggestedScales,
             [](GeneratorLateAnswers& f) { return f.menus.choose(f.scaleToChoose); }},
            {"the chord display's menu", rightClickTheFirstChord,
             [](GeneratorLateAnswers& f) { return f.menus.choose("Bass note one octave up"); }},
            {"the factory progressions' chooser",
             [](GeneratorLateAnswers& f)
             { return clickOnTheChooseScreen(f, &ChordProgressionChooseComponent::loadFactoryChordProgressionButton); },
             [](GeneratorLateAnswers& f) { return f.files.chooseFile(progressionFile()); }},
            {"the MIDI chords' chooser",
             [](GeneratorLateAnswers& f)
             { return clickOnTheChooseScreen(f, &ChordProgressionChooseComponent::loadMidiFileButton); },
             [](GeneratorLateAnswers& f) {
                 return f.files.chooseFile(writeMidiFile("chords.mid", {{41, 100, 0, 384}, {45, 100, 0, 384}}));
             }},
        };
        return all;
    }

    // `acts`: the answer must change the effect. `nothing`: the effect must stay.
    // `nothingAndTheRestoredStateStays`: the effect must stay and a save must equal the restored
    // state. `instanceGone`: it is enough that nothing crashes.
    enum class Expect
    {
        acts,
        nothing,
        nothingAndTheRestoredStateStays,
        instanceGone
    };

    struct Change
    {
        const char* name;
        std::function<void(GeneratorLateAnswers&, const Flow&)> apply;
        Expect expect;
    };

    const std::vector<Change>& changes()
    {
        // Each change runs between opening a flow and answering it. "The flow opened twice" must
        // still act, since only the latest opening is answered.
        static const std::vector<Change> all{
            {"nothing in between", [](GeneratorLateAnswers&, const Flow&) {}, Expect::acts},
            {"the window closed", [](GeneratorLateAnswers& f, const Flow&) { f.editor.reset(); }, Expect::nothing},
            {"the window closed and opened again",
             [](GeneratorLateAnswers& f, const Flow&)
             {
                 f.editor.reset();
                 f.openTheWindow();
             },
             Expect::nothing},
            {"the instance destroyed",
             [](GeneratorLateAnswers& f, const Flow&)
             {
                 f.editor.reset();
                 f.processor.reset();
             },
             Expect::instanceGone},
            {"a host restore on the message thread",
             [](GeneratorLateAnswers& f, const Flow&) { f.restore(f.restoredState); },
             Expect::nothingAndTheRestoredStateStays},
            {"a host restore on a host's thread",
             [](GeneratorLateAnswers& f, const Flow&) { f.restoreOnAHostThread(f.restoredState); },
             Expect::nothingAndTheRestoredStateStays},
            {"the flow opened twice", [](GeneratorLateAnswers& f, const Flow& flow) { ASSERT_TRUE(flow.open(f)); },
             Expect::acts},
        };
        return all;
    }
}

TEST_F(GeneratorLateAnswers, eachAnswerActsOnWhatItWasOpenedForOrNotAtAll)
{
    // Every change is crossed with every flow: 7 × 4 = 28 rows in one test, sharing the instance
    // and window wherever a row leaves them alive.
    for (const auto& change : changes())
        for (const auto& flow : flows())
        {
            SCOPED_TRACE(std::string(flow.name) + ", " + change.name);
            beginRow();
            // A fatal failure inside a helper only ends that helper, so the test ends here
            // instead.
            if (HasFatalFailure())
                return;
            ASSERT_TRUE(flow.open(*this));
            change.apply(*this, flow);
            if (HasFatalFailure())
                return;
            // After "the instance destroyed" there is no processor, and the empty text is never
            // compared.
            const auto beforeAnswer = processor != nullptr ? effect() : juce::String();
            // `answered` is false when the menu or chooser had already closed, so no answer could
            // be given.
            const bool answered = flow.answer(*this);
            pumpPendingMessages();
            if (change.expect == Expect::instanceGone)
                continue; // what the answer would meet is gone: nothing may crash

            if (change.expect == Expect::acts)
            {
                EXPECT_TRUE(answered);
                EXPECT_NE(effect(), beforeAnswer);
            }
            else
            {
                // The message tells whether the answer was delivered and ignored, or never reached
                // an open menu or chooser.
                EXPECT_EQ(effect(), beforeAnswer) << (answered ? "answered" : "closed before the answer");
            }
            if (change.expect == Expect::nothingAndTheRestoredStateStays)
            {
                // The saved state must equal the restored one, so a late answer wrote nothing into
                // it.
                EXPECT_EQ(savedState(*processor), restoredState) << "a save after the answer stores the restore";
            }
        }
}
