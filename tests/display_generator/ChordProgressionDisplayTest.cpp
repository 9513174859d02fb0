// The chord progression display: its geometry, the notes and cursor on a rendered display, the
// menu's edits on the model and on the pixels, and the cursor following the host-synced player.

#include "GeneratorScreensFixture.h"
#include "display_ui/RenderedWidgets.h"
#include "generator/ChordProgressionEdits.h"
#include "ui/ChordProgressionDisplayComponent.h"

using namespace testing_support;

namespace
{
    using Display = ChordProgressionDisplayComponent;

    // Builds the display on the fixture's model at 800 by 422 pixels; the helpers and tests ask
    // geometryFor about the same width and height, so the rows they compute line up with the
    // rendered image.
    struct DisplayFixture : GeneratorScreensFixture
    {
        DisplayFixture()
        {
            display = std::make_unique<Display>(model);
            display->setSize(W, 422);
        }

        void load(const std::vector<std::vector<int>>& chordNotes)
        {
            // Both progression parts are the same block chords, one bar per chord. Pumping
            // delivers the model's queued messages, and clearing the notices afterwards keeps the
            // bottom area empty for the pixel checks.
            chords().loadChordProgressionFromDataString(cpsText(chordNotes), false);
            pumpPendingMessages();
            chords().adjustmentNotices.clear();
            // A range of 36 to 72 is 37 rows, which the geometry table gives as 10-pixel rows with
            // 9-pixel notes in 422 pixels.
            display->lowestNote = 36;
            display->highestNote = 72;
            // Each chord lasts one bar, so the bar count equals the chord count.
            display->numberOfBars = (int) chordNotes.size();
        }

        /** The colour in the middle of note `n`'s row at `x`. */
        juce::Colour noteRowColour(const juce::Image& shot, int n, int x) const
        {
            const auto g = Display::geometryFor(W, 422, display->lowestNote, display->highestNote);
            // Samples halfway down the note bar. For note 36 in 36..72 that is rowY 385 (grid
            // bottom 395 minus row height 10) plus 4, so y 389.
            return shot.getPixelAt(x, g.rowY(n) + g.noteHeight / 2);
        }

        /** The notes drawn at `x` (rows in the note colour or the cursor colour). */
        std::vector<int> drawnNotesAt(const juce::Image& shot, int x) const
        {
            std::vector<int> notes;
            // Only an exact match with the note or cursor colour counts, so key-row backgrounds
            // never register. The rows are scanned upwards, so the result is ascending like
            // notesSoundingAt's.
            for (int n = display->lowestNote; n <= display->highestNote; ++n)
            {
                const auto c = noteRowColour(shot, n, x);
                if (c == juce::Colour(Display::noteColour) || c == juce::Colour(Display::cursorNoteColour))
                    notes.push_back(n);
            }
            return notes;
        }

        static constexpr int W = 800;
        std::unique_ptr<Display> display;
    };

    // Counts a note-on only when it has a matched note-off, over the half-open span [on, off).
    // With one-bar chords of 384 ticks, time 100 falls in the first chord and 500 in the second.
    std::vector<int> notesSoundingAt(const juce::MidiMessageSequence& sequence, double time)
    {
        std::vector<int> notes;
        for (const auto* holder : sequence)
            if (holder->message.isNoteOn() && holder->noteOffObject != nullptr &&
                holder->message.getTimeStamp() <= time && time < holder->noteOffObject->message.getTimeStamp())
                notes.push_back(holder->message.getNoteNumber());
        // Sorted so it compares directly with the ascending list from drawnNotesAt.
        std::sort(notes.begin(), notes.end());
        return notes;
    }
}

