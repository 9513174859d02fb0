// The MIDI drag handles: what a press writes and where, when a drag starts, what an internal drag
// leaving the window hands over, and what the handles draw.

#include "PatchListFixture.h"
#include "RenderedWidgets.h"
#include "app/MidiDragFile.h"
#include "engine/MidiFileRecorder.h"
#include "ui/MidiDragDropComponent.h"
#include "ui/PatchModelMidiDragDropComponent.h"

#include "support/TestMidi.h"

#include <gtest/gtest.h>

using testing_support::near;
using testing_support::PatchListFixture;
using testing_support::render;
using testing_support::twoNoteMidiFile;

namespace
{
    // Lists note-ons and note-offs as "on60@0", track by track in stored order, with timestamps as
    // read and other events skipped. For example: "on60@0 off60@96 on64@96 off64@192".
    juce::String eventsOf(const juce::MidiFile& file)
    {
        juce::StringArray events;
        for (int t = 0; t < file.getNumTracks(); ++t)
            for (const auto* e : *file.getTrack(t))
                if (e->message.isNoteOnOrOff())
                    events.add(juce::String(e->message.isNoteOn() ? "on" : "off") +
                               juce::String(e->message.getNoteNumber()) + "@" +
                               juce::String(e->message.getTimeStamp()));
        return events.joinIntoString(" ");
    }

    /** Counts the drags instead of starting them (they need a real mouse button held down). */
    template <typename Handle> struct CountingHandle : Handle
    {
        using Handle::Handle;
        void startDrags() override { ++drags; }
        // drags counts the calls that reach startDrags.
        int drags = 0;
    };

    // Accepts "midi-", then 1 to 8 lowercase hex digits with no leading zero, then ".mid". So
    // "midi-1a2b.mid" and "midi-0.mid" pass, while "midi-01.mid", "midi-.mid" and "midi-1A.mid"
    // fail.
    bool isDragFileName(const juce::String& name)
    {
        if (!name.startsWith("midi-") || !name.endsWith(".mid"))
            return false;
        const auto digits =
            name.fromFirstOccurrenceOf("midi-", false, false).upToLastOccurrenceOf(".mid", false, false);
        return digits.length() >= 1 && digits.length() <= 8 && digits.containsOnly("0123456789abcdef") &&
               !(digits.length() > 1 && digits.startsWith("0"));
    }
}

// One press must drag once and write a file that exists and is the patch's lastDragFile. The file
// must sit in the private folder, carry a valid drag name, and read back as type 1 with both
// notes.
TEST(PatchDragHandle, aPressWritesThePatchsMidiAsATypeOneFileInThePrivateFolderAndDragsIt)
{
    PatchListFixture f;
    f.addPlainPatches(1);
    f.patch(0)->setMidiFile(twoNoteMidiFile());
    CountingHandle<PatchModelMidiDragDropComponent> handle(f.patch(0));
    handle.mouseDown(testing_support::mouseEventOn(handle));

    EXPECT_EQ(handle.drags, 1);
    const juce::File written(handle.exportedFilePath);
    ASSERT_TRUE(written.existsAsFile());
    EXPECT_EQ(written, f.patch(0)->lastDragFile);
    EXPECT_EQ(written.getParentDirectory(), MidiDragFile::privateFolder());
    EXPECT_TRUE(isDragFileName(written.getFileName())) << written.getFileName();

    juce::FileInputStream in(written);
    juce::MidiFile back;
    int type = -1;
    // readFrom fills its third argument with the file's format type.
    ASSERT_TRUE(back.readFrom(in, true, &type));
    EXPECT_EQ(type, 1);
    EXPECT_EQ(eventsOf(back), "on60@0 off60@96 on64@96 off64@192");
}

// The handle's scope ends before the check, so the files outlive the handle. Only deleting the
// patch must remove both of them.
TEST(PatchDragHandle, everyPressWritesANewFileAndThePatchRemovesThemAll)
{
    PatchListFixture f;
    auto patch = std::make_unique<PatchModel>(&f.pluginModel, f.generator);
    patch->setMidiFile(twoNoteMidiFile());
    juce::Array<juce::File> files;
    {
        CountingHandle<PatchModelMidiDragDropComponent> handle(patch.get());
        for (int press = 0; press < 2; ++press)
        {
            handle.mouseDown(testing_support::mouseEventOn(handle));
            files.add(juce::File(handle.exportedFilePath));
        }
        EXPECT_EQ(handle.drags, 2);
    }
    ASSERT_EQ(files.size(), 2);
    EXPECT_NE(files[0], files[1]);
    EXPECT_TRUE(files[0].existsAsFile());
    EXPECT_TRUE(files[1].existsAsFile());
    patch.reset();
    EXPECT_FALSE(files[0].existsAsFile());
    EXPECT_FALSE(files[1].existsAsFile());
}

