/*
 * Draws the converter's notes as a piano roll and turns mouse, key, menu and file-drop input into
 * changes of the MidiConverterModel. Paint lays out the grid from the values takeValuesFromModel
 * copied. It records each drawn note's rectangle in the note's hitArea, along with the two range
 * handles' rectangles, and the mouse handlers hit-test against those, so input acts on what the
 * last paint showed. A right click opens a note menu whose choice arrives later through PopupMenus
 * and LateAnswer, and a dropped MIDI file goes to the model to load.
 */
#include "editing/MidiEditorComponent.h"

#include "app/LateAnswer.h"
#include "app/MidiConverterModel.h"
#include "app/PopupMenus.h"
#include "core/MidiTools.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <tuple>
#include <vector>

namespace
{
    /** Menu ids and the values they stand for. */
    constexpr int resetItem = 1, copyItem = 2, pasteItem = 3, resumeItem = 4;
    // Each table's items take consecutive ids from its first id: strum 5 to 17, octave 18 to 22,
    // trigger 23 to 43. The ranges touch without overlapping, so applyNoteMenuResult maps an id
    // back to its value by subtracting the first id.
    constexpr int strumValues[] = {8, 7, 6, 5, 4, 3, 0, -3, -4, -5, -6, -7, -8};
    constexpr int firstStrumItem = 5;
    constexpr int octaveValues[] = {2, 1, 0, -1, -2};
    constexpr int firstOctaveItem = 18;
    // The first eleven values (+5 down to -5) go in the main menu; the rest go in "More", with +10
    // to +6 above a separator and -6 to -10 below it.
    constexpr int triggerValues[] = {5, 4, 3, 2, 1, 0, -1, -2, -3, -4, -5, 10, 9, 8, 7, 6, -6, -7, -8, -9, -10};
    constexpr int firstTriggerItem = 23;

    // Example: ("Strum ", -3) gives "Strum - 3" and ("", 4) gives "+ 4"; zero gets no sign, just
    // the prefix and "0".
    juce::String signedText(const juce::String& prefix, int value)
    {
        if (value == 0)
            return prefix + "0";
        return prefix + (value > 0 ? "+ " : "- ") + juce::String(std::abs(value));
    }
}

const juce::Colour MidiEditorComponent::groupColours[numberOfGroupColours] = {
    juce::Colour(0xFFE9325F), juce::Colour(0xFFF58231), juce::Colour(0xFFFFE119), juce::Colour(0xFFBFEF45),
    juce::Colour(0xFF3CB44B), juce::Colour(0xFF42D4F4), juce::Colour(0xFF4363D8), juce::Colour(0xFF911EB4),
    juce::Colour(0xFFF032E6), juce::Colour(0xFFA9A9A9)};
const juce::Colour MidiEditorComponent::ungroupedColour(0xFF505050);
const float MidiEditorComponent::myDashLength[2] = {2.0f, 2.0f};

MidiEditorComponent::MidiEditorComponent(MidiConverterModel* model, PluginModel* instance)
    : converterModel(model), instanceModel(instance)
{
    setWantsKeyboardFocus(true);
    takeValuesFromModel();
}

void MidiEditorComponent::takeValuesFromModel()
{
    timeSignatureNumerator = converterModel->timeSignatureNumerator;
    timeSignatureDenominator = converterModel->timeSignatureDenominator;
    lowestNote = converterModel->lowestNote;
    highestNote = converterModel->highestNote;
    numberOfBars = converterModel->numberOfBars;
}

// Scales a tick to the component's width: tick 96 of a 384-tick timeline at width 400 gives x 100.
// It is called only after paint has found timelineTicks above zero.
int MidiEditorComponent::xOfTick(double tick, int width) const
{
    return (int) (tick / timelineTicks * width);
}

