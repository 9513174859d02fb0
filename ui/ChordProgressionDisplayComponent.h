#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class ChordProgressionModel;
class GeneratorModel;
class PluginModel;

/** The transformed chord progression as a piano roll on the review page: bar numbers across the
    top, one row per note of the drawn range, the chords as bars (the chord under the cursor in
    green), and a line at the bottom with what the MIDI importer changed. While the host plays the
    cursor follows the player; a click puts it under the mouse, and a right-click opens the menu
    that edits the clicked chord (invert, move or replace its bass) and re-voices the progression.

    The review view owns it, sets its range, bars and cursor and starts its 75 ms timer. Message
    thread only.
*/
class ChordProgressionDisplayComponent : public juce::Component, public juce::Timer
{
public:
    static constexpr juce::uint32 backgroundColour = 0xff3a3a3a;
    static constexpr juce::uint32 bandColour = 0xff5e5e5e;
    static constexpr juce::uint32 lineColour = 0xff202020;
    static constexpr juce::uint32 whiteKeyRowColour = 0xff464646;
    static constexpr juce::uint32 blackKeyRowColour = 0xff3e3e3e;
    static constexpr juce::uint32 beatLineColour = 0xff3a3a3a;
    static constexpr juce::uint32 cursorNoteColour = 0xff00a65b;
    static constexpr juce::uint32 noteColour = 0xffc89f0e;
    static constexpr juce::uint32 noticesTextColour = 0xffd4d4d4;
    static constexpr int topBandHeight = 25;
    /** Rows get (height - gridMargin) / rows pixels each. */
    static constexpr int gridMargin = 50;
    static constexpr int shadowHeight = 4;
    static constexpr float noticesFontHeight = 14.0f;
    /** The player is polled this often while the review page is shown. */
    static constexpr int timerIntervalMs = 75;
    /** The cursor goes this long after the host stopped. */
    static constexpr int cursorClearDelayMs = 100;

    /** Where rows and notes lie for a display of that size and note range. */
    struct Geometry
    {
        int rows = 0, rowHeight = 0, noteHeight = 0, gridHeight = 0, gridBottom = 0, bottomSpace = 0;
        int lowestNote = 0;
        /** y of the row of note `n`; higher notes lie higher. */
        int rowY(int n) const { return (int) (gridBottom - (n - lowestNote + 1) * rowHeight); }
        /** The notices area below the grid; empty when there is no room for it. */
        juce::Rectangle<int> noticesArea(int width) const;
    };
    static Geometry geometryFor(int width, int height, int lowestNote, int highestNote);

    /** `model` is not owned and outlives the display; its generator model must exist. The timer
        is not started here. */
    explicit ChordProgressionDisplayComponent(PluginModel& model);
    ~ChordProgressionDisplayComponent() override;

    void mouseDown(const juce::MouseEvent&) override;
    void paint(juce::Graphics&) override;
    void resized() override {}
    /** Follows the host-synced player: the cursor moves while it plays and is cleared
        `cursorClearDelayMs` after it stopped. */
    void timerCallback() override;

    /** The menu of a right-click: the edits of ChordProgressionEdits by their item ids. */
    static void fillEditMenu(juce::PopupMenu& menu);
    /** Applies the menu's item `item` (0: nothing) to the chord at `cursor` (a share of the
        width, as `cursorPosition`) through the chord progression model
        (ChordProgressionModel::applyEdit). */
    void applyEditMenuItem(int item, double cursor);

    PluginModel* pluginModel;
    GeneratorModel* generatorModel;
    ChordProgressionModel* chordProgressionModel;
    /** The player was playing at the last timer tick. */
    bool wasPlaying = false;
    /** The drawn note range: lowest and highest row. */
    int lowestNote = 0;
    int highestNote = 127;
    /** Bars across the width. */
    int numberOfBars = 1;
    /** The cursor as a share of the progression's length (0 to 1); -1: no cursor. */
    double cursorPosition = -1.0;

private:
    /** Clears the cursor once, `cursorClearDelayMs` after the player stopped, unless it plays
        again by then. */
    struct CursorClearTimer : juce::Timer
    {
        explicit CursorClearTimer(ChordProgressionDisplayComponent& d) : display(d) {}
        void timerCallback() override;
        ChordProgressionDisplayComponent& display;
    };
    CursorClearTimer cursorClearTimer{*this};

    bool playerIsPlaying() const;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(ChordProgressionDisplayComponent)
};
