#pragma once

#include <juce_core/juce_core.h>

class PageScriptScratchPage;

/** The page the chord progression transformation renders to give chords without a bass one of
    their own. Played with the instance transformer "0,0,20,0,0,0,0_" (add a bass, then keep it
    close to the tonic or the previous bass), it plays each input chord as one block chord that
    lasts as long as the chord.

    The page is described by the readable definition below and built as a chord-transforming
    page container ("ztp1") by the system's own page model and page XML writer.
*/
class BuiltInBassPage
{
public:
    /** A new chord restarts the page, so every chord starts its block chord on its own tick. */
    static constexpr int triggerType = 1; // PageModel::triggerChordsRestart
    /** One step: the whole input chord at once (full-chord mode). */
    static constexpr const char* patternString = "0";
    static constexpr int patternMode = 2; // PatternModel::modeFullChord
    /** The block chord is held as long as a pattern note may last (16 bars); the next chord's
        restart or the end of the input ends it. */
    static constexpr int noteLengthTicks = 96 * 4 * 16;
    static constexpr const char* containerTypeId = "ztp1";

    /** Builds the page on the generator's working page and returns it as a text container. Any
        thread but the audio thread. */
    static juce::String buildContainer(PageScriptScratchPage& workingPage);
};