void MidiEditorComponent::paintDropZone(juce::Graphics& g)
{
    const float w = (float) getWidth(), h = (float) getHeight();
    // The zone brightens while an acceptable file hovers, following isFileDragOver from the
    // file-drag callbacks.
    g.setColour(isFileDragOver ? juce::Colours::white.withAlpha((juce::uint8) 0x19)
                               : juce::Colours::black.withAlpha((juce::uint8) 0x33));
    g.fillRoundedRectangle(4.2f, 4.2f, std::max(w - 8.4f, 0.0f), std::max(h - 8.4f, 0.0f), 3.5f);

    const auto textColour = juce::Colours::white.withAlpha((juce::uint8) 0xCC);
    g.setColour(textColour);
    g.setFont(14.0f);
    g.drawMultiLineText("Drop a MIDI file here to import data.", 0, getHeight() / 2, getWidth(),
                        juce::Justification::centred);

    juce::Path outline;
    outline.addRoundedRectangle(2.8f, 2.8f, std::max(w - 5.6f, 0.0f), std::max(h - 5.6f, 0.0f), 3.5f);
    juce::Path dashed;
    // The outline is stroked with myDashLength, two pixels on and two off.
    juce::PathStrokeType(1.0f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt)
        .createDashedStroke(dashed, outline, myDashLength, 2);
    g.fillPath(dashed);
}

void MidiEditorComponent::paint(juce::Graphics& g)
{
    // With no notes nothing else is drawn; the empty notes list leaves noteAt nothing to find.
    if (converterModel->notes.isEmpty())
    {
        paintDropZone(g);
        return;
    }

    const int W = getWidth(), H = getHeight();
    g.fillAll(juce::Colour(0xFF808080));
    g.setColour(juce::Colour(0xFF6C6F7C));
    g.fillRect(0, 0, W, headerHeight);
    g.setColour(juce::Colour(0xFF202020));
    g.fillRect(0, headerHeight, W, 1);

    // Rows fill the height below the header from the lowest note at the bottom upwards. For notes
    // 60 to 71 (12 rows) and H 266, rh is 240 / 12 = 20 and nh is 19, leaving a one-pixel gap
    // between rows; rowY(60) is gb - 20.
    const int rows = std::max(highestNote - lowestNote + 1, 1);
    const int rh = std::max(1, (H - 26) / rows);
    const int nh = std::max(1, rh - 1);
    const int gh = rows * rh;
    const int gb = gh + headerHeight;
    auto rowY = [&](int note) { return gb - (note - lowestNote + 1) * rh; };
    for (int n = lowestNote; n <= highestNote; ++n)
    {
        auto colour = juce::Colour(MidiTools::isBlackKey(n) ? 0xFF909098 : 0xFFA0A0A8);
        // Saturation alternates by octave (n / 12 even or odd), so octaves are told apart across
        // the grid.
        g.setColour(colour.withSaturation((n / 12) % 2 == 0 ? 0.02f : 0.08f));
        g.fillRect(0, rowY(n), W, nh);
    }

    paintBars(g, gb, gh);

    // The product is numerator × 384 / denominator ticks, or 96 per quarter note: 4/4 gives
    // 4·4·24·1·1 = 384, and 6/8 gives 6·8·24·0.25 = 288. A zero numerator or denominator leaves 0.
    int ticksPerBar = 0;
    if (timeSignatureNumerator > 0 && timeSignatureDenominator > 0)
    {
        const double scale = 4.0 / timeSignatureDenominator;
        ticksPerBar = (int) ((double) timeSignatureNumerator * timeSignatureDenominator * 24.0 * scale * scale);
    }
    // Negative bar counts count as zero. timelineLeft and timelineRight are stored for mouseDrag,
    // which maps a pointer x back to ticks through them.
    timelineTicks = std::max(numberOfBars, 0) * ticksPerBar;
    timelineLeft = 0;
    timelineRight = W;

    // Every hit area is cleared before drawing, so a note not drawn this time (outside the note
    // range, or on an empty timeline) can't be hit; noteAt skips a hitArea[0] below zero.
    for (auto* note : converterModel->notes)
        std::fill(std::begin(note->hitArea), std::end(note->hitArea), -1);

    // Without a timeline there are no notes or handles to draw; the empty handle areas make
    // containsWithEdges refuse every click on them.
    if (timelineTicks <= 0)
    {
        startHandleArea = {};
        endHandleArea = {};
    }
    else
    {
        paintNotes(g, rowY, nh);

        const int xs = xOfTick(converterModel->startPositionInTicks, W);
        const int xe = xOfTick(converterModel->endPositionInTicks, W);
        // The start handle reaches right from its tick and the end handle left from its own, so
        // both lie between the two range lines.
        startHandleArea = {xs, 0, handleWidth, handleHeight};
        endHandleArea = {xe - handleWidth, 0, handleWidth, handleHeight};
        g.setColour(juce::Colours::white.withAlpha((juce::uint8) 0x99));
        g.fillRect(startHandleArea);
        g.fillRect(endHandleArea);
        g.setColour(juce::Colours::black);
        g.drawRect(startHandleArea, 1);
        g.drawRect(endHandleArea, 1);
        g.fillRect(xs - 1, 0, 2, 25);
        g.fillRect(xe - 1, 0, 2, 25);
    }

    // The strip below the grid is filled only when the rows leave enough height beneath them.
    if (H - gh >= 26)
    {
        g.setColour(juce::Colour(0xFF434343));
        g.fillRect(0, gb, W, H - gh - 25);
        g.setColour(juce::Colour(0xFF202020));
        g.fillRect(0, gb - 1, W, 1);
    }
    g.setColour(juce::Colour(0xFF202020));
    g.drawRect(0, 0, W, H, 1);
}

