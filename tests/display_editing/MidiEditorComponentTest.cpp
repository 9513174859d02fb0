// The piano roll on a rendered image: the note areas its paint leaves behind decide what a click
// hits. Its note menu behind a right click on the screen.

#include "editing/MidiEditorComponent.h"
#include "app/MidiConverterModel.h"
#include "support/FakeUserDialogs.h"
#include "support/MessagePump.h"
#include "support/MouseEvents.h"
#include "support/PianoRollKeys.h"
#include "support/PopupMenuUser.h"
#include "support/WrittenMidiFile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <initializer_list>
#include <memory>
#include <vector>

namespace
{
    /** Notes of velocity 100, each {number, start tick, end tick}. */
    juce::File writeMidi(const juce::String& name, std::initializer_list<std::array<int, 3>> notes)
    {
        std::vector<testing_support::FileNote> fileNotes;
        for (const auto& [number, on, off] : notes)
            fileNotes.push_back({number, 100, on, off});
        return testing_support::writeMidiFile(name, fileNotes);
    }

    /** One bar of 4/4 (384 ticks) over 384 pixels: one pixel per tick. In model order: note 50 at
        0..48, note 48 at 96..192 (`low`), note 50 at 200..300. */
    struct PianoRollFixture : ::testing::Test
    {
        testing_support::FakeUserDialogs dialogs;
        MidiConverterModel model{nullptr};
        MidiEditorComponent roll{&model};
        juce::Image image;

        void SetUp() override
        {
            model.loadMidiFile(writeMidi("roll.mid", {{48, 96, 192}, {50, 0, 48}, {50, 200, 300}}));
            ASSERT_EQ(model.notes.size(), 3);
            roll.takeValuesFromModel();
            roll.setBounds(0, 0, 384, 26 + 25 * 10);
            render();
        }
        void TearDown() override { testing_support::pumpPendingMessages(); }

        void render() { image = roll.createComponentSnapshot(roll.getLocalBounds(), true, 1.0f); }

        static constexpr int low = 1;

        int midYOf(int index) const { return (model.notes[index]->hitArea[1] + model.notes[index]->hitArea[3]) / 2; }
    };
}

TEST_F(PianoRollFixture, paintStoresWhereEachNoteWasDrawn)
{
    // Notes 48..60: 13 rows of (250 / 13 =) 19 pixels; note 48 is the bottom row.
    const auto* note = model.notes[low];
    EXPECT_EQ(model.lowestNote, 48);
    EXPECT_EQ(model.highestNote, 60);
    const int gridBottom = 13 * 19 + 25;
    EXPECT_EQ(juce::Rectangle<int>(note->hitArea[0], note->hitArea[1], note->hitArea[2] - note->hitArea[0],
                                   note->hitArea[3] - note->hitArea[1]),
              juce::Rectangle<int>(96, gridBottom - 19, 95, 18));
    EXPECT_EQ(image.getPixelAt(140, midYOf(low)).getARGB(), MidiEditorComponent::ungroupedColour.getARGB());
    EXPECT_EQ(roll.startHandleArea, juce::Rectangle<int>(0, 0, 20, 22));
    EXPECT_EQ(roll.endHandleArea, juce::Rectangle<int>(364, 0, 20, 22));
}

TEST_F(PianoRollFixture, clickPutsTheNoteIntoTheCurrentGroupAndDoubleClickTakesItOut)
{
    model.setCurrentGroupId(3);
    roll.mouseDown(testing_support::mouseEventAt(roll, 140, midYOf(low)));
    EXPECT_EQ(model.notes[low]->groupId, 3);
    EXPECT_EQ(model.currentlySelectedNote, model.notes[low]);
    render();
    EXPECT_EQ(image.getPixelAt(150, midYOf(low) + 6).getARGB(), MidiEditorComponent::groupColours[3].getARGB());

    roll.mouseDoubleClick(testing_support::mouseEventAt(roll, 140, midYOf(low), 2));
    EXPECT_EQ(model.notes[low]->groupId, -1);
}

TEST_F(PianoRollFixture, hitEdgesOfANote)
{
    struct Case
    {
        int x;
        bool hits;
    };
    // Note 48 is drawn from 96 to 191 (x2 - 1 = 191 is the gap after its fill).
    const Case cases[] = {{95, false}, {96, true}, {191, true}, {192, false}};
    for (const auto& c : cases)
    {
        model.notes[low]->groupId = -1;
        roll.mouseDown(testing_support::mouseEventAt(roll, c.x, midYOf(low)));
        EXPECT_EQ(model.notes[low]->groupId == 0, c.hits) << c.x;
    }
}