TEST(ChordProgressionDisplayGeometry, rowsNotesGridAndNoticesArea)
{
    // In the cases shown, noteHeight is one less than rowHeight except for one-pixel rows, where
    // it stays 1. In the third case, 128 one-pixel rows put the grid bottom at 153, below the
    // 60-pixel height, and the notices area is empty.
    const struct
    {
        const char* name;
        int height, lowest, highest;
        int rowHeight, noteHeight, gridBottom;
        juce::Rectangle<int> notices;
    } cases[] = {
        {"37 rows in 422", 422, 36, 72, 10, 9, 395, {0, 395, 500, 27}},
        {"25 rows in 422", 422, 36, 60, 14, 13, 375, {0, 375, 500, 47}},
        {"too low for rows: one pixel each, no notices", 60, 0, 127, 1, 1, 153, {}},
        {"rows of two pixels", 320, 0, 127, 2, 1, 281, {0, 281, 500, 39}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        const auto g = Display::geometryFor(500, c.height, c.lowest, c.highest);
        EXPECT_EQ(g.rowHeight, c.rowHeight);
        EXPECT_EQ(g.noteHeight, c.noteHeight);
        EXPECT_EQ(g.gridBottom, c.gridBottom);
        EXPECT_EQ(g.noticesArea(500), c.notices);
        EXPECT_EQ(g.rowY(c.lowest), c.gridBottom - c.rowHeight) << "the lowest note sits on the grid's bottom";
    }
}

TEST_F(DisplayFixture, paintsKeyRowsNotesTheCursorChordAndTheNotices)
{
    load({{48, 52, 55}, {50, 53, 57}});
    auto shot = render(*display);
    // With two bars across 800 pixels, x 200 and x 600 are the centres of the first and second
    // chords.
    const int firstChordX = W / 4, secondChordX = 3 * W / 4;

    // Note 61 is a black key and 62 a white one, so each row's background shows which kind of key
    // it is.
    EXPECT_EQ(noteRowColour(shot, 61, 10), juce::Colour(Display::blackKeyRowColour));
    EXPECT_EQ(noteRowColour(shot, 62, 10).getARGB(), Display::whiteKeyRowColour);
    // The expected notes are read back from the model's sequence rather than the input, because
    // loading may adjust the chords.
    EXPECT_EQ(drawnNotesAt(shot, firstChordX), notesSoundingAt(chords().midiFileSequence, 100));
    EXPECT_EQ(drawnNotesAt(shot, secondChordX), notesSoundingAt(chords().midiFileSequence, 500));
    EXPECT_EQ(noteRowColour(shot, notesSoundingAt(chords().midiFileSequence, 100)[0], firstChordX),
              juce::Colour(Display::noteColour));
    // y 418 lies below the grid bottom of 395, inside the notices band.
    EXPECT_EQ(shot.getPixelAt(W / 2, 420 - 2), juce::Colour(Display::bandColour)) << "the notices area";

    // The cursor in the second bar colours that chord only.
    display->cursorPosition = 0.75;
    shot = render(*display);
    const auto second = notesSoundingAt(chords().midiFileSequence, 500);
    EXPECT_EQ(noteRowColour(shot, second[0], secondChordX), juce::Colour(Display::cursorNoteColour));
    EXPECT_EQ(noteRowColour(shot, notesSoundingAt(chords().midiFileSequence, 100)[0], firstChordX),
              juce::Colour(Display::noteColour));

    // Notices are written into the bottom area.
    chords().adjustmentNotices.add("Added dedicated bass notes.");
    shot = render(*display);
    const auto area = Display::geometryFor(W, 422, 36, 72).noticesArea(W);
    // The text is antialiased, so pixels within a tolerance of 40 of the text colour count, and
    // more than 50 of them show that text was drawn.
    EXPECT_GT(
        countPixels(shot, area, [](juce::Colour c) { return near(c, juce::Colour(Display::noticesTextColour), 40); }),
        50);
}

// A left click at x 200.4 sets the cursor to 200/800, i.e. 0.25. It leaves the progression text
// unchanged, sends no model message and opens no popup menu.
TEST_F(DisplayFixture, aLeftClickOnlyMovesTheCursor)
{
    load({{48, 52, 55}, {50, 53, 57}});
    const auto before = chords().getChordProgressionDataString();
    MessageRecorder messages(chords());
    juce::MouseEvent click(juce::Desktop::getInstance().getMainMouseSource(), {200.4f, 100.0f},
                           juce::ModifierKeys(juce::ModifierKeys::leftButtonModifier), 0.0f, 0.0f, 0.0f, 0.0f, 0.0f,
                           display.get(), display.get(), juce::Time::getCurrentTime(), {200.4f, 100.0f},
                           juce::Time::getCurrentTime(), 1, false);
    display->mouseDown(click);
    pumpPendingMessages();
    EXPECT_DOUBLE_EQ(display->cursorPosition, 200.0 / W);
    EXPECT_EQ(chords().getChordProgressionDataString(), before);
    EXPECT_TRUE(messages.messages.isEmpty());
    EXPECT_FALSE(juce::PopupMenu::dismissAllActiveMenus()) << "no menu is open";
}

TEST_F(DisplayFixture, menuEditsChangeTheClickedChordOnTheModelAndOnScreen)
{
    juce::PopupMenu menu;
    Display::fillEditMenu(menu);
    juce::StringArray texts;
    // The iterator is recursive, so the bass-note submenu header (id 0) is followed by its twelve
    // pitch items, ids 5 to 16.
    for (juce::PopupMenu::MenuItemIterator it(menu, true); it.next();)
        texts.add(it.getItem().isSeparator ? juce::String("---")
                                           : it.getItem().text + "=" + juce::String(it.getItem().itemID));
    EXPECT_EQ(texts.joinIntoString(" "), "Invert up=1 Invert down=2 --- Bass note one octave up=3 Bass note one octave "
                                         "down=4 Change bass note=0 C=5 C#=6 D=7 D#=8 E=9 F=10 F#=11 G=12 G#=13 "
                                         "A=14 A#=15 B=16");

    // The first chord's bass is 40, so moving the bass an octave up should make 52 its lowest
    // note.
    load({{40, 52, 55}, {45, 57, 60}});
    // This notice is added before the edit so the test can check that the edit clears it.
    chords().adjustmentNotices.add("Added bass notes to some chords.");
    // Copying the sequence before the edit lets the test apply the same edit directly and compare
    // the results.
    const auto before = chords().midiFileSequence;
    MessageRecorder messages(chords());
    const auto handedBefore = player->handed.size();

    display->cursorPosition = 0.25; // the first chord
    display->applyEditMenuItem(ChordProgressionEdits::bassOctaveUp, display->cursorPosition);
    pumpPendingMessages();

    // The test computes the tick as 767 × 0.25 = 191.75, which falls inside the first chord's span
    // of 0 to 384.
    const auto expected =
        ChordProgressionEdits::applyMenuItem(before, 767.0 * 0.25, ChordProgressionEdits::bassOctaveUp);
    EXPECT_EQ(notesSoundingAt(chords().midiFileSequence, 100), notesSoundingAt(expected, 100));
    EXPECT_EQ(notesSoundingAt(chords().midiFileSequence, 100).front(), 52) << "the new bass";
    EXPECT_EQ(notesSoundingAt(chords().midiFileSequence, 500), notesSoundingAt(expected, 500));
    EXPECT_TRUE(chords().adjustmentNotices.isEmpty());
    // Exactly one partial update follows the edit, and the edited file is handed to the player.
    EXPECT_EQ(messages.count(ChordProgressionModel::updatePartialMessage), 1);
    ASSERT_EQ(player->handed.size(), handedBefore + 1) << "the edited progression plays";
    EXPECT_EQ(player->handed.back().loopLength, -1);
    ASSERT_EQ(chords().midiFile.getNumTracks(), 1);
    EXPECT_EQ(chords().midiFile.getTimeFormat(), 96);

    // On screen: the old bass row is empty at the first chord, the new bass is drawn there.
    display->lowestNote = 36;
    display->highestNote = 84;
    // A cursor position of -1 draws no cursor, so every note is painted in the plain note colour.
    display->cursorPosition = -1;
    const auto shot = render(*display);
    EXPECT_EQ(drawnNotesAt(shot, W / 4), notesSoundingAt(chords().midiFileSequence, 100));
    // Row 40 at the first chord now shows only the white-key background, because the old bass is
    // gone.
    EXPECT_EQ(noteRowColour(shot, 40, W / 4).getARGB(), Display::whiteKeyRowColour);

    // A dismissed menu changes nothing.
    const auto after = chords().getChordProgressionDataString();
    // The none item stands for a dismissed menu. The text stays the same and the partial-update
    // count stays at 1.
    display->applyEditMenuItem(ChordProgressionEdits::none, display->cursorPosition);
    pumpPendingMessages();
    EXPECT_EQ(chords().getChordProgressionDataString(), after);
    EXPECT_EQ(messages.count(ChordProgressionModel::updatePartialMessage), 1);
}

TEST_F(DisplayFixture, theCursorFollowsThePlayerAndGoesAShortWhileAfterItStops)
{
    load({{48, 52, 55}, {50, 53, 57}});
    // Position 192 of a 768-tick loop is a quarter of the way through, so the cursor should be at
    // 0.25.
    player->loopLength = 768;
    player->position = 192;
    player->playing = true;
    display->timerCallback();
    EXPECT_DOUBLE_EQ(display->cursorPosition, 0.25);
    EXPECT_TRUE(display->wasPlaying);

    player->playing = false;
    // The stop keeps the cursor and clears wasPlaying at once; the cursor is reset to -1 later,
    // through the message loop.
    display->timerCallback();
    EXPECT_DOUBLE_EQ(display->cursorPosition, 0.25) << "the stop returns at once and the cursor stays a moment";
    EXPECT_FALSE(display->wasPlaying);
    EXPECT_TRUE(pumpMessagesUntil([this] { return display->cursorPosition == -1.0; }));

    // Playing again before the moment has passed keeps the cursor.
    player->playing = true;
    display->timerCallback();
    player->playing = false;
    display->timerCallback();
    player->playing = true;
    // No timer call happens after playing becomes true again, yet the delayed reset leaves the
    // cursor at 0.25 while the player reports playing.
    pumpPendingMessages(300);
    EXPECT_DOUBLE_EQ(display->cursorPosition, 0.25);

    // Not playing and not stopping: nothing moves.
    player->playing = false;
    // With neither playing nor just stopped, the timer leaves a cursor that was set by hand where
    // it is.
    display->wasPlaying = false;
    display->cursorPosition = 0.6;
    display->timerCallback();
    pumpPendingMessages(300);
    EXPECT_DOUBLE_EQ(display->cursorPosition, 0.6);
}