// Disabling either the handle itself or its parent tile must suppress the drag.
TEST(PatchDragHandle, aDisabledHandleOrParentStartsNoDrag)
{
    for (const bool disableParent : {false, true})
    {
        SCOPED_TRACE(disableParent ? "parent disabled" : "handle disabled");
        PatchListFixture f;
        f.addPlainPatches(1);
        f.patch(0)->setMidiFile(twoNoteMidiFile());
        juce::Component tile;
        CountingHandle<PatchModelMidiDragDropComponent> handle(f.patch(0));
        tile.addAndMakeVisible(handle);
        (disableParent ? static_cast<juce::Component&>(tile) : handle).setEnabled(false);
        handle.mouseDown(testing_support::mouseEventOn(handle));
        EXPECT_EQ(handle.drags, 0);
    }
}

// Before any press, no file exists, so the call returns false and leaves the list as it was. After
// a press it returns true, replaces the list with the exported path, and leaves canMove false.
TEST(PatchDragHandle, anInternalDragLeavingTheWindowHandsOverTheLastFile)
{
    PatchListFixture f;
    f.addPlainPatches(1);
    f.patch(0)->setMidiFile(twoNoteMidiFile());
    CountingHandle<PatchModelMidiDragDropComponent> handle(f.patch(0));
    // The handle is the source component, with an empty description and position.
    juce::DragAndDropTarget::SourceDetails details({}, &handle, {});
    juce::StringArray files{"already there"};
    bool canMove = false;
    EXPECT_FALSE(handle.shouldDropFilesWhenDraggedExternally(details, files, canMove));
    EXPECT_EQ(files, juce::StringArray({"already there"}));

    handle.mouseDown(testing_support::mouseEventOn(handle));
    files.clear();
    EXPECT_TRUE(handle.shouldDropFilesWhenDraggedExternally(details, files, canMove));
    EXPECT_EQ(files, juce::StringArray({handle.exportedFilePath}));
    EXPECT_FALSE(canMove);
}

TEST(PatchDragHandle, notePreviewBarsFollowTheNotesPitchAndTime)
{
    // Two notes over 192 ticks in a 120 x 28 preview: rows of 28 / 5 pixels, bars 4 high.
    const auto image = PatchModelMidiDragDropComponent::paintNotePreview(twoNoteMidiFile(), 120, 28);
    const auto isNote = [](juce::Colour c) { return c.getAlpha() > 0x80; };
    // Note 60 fills rows 22..25 and note 64 fills rows 0..3, each across 59 columns. The
    // whole-image count proves no other pixel passes the alpha test.
    EXPECT_EQ(testing_support::countPixels(image, {0, 22, 59, 4}, isNote), 59 * 4); // 60 at the bottom
    EXPECT_EQ(testing_support::countPixels(image, {60, 0, 59, 4}, isNote), 59 * 4); // 64 at the top
    EXPECT_EQ(testing_support::countPixels(image, image.getBounds(), isNote), 2 * 59 * 4);
    // An empty MIDI file draws no note pixels.
    EXPECT_EQ(testing_support::countPixels(PatchModelMidiDragDropComponent::paintNotePreview({}, 120, 28),
                                           {0, 0, 120, 28}, isNote),
              0);
}