void MidiEditorComponent::paintBars(juce::Graphics& g, int gridBottom, int gridHeight)
{
    const int W = getWidth();
    // bw is the width of a bar in pixels; with no bars it is 0 and neither loop below draws.
    const double bw = numberOfBars > 0 ? (double) W / numberOfBars : 0.0;

    // A bar narrower than a pixel has no room for its number: none is drawn.
    g.setColour(juce::Colours::white.withAlpha((juce::uint8) 0xCC));
    if ((int) bw > 0)
        for (int b = 0; b < numberOfBars; ++b)
            g.drawText(juce::String(b + 1), (int) (b * bw + 5), 0, (int) bw, headerHeight,
                       juce::Justification::centredLeft, true);

    // Bars and beats closer than a pixel share a column, which is drawn once: a file of many
    // bars costs no more than the columns of the width. The bar lines are the graphics library's
    // dashed line of one pixel from the top: a pixel wide round each bar's x, its dashes on whole
    // rows from row 0 on. They are drawn as one pixel-wide fill for each column through a clip of
    // the dash rows, at the cost of one fill a column instead of one a dash.
    g.setColour(juce::Colour(0xCC202020));
    {
        juce::Graphics::ScopedSaveState clipped(g);
        juce::RectangleList<int> dashRows;
        // Rows 0–1, 4–5, 8–9 and so on are kept down to gridBottom, the last one cut short there.
        // reduceClipRegion returns false when nothing of them is visible, and then no line is
        // drawn.
        const int dash = (int) myDashLength[0], period = (int) (myDashLength[0] + myDashLength[1]);
        for (int y = 0; y < gridBottom; y += period)
            dashRows.addWithoutMerging({0, y, W, std::min(dash, gridBottom - y)});
        if (g.reduceClipRegion(dashRows))
        {
            // Bar x only grows with b, so comparing with the last x is enough to skip a column
            // already filled.
            int lastX = std::numeric_limits<int>::min();
            for (int b = 0; b < numberOfBars; ++b)
            {
                const int x = (int) (b * bw);
                if (x == lastX)
                    continue;
                lastX = x;
                g.fillRect(juce::Rectangle<float>((float) x - 0.5f, 0.0f, 1.0f, (float) gridBottom));
            }
        }
    }

    g.setColour(juce::Colour(0x19202020));
    if (timeSignatureNumerator > 0 && gridHeight > 0)
    {
        // Only the beats inside a bar get a line, since k starts at 1. With bw 100 and 4 beats,
        // bar 2 (x 200) gets lines at 224, 249 and 274. The drawn flags cover x from -1 to W;
        // lines outside that range are filled without the check.
        const double beatWidth = bw / timeSignatureNumerator;
        std::vector<bool> drawn((size_t) W + 2, false);
        for (int b = 0; b < numberOfBars; ++b)
            for (int k = 1; k < timeSignatureNumerator; ++k)
            {
                const int x = (int) (k * beatWidth + (int) (b * bw) - 1);
                if (x >= -1 && x <= W)
                {
                    if (drawn[(size_t) (x + 1)])
                        continue;
                    drawn[(size_t) (x + 1)] = true;
                }
                g.fillRect(x, headerHeight, 1, gridHeight);
            }
    }
}

