/*
 * Draws the chord progression as a piano roll and turns clicks into chord edits. geometryFor
 * derives row sizes from the height and note range, and paint uses that Geometry for key rows,
 * note bars and the notices strip under the grid. The component's own timer polls the host-synced
 * player to move cursorPosition, and CursorClearTimer clears the cursor shortly after a stop
 * unless playing resumed. A right-click hands the click's cursor and the chosen item to
 * applyEditMenuItem, which passes both on to the chord progression model.
 */
#include "ui/ChordProgressionDisplayComponent.h"

#include "app/GraphicTools.h"
#include "app/LateAnswer.h"
#include "app/PluginModel.h"
#include "app/PopupMenus.h"
#include "core/MidiTools.h"
#include "core/ScaleModel.h"
#include "generator/ChordProgressionEdits.h"
#include "generator/GeneratorModel.h"

juce::Rectangle<int> ChordProgressionDisplayComponent::Geometry::noticesArea(int width) const
{
    // The strip needs at least one pixel more than a top band's height below the grid; bottomSpace
    // 72 gives a strip 47 pixels tall starting at gridBottom.
    if (bottomSpace < topBandHeight + 1)
        return {};
    return {0, gridBottom, width, bottomSpace - topBandHeight};
}

ChordProgressionDisplayComponent::Geometry ChordProgressionDisplayComponent::geometryFor(int width, int height,
                                                                                         int lowest, int highest)
{
    juce::ignoreUnused(width);
    // For height 422 and notes 36 to 60: 25 rows, rowHeight (422 - 50) / 25 = 14 after truncation,
    // noteHeight 13, gridHeight 350, gridBottom 375, bottomSpace 72; rowY(36) is 361 and rowY(60)
    // is 25, just under the top band.
    Geometry g;
    g.lowestNote = lowest;
    // Rows and row height never drop below 1, so a reversed range or tiny height still gives a
    // drawable grid and no division by zero.
    g.rows = juce::jmax(1, highest - lowest + 1);
    g.rowHeight = juce::jmax(1, (int) ((double) (height - gridMargin) / g.rows));
    g.noteHeight = juce::jmax(1, g.rowHeight - 1);
    g.gridHeight = g.rows * g.rowHeight;
    g.gridBottom = g.gridHeight + topBandHeight;
    g.bottomSpace = height - g.gridHeight;
    return g;
}

ChordProgressionDisplayComponent::ChordProgressionDisplayComponent(PluginModel& model)
    : pluginModel(&model), generatorModel(GeneratorModel::of(model)),
      chordProgressionModel(generatorModel != nullptr ? &generatorModel->chordProgressionModel : nullptr)
{
    jassert(generatorModel != nullptr);
    setName("chordProgressionDisplay");
}

ChordProgressionDisplayComponent::~ChordProgressionDisplayComponent()
{
    // Both timers stop first; the clear timer holds a reference back to this display.
    stopTimer();
    cursorClearTimer.stopTimer();
}

bool ChordProgressionDisplayComponent::playerIsPlaying() const
{
    const auto& player = generatorModel->dawSyncedMidiFilePlayer;
    return player != nullptr && player->getIsPlaying();
}

void ChordProgressionDisplayComponent::timerCallback()
{
    if (playerIsPlaying())
    {
        const auto& player = *generatorModel->dawSyncedMidiFilePlayer;
        wasPlaying = true;
        // A restart before the delay runs out cancels the pending clear.
        cursorClearTimer.stopTimer();
        const int loopLength = player.getLoopLength();
        // Position 960 in a 3840-tick loop puts the cursor at 0.25; a loop length of zero or less
        // gives 0.
        cursorPosition = loopLength > 0 ? (double) player.getPosition() / loopLength : 0.0;
        repaint();
    }
    else if (wasPlaying)
    {
        // The cursor stays a moment after a stop; the message thread never waits for it.
        wasPlaying = false;
        cursorClearTimer.startTimer(cursorClearDelayMs);
    }
}

void ChordProgressionDisplayComponent::CursorClearTimer::timerCallback()
{
    // One-shot: it stops itself and checks the player again, so playback that restarted in the
    // meantime keeps the cursor.
    stopTimer();
    if (!display.playerIsPlaying())
    {
        display.cursorPosition = -1.0;
        display.repaint();
    }
}