TEST(PatchDragHandle, drawsCalculatingWhileDisabledAndTheNotesWhenEnabled)
{
    PatchListFixture f;
    f.addPlainPatches(1);
    f.patch(0)->setMidiFile(twoNoteMidiFile());
    PatchModelMidiDragDropComponent handle(f.patch(0));
    handle.setSize(130, 58);
    handle.setEnabled(false);
    const auto disabled = render(handle);
    // Disabled, the pixel at (10, 50) shows the given background colour. Enabled, it must differ
    // from it by more than 10.
    EXPECT_TRUE(near(disabled.getPixelAt(10, 50), juce::Colour(0xff313131)));
    handle.setEnabled(true);
    const auto enabled = render(handle);
    EXPECT_FALSE(near(enabled.getPixelAt(10, 50), juce::Colour(0xff313131), 10));
    // The low note's bar starts at the preview's left edge (5, 25) and lies in its bottom rows.
    const auto whiteish = [](juce::Colour c) { return c.getBrightness() > 0.85f && c.getSaturation() < 0.2f; };
    EXPECT_GT(testing_support::countPixels(enabled, {5, 45, 50, 8}, whiteish), 50);
}

// With nothing recorded, a press neither drags nor sets a path. Once finalized, two presses drag
// twice but write only one temporary file and set exported. After a reset and the
// "midiFileRecorderReset" action, the path is cleared and a press adds no drag.
TEST(RecorderDragHandle, writesAFinishedRecordingOnceAndOffersNothingAfterAReset)
{
    PatchListFixture f;
    MidiFileRecorder recorder;
    CountingHandle<MidiDragDropComponent> handle(&recorder);
    handle.mouseDown(testing_support::mouseEventOn(handle));
    EXPECT_EQ(handle.drags, 0);
    EXPECT_TRUE(handle.exportedFilePath.isEmpty());

    recorder.midiFile = twoNoteMidiFile();
    recorder.finalized = true;
    handle.mouseDown(testing_support::mouseEventOn(handle));
    handle.mouseDown(testing_support::mouseEventOn(handle));
    EXPECT_EQ(handle.drags, 2);
    EXPECT_EQ(recorder.temporaryFiles.size(), 1);
    EXPECT_TRUE(recorder.exported.load());
    const juce::File written(handle.exportedFilePath);
    EXPECT_EQ(written.getFullPathName(), recorder.temporaryFiles[0]);
    EXPECT_EQ(written.getParentDirectory(), MidiDragFile::privateFolder());
    juce::FileInputStream in(written);
    juce::MidiFile back;
    ASSERT_TRUE(back.readFrom(in));
    EXPECT_EQ(eventsOf(back), "on60@0 off60@96 on64@96 off64@192");

    recorder.reset();
    handle.actionListenerCallback("midiFileRecorderReset");
    EXPECT_TRUE(handle.exportedFilePath.isEmpty());
    handle.mouseDown(testing_support::mouseEventOn(handle));
    EXPECT_EQ(handle.drags, 2);
}

// The handle is destroyed first and the file survives it; only destroying the recorder removes the
// file.
TEST(RecorderDragHandle, theRecorderRemovesItsFileFromThePrivateFolderWhenItGoes)
{
    auto recorder = std::make_unique<MidiFileRecorder>();
    juce::File written;
    {
        CountingHandle<MidiDragDropComponent> handle(recorder.get());
        recorder->midiFile = twoNoteMidiFile();
        recorder->finalized = true;
        written = juce::File(handle.exportMidiFile());
    }
    ASSERT_TRUE(written.existsAsFile());
    recorder.reset();
    EXPECT_FALSE(written.existsAsFile());
}

TEST(RecorderDragHandle, drawsNothingWhenIdleGreyWhileRecordingAndRedWhenFinished)
{
    MidiFileRecorder recorder;
    MidiDragDropComponent handle(&recorder);
    handle.setSize(200, 24);
    const auto anything = [](juce::Colour c) { return c.getAlpha() > 0; };
    // While idle, the handle paints no pixel with any alpha.
    EXPECT_EQ(testing_support::countPixels(render(handle), {0, 0, 200, 24}, anything), 0);

    recorder.recording = true;
    EXPECT_TRUE(near(render(handle).getPixelAt(3, 3), juce::Colour(0xff313131)));
    recorder.noteCounts[10] = 1;
    // Note 10 of 128 across 200 px maps to 2000 / 128 = 15.625, truncated to column 15.
    const int x = 10 * 200 / 128;
    EXPECT_TRUE(near(render(handle).getPixelAt(x, 3), juce::Colour(0xffb44567)));

    recorder.recording = false;
    recorder.finalized = true;
    // Once finalized, the whole strip takes the finished colour, seen here at (3, 3).
    EXPECT_TRUE(near(render(handle).getPixelAt(3, 3), juce::Colour(0xffb44567)));
}