void MidiEditorComponent::paintNotes(juce::Graphics& g, const std::function<int(int)>& rowY, int noteHeight)
{
    const int W = getWidth();
    // Label text is 70% of the note height, capped at 12.
    const auto labelFont = g.getCurrentFont().withHeight(std::min(0.7f * (float) noteHeight, 12.0f));
    g.setFont(labelFont);

    // The labels of one paint share their font and height: each label at each width is laid out
    // once, as the framework's drawText lays it out (curtailed with an ellipsis, centred left),
    // and drawn at every note that shows it. A label (the token without velocity) is made of the
    // note's trigger value, octave, strum and resume flag alone.
    using LabelKey = std::tuple<int, int, int, bool, int>;
    // The width is part of the key because curtailing with an ellipsis depends on it; the same
    // token in a narrower note is laid out again.
    std::map<LabelKey, juce::GlyphArrangement> labels;

    for (auto* note : converterModel->notes)
    {
        // Notes outside the shown range are skipped and keep the hit area of -1 set in paint.
        if (note->noteNumber < lowestNote || note->noteNumber > highestNote)
            continue;
        const int x1 = xOfTick(note->startTick, W);
        const int x2 = xOfTick(note->endTick, W);
        const int y = rowY(note->noteNumber);
        // The fill stops a pixel short of x2, so notes that touch stay apart on screen.
        const auto bounds = juce::Rectangle<int>(x1, y, x2 - x1 - 1, noteHeight);
        // Group ids outside the ten colours, including noGroup, are drawn in ungroupedColour.
        const bool grouped = note->groupId >= 0 && note->groupId < numberOfGroupColours;
        g.setColour(grouped ? groupColours[note->groupId] : ungroupedColour);
        g.fillRect(bounds);
        if (note == converterModel->currentlySelectedNote)
        {
            g.setColour(juce::Colours::black.withAlpha((juce::uint8) 0xB3));
            g.drawRect(bounds, 2);
        }
        const juce::Rectangle<int> labelArea(x1 + 2, y, std::max(x2 - x1 - 5, 1), noteHeight);
        // Ungrouped notes get no label, and labels outside the clip region are neither laid out
        // nor drawn.
        if (note->groupId != MidiConverterNoteModel::noGroup && g.clipRegionIntersects(labelArea))
        {
            auto [label, isNew] = labels.try_emplace(LabelKey{note->triggerValue, note->octave, note->strum,
                                                              note->resumePlayingNotes, labelArea.getWidth()});
            if (isNew)
            {
                const auto text = note->getString(0, 127);
                label->second.addCurtailedLineOfText(labelFont, text, 0.0f, 0.0f, (float) labelArea.getWidth(), true);
                label->second.justifyGlyphs(0, label->second.getNumGlyphs(), 0.0f, 0.0f, (float) labelArea.getWidth(),
                                            (float) noteHeight, juce::Justification::centredLeft);
            }
            g.setColour(juce::Colours::white);
            label->second.draw(g, juce::AffineTransform::translation((float) labelArea.getX(), (float) y));
        }
        // hitArea holds inclusive left, top, right and bottom; the bottom is y + noteHeight, a row
        // below the fill.
        note->hitArea[0] = x1;
        note->hitArea[1] = y;
        note->hitArea[2] = x2 - 1;
        note->hitArea[3] = y + noteHeight;
    }
}

// Returns the first note, in the model's order, whose hit area from the last paint contains the
// point, edges included.
MidiConverterNoteModel* MidiEditorComponent::noteAt(juce::Point<int> point) const
{
    for (auto* note : converterModel->notes)
        if (note->hitArea[0] >= 0 && point.x >= note->hitArea[0] && point.x <= note->hitArea[2] &&
            point.y >= note->hitArea[1] && point.y <= note->hitArea[3])
            return note;
    return nullptr;
}

namespace
{
    /** Edges included, unlike juce::Rectangle::contains. */
    bool containsWithEdges(const juce::Rectangle<int>& area, juce::Point<int> point)
    {
        // Example: an area at x 10 with width 8 has getRight 18, and a point at x 18 is inside
        // here. An empty area contains nothing.
        return !area.isEmpty() && point.x >= area.getX() && point.x <= area.getRight() && point.y >= area.getY() &&
               point.y <= area.getBottom();
    }
}