void ChordProgressionDisplayComponent::paint(juce::Graphics& g)
{
    const int W = getWidth(), H = getHeight();
    g.fillAll(juce::Colour(backgroundColour));

    g.setColour(juce::Colour(bandColour));
    g.fillRect(0, 0, W, topBandHeight);
    g.setColour(juce::Colour(lineColour));
    g.fillRect(0, topBandHeight, W, 1);

    const int bars = juce::jmax(1, numberOfBars);
    const double barWidth = (double) W / bars;
    g.setColour(juce::Colours::white.withAlpha((juce::uint8) 0xcc));
    for (int i = 0; i < bars; ++i)
        g.drawText(juce::String(i + 1), (int) (i * barWidth + 5), 0, (int) barWidth, topBandHeight,
                   juce::Justification::centredLeft, true);

    const auto geo = geometryFor(W, H, lowestNote, highestNote);
    for (int n = lowestNote; n <= highestNote; ++n)
    {
        g.setColour(juce::Colour(MidiTools::isBlackKey(n) ? blackKeyRowColour : whiteKeyRowColour));
        g.fillRect(0, geo.rowY(n), W, geo.noteHeight);
    }

    g.setColour(juce::Colour(beatLineColour));
    for (int j = 0; j < bars; ++j)
        g.fillRect((int) (j * barWidth - 1), 0, 1, topBandHeight);
    const int beats = chordProgressionModel->numerator;
    // Each bar is split evenly into `numerator` beats; no lines are drawn for a numerator of zero
    // or less, or for an empty grid.
    if (beats > 0 && geo.gridHeight > 0)
    {
        const double beatWidth = barWidth / beats;
        for (int a = 0; a < bars; ++a)
        {
            const int barX = (int) (a * barWidth);
            for (int j = 0; j < beats; ++j)
                g.fillRect((int) (j * beatWidth + barX - 1), topBandHeight, 1, geo.gridHeight);
        }
    }

    const auto sequence = chordProgressionModel->midiFileSequence;
    const int numEvents = sequence.getNumEvents();
    if (numEvents > 0)
    {
        // The last event's timestamp is taken as the progression's length, and x positions scale
        // by W / length; a zero length draws no notes.
        const double length = sequence.getEventPointer(numEvents - 1)->message.getTimeStamp();
        if (length != 0.0)
        {
            const int cursorX = (int) (cursorPosition * W);
            for (const auto* holder : sequence)
            {
                const auto& m = holder->message;
                // Only note-ons with a matched note-off and inside the drawn range become bars.
                if (!m.isNoteOn() || holder->noteOffObject == nullptr)
                    continue;
                const int n = m.getNoteNumber();
                if (n < lowestNote || n > highestNote)
                    continue;
                const int x1 = (int) (m.getTimeStamp() / length * W);
                const int x2 = (int) (holder->noteOffObject->message.getTimeStamp() / length * W);
                // A note is highlighted when cursorX falls in its span minus the last pixel; with
                // no cursor (-1), cursorX is -W.
                g.setColour(juce::Colour(x1 <= cursorX && cursorX < x2 - 1 ? cursorNoteColour : noteColour));
                // Bars narrower than 2 pixels are skipped; the rest are one pixel short, which
                // leaves a gap between consecutive chords.
                if (x2 - x1 >= 2)
                    g.fillRect(x1, geo.rowY(n), x2 - x1 - 1, geo.noteHeight);
            }
        }
    }

    const auto notices = geo.noticesArea(W);
    if (!notices.isEmpty())
    {
        g.setColour(juce::Colour(bandColour));
        g.fillRect(notices);
        g.setColour(juce::Colour(lineColour));
        g.fillRect(0, geo.gridBottom - 1, W, 1);
        GraphicTools::drawLinearShadowVertical(g, (float) geo.gridBottom, (float) W, (float) -shadowHeight,
                                               juce::Colours::black);
        if (!chordProgressionModel->adjustmentNotices.isEmpty())
        {
            g.setColour(juce::Colour(noticesTextColour));
            g.setFont(noticesFontHeight);
            g.drawText("The MIDI importer adjusted your chords: " +
                           chordProgressionModel->adjustmentNotices.joinIntoString(" ") +
                           " Right-click the chords for more options.",
                       notices, juce::Justification::centred, true);
        }
    }

    // Drawn again after the notes because the top row starts at topBandHeight, so its bars would
    // cover this line.
    g.setColour(juce::Colour(lineColour));
    g.fillRect(0, topBandHeight, W, 1);
    GraphicTools::drawLinearShadowVertical(g, (float) topBandHeight, (float) W, (float) shadowHeight,
                                           juce::Colours::black);
    g.setColour(juce::Colour(lineColour));
    g.drawRect(getLocalBounds(), 1);
}

void ChordProgressionDisplayComponent::fillEditMenu(juce::PopupMenu& menu)
{
    // Item ids are the ChordProgressionEdits values, so the menu's result passes to applyEdit
    // unchanged.
    menu.addItem(ChordProgressionEdits::invertUp, "Invert up");
    menu.addItem(ChordProgressionEdits::invertDown, "Invert down");
    menu.addSeparator();
    menu.addItem(ChordProgressionEdits::bassOctaveUp, "Bass note one octave up");
    menu.addItem(ChordProgressionEdits::bassOctaveDown, "Bass note one octave down");
    juce::PopupMenu bassNotes;
    for (int k = 0; k < ScaleModel::numberOfPitchClasses; ++k)
        bassNotes.addItem(ChordProgressionEdits::bassNoteC + k, ScaleModel::getNoteName(k));
    menu.addSubMenu("Change bass note", bassNotes);
}

void ChordProgressionDisplayComponent::mouseDown(const juce::MouseEvent& event)
{
    // Any button moves the cursor to the click as a share of the width; a zero width gives 0.
    cursorPosition = getWidth() > 0 ? juce::roundToInt(event.position.x) / (double) getWidth() : 0.0;
    repaint();
    juce::PopupMenu::dismissAllActiveMenus();
    if (!event.mods.isRightButtonDown())
        return;

    juce::PopupMenu menu;
    fillEditMenu(menu);
    // The edit is of the progression shown when the menu opened, at the cursor of the click: after
    // a restore it is not.
    PopupMenus::get().show(
        menu, *this, nullptr,
        LateAnswer(*pluginModel, this)
            .then([this, cursor = cursorPosition](int result) { applyEditMenuItem(result, cursor); }));
}

void ChordProgressionDisplayComponent::applyEditMenuItem(int item, double cursor)
{
    chordProgressionModel->applyEdit(item, cursor);
    repaint();
}
