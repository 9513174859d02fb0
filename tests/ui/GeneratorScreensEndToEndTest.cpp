// The generator screens on a real plug-in instance of the generator flavour, without a display: a
// MIDI file dropped on the chooser is reviewed, accepted, and the patch list page gets the shipped
// library's patches rendered and the first of them playing.

#include "generator/GeneratorModel.h"
#include "host/PentaroAudioProcessor.h"
#include "persistence/LoadSave.h"
#include "support/FakeUserDialogs.h"
#include "support/MessagePump.h"
#include "ui/GeneratorViewWrapperComponent.h"

#include <gtest/gtest.h>

using namespace testing_support;

TEST(GeneratorScreensEndToEnd, aDroppedMidiFileIsReviewedAcceptedAndRendered)
{
    // Notices the code would show the user are collected here, so a failed MIDI import can be
    // reported with its message right after the drop.
    FakeUserDialogs dialogs;
    PentaroAudioProcessor processor;
    auto& model = processor.pluginModel;
    auto* generator = GeneratorModel::of(model);
    ASSERT_NE(generator, nullptr);
    ASSERT_GT(generator->patchModels.size(), 0) << "the shipped library";

    GeneratorViewWrapperComponent view(model);
    view.setSize(900, 510);
    // Delivers what constructing and sizing the view posted, so the chooser page is the one on
    // show before anything is dropped.
    pumpPendingMessages();
    ASSERT_EQ(view.getViewedComponent(), &view.chooserPage);

    // Four chords of D minor as a MIDI file.
    const auto midi = juce::File::getSpecialLocation(juce::File::tempDirectory).getChildFile("Progression.MID");
    {
        juce::MidiMessageSequence track;
        // Each chord starts at i × 384 ticks and ends 384 ticks later; at 96 ticks per quarter
        // note that is four quarters, one 4/4 bar per chord, which is why the review expects four
        // bars.
        const int chords[4][3] = {{50, 53, 57}, {46, 50, 53}, {48, 52, 55}, {45, 49, 52}};
        for (int i = 0; i < 4; ++i)
            for (int note : chords[i])
            {
                track.addEvent(juce::MidiMessage::noteOn(1, note, (juce::uint8) 100).withTimeStamp(i * 384.0));
                track.addEvent(juce::MidiMessage::noteOff(1, note).withTimeStamp(i * 384.0 + 384.0));
            }
        // Pairs each note-on with its note-off in the sequence before it is written.
        track.updateMatchedPairs();
        juce::MidiFile file;
        file.setTicksPerQuarterNote(96);
        file.addTrack(track);
        juce::FileOutputStream out(midi);
        // Writes a type 1 MIDI file; the stream closes at the end of this block, before the file
        // is dropped and read.
        ASSERT_TRUE(out.openedOk() && file.writeTo(out, 1));
    }

    auto& zone = view.chooserPage.midiDragTarget;
    ASSERT_TRUE(zone.isInterestedInFileDrag({midi.getFullPathName()}));
    // The drop is called directly on the zone, the way a drag would end, once the zone has
    // accepted the path.
    zone.filesDropped({midi.getFullPathName()}, 100, 60);
    // The page changes through posted messages, so the model is waited for first, then the view is
    // given its turn to follow.
    ASSERT_TRUE(pumpMessagesUntil([&] { return generator->currentPageIndex == GeneratorModel::pageReview; }));
    pumpPendingMessages();
    EXPECT_EQ(view.getViewedComponent(), &view.reviewPage);
    EXPECT_TRUE(dialogs.notices.empty()) << (dialogs.notices.empty() ? "" : dialogs.notices[0].message);
    EXPECT_EQ(view.reviewPage.chordProgressionDisplay.numberOfBars, 4);

    view.reviewPage.okButton.triggerClick();
    ASSERT_TRUE(pumpMessagesUntil([&] { return generator->currentPageIndex == GeneratorModel::pagePatches; }));
    pumpPendingMessages();
    EXPECT_EQ(view.getViewedComponent(), view.patchListPage.get());
    // A nonzero hash shows the accepted chords and scale reached the generator.
    EXPECT_NE(generator->hashCodeForChordsAndScale.load(), 0);
    EXPECT_EQ(ChordProgressionModel::getListOfLastChordProgressions().size(), 1) << "filed once";

    // The patches in the list's window render in the background; the first becomes active.
    ASSERT_TRUE(pumpMessagesUntil([&] { return generator->activePatchModel.load() != nullptr; }, 60000));
    auto* active = generator->activePatchModel.load();
    EXPECT_TRUE(active->isDataGenerated.load());
    EXPECT_TRUE(active->isShowing.load());
    const auto rendered = active->getMidiFile();
    ASSERT_GT(rendered.getNumTracks(), 0);
    EXPECT_GT(rendered.getTrack(0)->getNumEvents(), 0) << "the active patch has notes over the chords";
    // Counts patches that are both rendered and showing; more than one means rendering went past
    // the active patch.
    int generated = 0;
    for (auto* patch : generator->patchModels)
        generated += patch->isDataGenerated.load() && patch->isShowing.load() ? 1 : 0;
    EXPECT_GT(generated, 1) << "every patch of the visible window, not only the first";
    // Stops background rendering before the processor, view and dialogs are destroyed at the end
    // of the test.
    generator->stopRendering();
}