void MidiEditorComponent::mouseDown(const juce::MouseEvent& event)
{
    const auto point = event.getPosition();
    // dragMode 0 is no drag, 1 the start handle and 2 the end handle; mouseDrag reads it.
    dragMode = 0;
    if (containsWithEdges(startHandleArea, point))
    {
        dragMode = 1;
        // The offset keeps the grab point: the start handle's left edge is its line, so a press at
        // 104 on a handle at 100 gives 4, and a drag to 150 puts the line at 146.
        dragOffset = point.x - startHandleArea.getX();
        return;
    }
    if (containsWithEdges(endHandleArea, point))
    {
        dragMode = 2;
        // For the end handle, the offset is measured from its right edge, which is its line (xe).
        dragOffset = point.x - endHandleArea.getX() - handleWidth;
        return;
    }
    auto* note = noteAt(point);
    if (note == nullptr)
        return;
    if (note != converterModel->currentlySelectedNote)
        converterModel->setCurrentlySelectedNote(note);
    // Pressing a note always gives it the current group, even when it is already selected.
    note->setGroupId(converterModel->currentGroupId);

    // Any press on a note closes menus still open before a new one may open.
    juce::PopupMenu::dismissAllActiveMenus();
    if (event.mods.isRightButtonDown())
        showNoteMenu(*note);
}

void MidiEditorComponent::mouseDrag(const juce::MouseEvent& event)
{
    const auto point = event.getPosition();
    if (dragMode == 1 || dragMode == 2)
    {
        const int span = timelineRight - timelineLeft;
        if (span <= 0)
            return;
        // The 64-bit product keeps timelineTicks × pixels from overflowing int. Example: 1536
        // ticks over width 1000 and a line at x 250 give tick 384.
        const int tick = (int) ((juce::int64) timelineTicks * (point.x - dragOffset - timelineLeft) / span);
        if (dragMode == 1)
            converterModel->setStartPositionInTicks(tick);
        else
            converterModel->setEndPositionInTicks(tick);
        repaint();
        return;
    }
    // Dragging across notes gives each note the pointer passes over the current group, one note
    // per drag event.
    if (auto* note = noteAt(point))
    {
        if (note != converterModel->currentlySelectedNote)
            converterModel->setCurrentlySelectedNote(note);
        note->setGroupId(converterModel->currentGroupId);
    }
}

void MidiEditorComponent::mouseDoubleClick(const juce::MouseEvent& event)
{
    if (auto* note = noteAt(event.getPosition()))
    {
        if (note != converterModel->currentlySelectedNote)
            converterModel->setCurrentlySelectedNote(note);
        // A double click takes the note out of every group; its label disappears on the next
        // paint.
        note->setGroupId(MidiConverterNoteModel::noGroup);
    }
}

void MidiEditorComponent::showNoteMenu(MidiConverterNoteModel& note)
{
    juce::PopupMenu menu;
    menu.addItem(resetItem, "Reset");
    menu.addSeparator();
    menu.addItem(copyItem, "Copy");
    menu.addItem(pasteItem, "Paste");
    menu.addSeparator();
    menu.addItem(resumeItem, "Resume playing notes", true, note.resumePlayingNotes);
    menu.addSeparator();

    juce::PopupMenu strum;
    for (int i = 0; i < (int) std::size(strumValues); ++i)
        strum.addItem(firstStrumItem + i,
                      strumValues[i] == 0 ? juce::String("Strum 0") : signedText("Strum ", strumValues[i]), true,
                      note.strum == strumValues[i]);
    menu.addSubMenu("Strum", strum);

    juce::PopupMenu octave;
    for (int i = 0; i < (int) std::size(octaveValues); ++i)
        octave.addItem(firstOctaveItem + i,
                       octaveValues[i] == 0 ? juce::String("Octave 0") : signedText("Octave ", octaveValues[i]), true,
                       note.octave == octaveValues[i]);
    menu.addSubMenu("Octave", octave);
    menu.addSeparator();

    juce::PopupMenu more;
    for (int i = 0; i < (int) std::size(triggerValues); ++i)
    {
        const int value = triggerValues[i];
        // The first eleven trigger values go in the main menu and the rest in "More", split by a
        // separator before index 16 (-6).
        auto& target = i < 11 ? menu : more;
        if (i == 16)
            more.addSeparator();
        target.addItem(firstTriggerItem + i, value == 0 ? juce::String("0") : signedText("", value), true,
                       note.triggerValue == value);
    }
    menu.addSubMenu("More", more);
    menu.addSeparator();

    // The choice comes later, from the message loop: the click returns at once, and a host that
    // delivered it inside a call of its own loop goes on running while the menu is open. It is
    // for the note the menu was opened on, and does nothing once that note or the piano roll has
    // gone, or a host restore replaced the pattern the converter writes into.
    const auto answer = LateAnswer::inView(*this, instanceModel);
    PopupMenus::get().show(menu, *this, nullptr,
                           answer.then(
                               [this, chosenNote = juce::WeakReference<MidiConverterNoteModel>(&note)](int result)
                               {
                                   if (auto* alive = chosenNote.get())
                                       applyNoteMenuResult(*alive, result);
                               }));
}