TEST_F(PianoRollFixture, overlappingNotesHitTheFirstInModelOrderAndUndrawnNotesAreNeverHit)
{
    // Move the last note over the first one on the same row.
    model.notes[2]->startTick = 24;
    model.notes[2]->endTick = 96;
    render();
    roll.mouseDown(testing_support::mouseEventAt(roll, 30, midYOf(0)));
    EXPECT_EQ(model.notes[0]->groupId, 0);
    EXPECT_EQ(model.notes[2]->groupId, -1);
    roll.mouseDown(testing_support::mouseEventAt(roll, 60, midYOf(0)));
    EXPECT_EQ(model.notes[2]->groupId, 0) << "past the first note the second is hit";

    // Out-of-date copies that leave note 48 out of the grid: the next paint makes it unhittable.
    roll.lowestNote = 49;
    const int y = midYOf(low);
    render();
    EXPECT_EQ(model.notes[low]->hitArea[0], -1);
    roll.mouseDown(testing_support::mouseEventAt(roll, 140, y));
    EXPECT_EQ(model.notes[low]->groupId, -1);
}

TEST_F(PianoRollFixture, handleDragSnapsAndKeepsTheLimits)
{
    model.setTicksPerStep(24);
    roll.mouseDown(testing_support::mouseEventAt(roll, 5, 10));
    EXPECT_EQ(roll.dragMode, 1);
    roll.mouseDrag(testing_support::mouseEventAt(roll, -50, 10));
    EXPECT_EQ(model.startPositionInTicks, 0);
    roll.mouseDrag(testing_support::mouseEventAt(roll, 380, 10));
    EXPECT_EQ(model.startPositionInTicks, 384 - 4 * 24) << "four steps before the end";
}

