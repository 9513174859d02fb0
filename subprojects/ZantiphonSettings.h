#pragma once

#include <juce_core/juce_core.h>

#include <array>

/** The settings one generation of the chord-transforming sub-project reads, taken from its
    parameters on the shown page before the page is rebuilt. Plain values; any thread.
*/
struct ZantiphonSettings
{
    /** The settings of one pattern row. */
    struct Row
    {
        /** The concept name (the row's "Pattern"); "Nothing" or an unknown concept adds nothing. */
        juce::String concept;
        /** Factor on every note's velocity, 0..1 (1 leaves them). */
        double velocity = 1.0;
        /** Octaves added to every pattern of the row, -3..3. */
        int octaveShift = 0;
        /** "On": the patterns repeat normally; otherwise they stop at their end. */
        bool repeatOn = true;
        /** "2x", "1x" or "0.5x". */
        juce::String speed = "1x";
        bool solo = false;
        bool mute = false;
        /** MIDI channel 1..16. */
        int channel = 1;
        /** A pattern string the user made with the row's Edit button, or empty. */
        juce::String ownPattern;
        /** The row's chord transformer text, or empty. */
        juce::String inputTransform;
        /** The row's two effects (ZantiphonEffects names). */
        juce::String fx1 = "Nothing";
        juce::String fx2 = "Nothing";
    };

    /** The rows in the order generation builds them. */
    enum RowIndex
    {
        chordsRow,
        topRow,
        bottomRow,
        extraRow,
        numberOfRows
    };
    std::array<Row, numberOfRows> rows;

    /** The operation mode that restarts the patterns at every chord change. */
    static constexpr const char* restartOnChordChange = "Restart on chord change";
    /** restartOnChordChange gives trigger type 1, anything else 2. */
    juce::String operationMode = restartOnChordChange;
    /** "Constant direction" gives arpeggio type 0, anything else 1. */
    juce::String arpMode = "Constant direction";
    bool tripletize = false;
    /** The page's chord transformer text, or empty. */
    juce::String globalInputTransform;
    /** The page-wide effects (list "fx"). */
    juce::String fx1 = "Nothing";
    juce::String fx2 = "Nothing";

    /** The leading decimal number of a channel text, limited to 1..16; a text that does not
        start with a digit gives channel 1. */
    static int channelFromText(const juce::String& text)
    {
        if (!juce::CharacterFunctions::isDigit(text[0]))
            return 1;
        return juce::jlimit(1, 16, text.getIntValue());
    }
};