void MidiEditorComponent::applyNoteMenuResult(MidiConverterNoteModel& note, int result)
{
    // A dismissed menu reports 0, which matches no branch. Example: id 11 is strumValues[6] = 0,
    // and id 23 is trigger +5.
    if (result == resetItem)
    {
        note.setTriggerValue(0);
        note.setOctave(0);
        note.setStrum(0);
        note.setResumePlayingNotes(false);
    }
    else if (result == copyItem)
        converterModel->copyNoteData(&note);
    else if (result == pasteItem)
        converterModel->pasteNoteData(&note);
    else if (result == resumeItem)
        note.setResumePlayingNotes(!note.resumePlayingNotes);
    else if (result >= firstStrumItem && result < firstStrumItem + (int) std::size(strumValues))
        note.setStrum(strumValues[result - firstStrumItem]);
    else if (result >= firstOctaveItem && result < firstOctaveItem + (int) std::size(octaveValues))
        note.setOctave(octaveValues[result - firstOctaveItem]);
    else if (result >= firstTriggerItem && result < firstTriggerItem + (int) std::size(triggerValues))
        note.setTriggerValue(triggerValues[result - firstTriggerItem]);
}

bool MidiEditorComponent::keyPressed(const juce::KeyPress& key)
{
    auto* note = converterModel->currentlySelectedNote;
    // Without a selected note the key is passed on by returning false.
    if (note == nullptr)
        return false;
    const auto mods = key.getModifiers().withoutMouseButtons();
    // Only Cmd or Ctrl alone counts; Shift, Alt or both together make the key go elsewhere.
    const bool commandOnly = mods == juce::ModifierKeys(juce::ModifierKeys::commandModifier) ||
                             mods == juce::ModifierKeys(juce::ModifierKeys::ctrlModifier);
    if (!commandOnly)
        return false;
    // The key code names the key; the text character is what it types, and a window delivers a
    // letter typed with Ctrl as its control character (Ctrl+C types 3).
    const auto letter = juce::CharacterFunctions::toLowerCase((juce::juce_wchar) key.getKeyCode());
    if (letter == 'c')
    {
        converterModel->copyNoteData(note);
        return true;
    }
    if (letter == 'v')
    {
        converterModel->pasteNoteData(note);
        return true;
    }
    return false;
}

bool MidiEditorComponent::isInterestedInFileDrag(const juce::StringArray& files)
{
    // Exactly one file is accepted; its name after the last '/' must end in .mid or .midi, in any
    // letter case.
    if (files.size() != 1)
        return false;
    const auto name = files[0].fromLastOccurrenceOf("/", false, false);
    return name.matchesWildcard("*.mid", true) || name.matchesWildcard("*.midi", true);
}

void MidiEditorComponent::fileDragEnter(const juce::StringArray&, int, int)
{
    isFileDragOver = true;
    repaint();
}

void MidiEditorComponent::fileDragExit(const juce::StringArray&)
{
    isFileDragOver = false;
    repaint();
}

void MidiEditorComponent::filesDropped(const juce::StringArray& files, int, int)
{
    isFileDragOver = false;
    repaint();
    // The drop is checked again, and a relative path or a path that isn't an existing file is
    // ignored.
    if (files.size() != 1 || !juce::File::isAbsolutePath(files[0]))
        return;
    const juce::File file(files[0]);
    if (file.existsAsFile())
        converterModel->loadMidiFile(file, this);
}