TEST_F(PianoRollFixture, fileDropAcceptsExactlyOneMidiFile)
{
    struct Case
    {
        juce::StringArray files;
        bool interested;
    };
    const Case cases[] = {
        {{"/x/a.mid"}, true},   {{"/x/a.MIDI"}, true}, {{"/x/A.Mid"}, true}, {{"/x/a.mid", "/x/b.mid"}, false},
        {{"/x/a.midx"}, false}, {{"/x/a.txt"}, false}, {{}, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(roll.isInterestedInFileDrag(c.files), c.interested) << c.files.joinIntoString(",");

    roll.fileDragEnter({"/x/a.mid"}, 0, 0);
    EXPECT_TRUE(roll.isFileDragOver);
    const auto other = writeMidi("other.MID", {{70, 0, 96}});
    roll.filesDropped({other.getFullPathName()}, 0, 0);
    EXPECT_FALSE(roll.isFileDragOver);
    ASSERT_EQ(model.notes.size(), 1);
    EXPECT_EQ(model.notes[0]->noteNumber, 70);
    roll.filesDropped({other.getParentDirectory().getFullPathName()}, 0, 0);
    EXPECT_EQ(model.notes.size(), 1) << "a folder is not loaded";
    EXPECT_TRUE(dialogs.notices.empty());
}

TEST_F(PianoRollFixture, keysCopyAndPasteOnlyWithASelectedNote)
{
    // The keys as a window delivers them: the key code names the letter (either case), the text
    // character is Ctrl's control character (Ctrl+C: 3, Ctrl+V: 22).
    const juce::KeyPress copy('c', juce::ModifierKeys::ctrlModifier, 3);
    const juce::KeyPress paste('V', juce::ModifierKeys::commandModifier, 22);
    EXPECT_FALSE(roll.keyPressed(copy)) << "no note selected";

    model.notes[0]->setTriggerValue(4);
    model.setCurrentlySelectedNote(model.notes[0]);
    EXPECT_TRUE(roll.keyPressed(copy));
    model.setCurrentlySelectedNote(model.notes[1]);
    EXPECT_FALSE(
        roll.keyPressed(juce::KeyPress('V', juce::ModifierKeys::ctrlModifier | juce::ModifierKeys::shiftModifier, 22)));
    EXPECT_EQ(model.notes[1]->triggerValue, 0);
    EXPECT_TRUE(roll.keyPressed(paste));
    EXPECT_EQ(model.notes[1]->triggerValue, 4);
}

TEST_F(PianoRollFixture, menuResetKeepsTheGroup)
{
    auto& note = *model.notes[low];
    note.setGroupId(2);
    roll.applyNoteMenuResult(note, 25); // "+ 3"
    roll.applyNoteMenuResult(note, 18); // "Octave + 2"
    roll.applyNoteMenuResult(note, 12); // "Strum - 3"
    roll.applyNoteMenuResult(note, 4);  // "Resume playing notes"
    roll.applyNoteMenuResult(note, 43); // "- 10"
    EXPECT_EQ(note.getString(0, 127), "-10B(2)S(-3){r(100)}");
    roll.applyNoteMenuResult(note, 1);
    EXPECT_EQ(note.getString(0, 127), "0");
    EXPECT_EQ(note.groupId, 2);
}

// The note menu behind a right click on the screen answers later: the click returns with the menu
// open, and the choice goes to the note the menu was opened on, or nowhere once that note or the
// piano roll has gone.
TEST(PianoRoll, theNoteMenuAnswersLaterForTheNoteItWasOpenedOn)
{
    using testing_support::XTestInput;
    testing_support::FakeUserDialogs dialogs;
    XTestInput user;
    ASSERT_EQ(user.unavailable(), "");
    enum Meanwhile
    {
        nothing,
        rollClosed,
        otherFileLoaded
    };
    const struct
    {
        const char* name;
        Meanwhile meanwhile;
        std::vector<int> triggerValues;
    } cases[] = {
        {"chosen", nothing, {2, 0}},
        {"the piano roll closed meanwhile", rollClosed, {0, 0}},
        {"another file loaded meanwhile", otherFileLoaded, {0, 0}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        MidiConverterModel model(nullptr);
        model.loadMidiFile(writeMidi("roll.mid", {{50, 0, 48}, {48, 96, 192}}));
        juce::Component window;
        window.setBounds(20, 20, 384, 26 + 25 * 10);
        auto roll = std::make_unique<MidiEditorComponent>(&model);
        roll->takeValuesFromModel();
        roll->setBounds(window.getLocalBounds());
        window.addAndMakeVisible(*roll);
        window.addToDesktop(0);
        window.setVisible(true);
        auto& note = *model.notes[0];
        ASSERT_TRUE(testing_support::pumpMessagesUntil([&] { return note.hitArea[2] > note.hitArea[0]; }))
            << "the piano roll has drawn the note";
        ASSERT_TRUE(user.focusWindowOf(window));

        ASSERT_TRUE(testing_support::returnsWithItsMenuOpen(
            [&]
            { return user.click(*roll, testing_support::pianoRollKeys::middleOf(note), XTestInput::Button::right); }));
        if (c.meanwhile == rollClosed)
            roll.reset();
        else if (c.meanwhile == otherFileLoaded)
            model.loadMidiFile(writeMidi("other.mid", {{50, 0, 48}, {48, 96, 192}}));
        ASSERT_TRUE(testing_support::chooseFromTheOpenMenu("+ 2"));
        std::vector<int> triggerValues;
        for (const auto* each : model.notes)
            triggerValues.push_back(each->triggerValue);
        EXPECT_EQ(triggerValues, c.triggerValues);
    }
}

TEST(PianoRoll, withoutNotesItShowsTheDropZoneAndNoHandles)
{
    MidiConverterModel model(nullptr);
    MidiEditorComponent roll(&model);
    roll.setBounds(0, 0, 300, 100);
    const auto image = roll.createComponentSnapshot(roll.getLocalBounds(), true, 1.0f);
    EXPECT_TRUE(roll.startHandleArea.isEmpty());
    // Text in white over the dark drop zone somewhere along the middle line.
    bool sawText = false;
    for (int x = 0; x < 300; ++x)
        sawText = sawText || image.getPixelAt(x, 45).getBrightness() > 0.5f;
    EXPECT_TRUE(sawText);
}

namespace
{
    /** The largest difference of the four channels of two pixels. */
    int channelDifference(juce::Colour a, juce::Colour b)
    {
        return std::max({std::abs(a.getRed() - b.getRed()), std::abs(a.getGreen() - b.getGreen()),
                         std::abs(a.getBlue() - b.getBlue()), std::abs(a.getAlpha() - b.getAlpha())});
    }

    /** A column of pixels of `background` (one colour a row) with the graphics library's dashed bar
        line drawn at each x of `lineXs`, as the piano roll's bar lines are. */
    juce::Image libraryBarLines(const std::vector<juce::Colour>& background, std::initializer_list<int> lineXs)
    {
        const int height = (int) background.size();
        juce::Image column(juce::Image::ARGB, 4, height, true);
        juce::Graphics g(column);
        for (int y = 0; y < height; ++y)
        {
            g.setColour(background[(size_t) y]);
            g.fillRect(0, y, 4, 1);
        }
        g.setColour(juce::Colour(0xCC202020));
        for (const int x : lineXs)
            g.drawDashedLine(juce::Line<float>((float) x, 0.0f, (float) x, (float) height),
                             MidiEditorComponent::myDashLength, 2, 1.0f);
        return column;
    }
}

TEST(PianoRoll, barLinesAndLabelsLookAsTheLibraryDrawsThem)
{
    // Two bars of 4/4 over 384 pixels: the line of bar 2 at x 192, no note or beat line near it
    // nor at x 100. Note 60 (ticks 400 to 480, x 200 to 240) carries a label too long for it.
    testing_support::FakeUserDialogs dialogs;
    MidiConverterModel model(nullptr);
    model.loadMidiFile(writeMidi("twobars.mid", {{72, 0, 10}, {60, 400, 480}, {48, 700, 768}}));
    ASSERT_EQ(model.numberOfBars, 2);
    auto& labelled = *model.notes[1];
    labelled.setGroupId(2);
    labelled.setTriggerValue(-10);
    labelled.setOctave(2);
    labelled.setStrum(-3);
    labelled.setResumePlayingNotes(true);
    MidiEditorComponent roll(&model);
    roll.takeValuesFromModel();
    roll.setBounds(0, 0, 384, 26 + 25 * 10);
    const auto image = roll.createComponentSnapshot(roll.getLocalBounds(), true, 1.0f);

    const int gridBottom = 25 * 10 + MidiEditorComponent::headerHeight;
    std::vector<juce::Colour> background;
    for (int y = 0; y < gridBottom; ++y)
        background.push_back(image.getPixelAt(100, y));
    const auto expected = libraryBarLines(background, {2});
    for (int y = 0; y < gridBottom; ++y)
        for (const int dx : {-1, 0})
            ASSERT_LE(channelDifference(image.getPixelAt(192 + dx, y), expected.getPixelAt(2 + dx, y)), 2)
                << "x " << 192 + dx << ", y " << y;

    // The label as the framework's text drawing puts it into the note's box.
    const juce::Rectangle<int> note(labelled.hitArea[0], labelled.hitArea[1], labelled.hitArea[2] - labelled.hitArea[0],
                                    labelled.hitArea[3] - labelled.hitArea[1]);
    ASSERT_EQ(note, juce::Rectangle<int>(200, note.getY(), 39, 9));
    juce::Image reference(juce::Image::ARGB, 384, image.getHeight(), true);
    {
        juce::Graphics g(reference);
        g.setColour(MidiEditorComponent::groupColours[2]);
        g.fillRect(note);
        g.setColour(juce::Colours::white);
        g.setFont(g.getCurrentFont().withHeight(0.7f * 9.0f));
        g.drawText(labelled.getString(0, 127), note.getX() + 2, note.getY(), note.getWidth() - 4, 9,
                   juce::Justification::centredLeft, true);
    }
    bool sawText = false;
    for (int y = note.getY(); y < note.getBottom(); ++y)
        for (int x = note.getX(); x < note.getRight(); ++x)
        {
            ASSERT_LE(channelDifference(image.getPixelAt(x, y), reference.getPixelAt(x, y)), 2) << x << ", " << y;
            sawText = sawText || image.getPixelAt(x, y).getBrightness() > 0.9f;
        }
    EXPECT_TRUE(sawText);
    testing_support::pumpPendingMessages();
}

TEST(PianoRoll, barsCloserThanAPixelShareTheirColumnsLine)
{
    // Ten thousand bars over 384 pixels: every column holds the lines of about 26 bars, and each
    // column's line is drawn once. In the header (no beat lines there) a dash row of a column
    // (row 4; row 0 is the outline's) shows the lines round its own x and the next one's, a gap
    // row the header alone.
    testing_support::FakeUserDialogs dialogs;
    MidiConverterModel model(nullptr);
    model.loadMidiFile(writeMidi("manybars.mid", {{60, 0, 24}, {61, 10000 * 384 - 96, 10000 * 384}}));
    ASSERT_EQ(model.numberOfBars, 10000);
    MidiEditorComponent roll(&model);
    roll.takeValuesFromModel();
    roll.setBounds(0, 0, 384, 26 + 25 * 10);
    const auto image = roll.createComponentSnapshot(roll.getLocalBounds(), true, 1.0f);

    const auto header = juce::Colour(0xFF6C6F7C);
    const auto expected = libraryBarLines(std::vector<juce::Colour>(8, header), {1, 2});
    for (const int x : {100, 150, 300})
    {
        EXPECT_LE(channelDifference(image.getPixelAt(x, 4), expected.getPixelAt(1, 4)), 2) << x;
        EXPECT_LE(channelDifference(image.getPixelAt(x, 6), header), 2) << x;
    }
    testing_support::pumpPendingMessages();
}
