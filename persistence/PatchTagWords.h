#pragma once

#include <juce_core/juce_core.h>

class PageModel;
class PatternModel;
class StepData;

/** The plain tag words of a generator page ("monophonic", "syncopated", "upwardMelody"...):
    voicing, rhythmic placement, density, articulation and melodic shape of the page's active
    patterns. One object gathers the facts of one page; `describe` is the whole job.

    Reads the page only. Any thread that may read the page.
*/
class PatchTagWords
{
public:
    /** Ticks per quarter note. */
    static constexpr int ticksPerBeat = 96;
    /** Pages whose densest active pattern sounds on fewer than this share of its steps are
        "minimalistic". */
    static constexpr double minimalisticDensity = 0.15;
    /** Pages whose longest note lasts at most this many quarter notes are "stabs". */
    static constexpr double stabsMaxNoteLength = 0.3;
    /** Melodic note values beyond this distance from the chord make a page "highRange". */
    static constexpr int highRangeNoteValue = 4;
    /** This many octave-shifted notes make a page "highRange". */
    static constexpr int highRangeOctaveJumps = 2;

    /** The words of `page`, in the fixed order of the word table; "scaleUse" only when
        `allowScaleUse` is set. Empty when the page has no active top-level pattern.
    */
    static juce::StringArray describe(const PageModel& page, bool allowScaleUse);

    /** The step length in ticks that the analysis uses: `noteLength`, but 1 for 0. */
    static int getEffectiveNoteLength(int noteLength);

    /** Steps per beat of a pattern with steps of `noteLength` ticks: the integer quotient
        96 / effective note length, at least 1. */
    static int getStepsPerBeat(int noteLength);

private:
    /** Working values of the pattern being read; reset for each active pattern. */
    struct PatternPass
    {
        int mode = 0;
        int noteLength = 1;
        bool triplet = false;
        int stepsPerBeat = 1;
        int halfBeat = 0;
        int sounding = 0;
        bool noteOpen = false;
        bool leading = true;
        int leadingEmpty = 0;
        int runLength = 0;
        double previousVelocity = -1.0;
        int previousValue = 0;
        int risingRun = 0;
        int fallingRun = 0;
    };

    PatchTagWords() = default;

    void readPattern(PatternModel& pattern);
    void readNoteStep(const StepData& step, int index, PatternPass& pass);
    void endNote(PatternPass& pass);
    juce::StringArray getWords(bool allowScaleUse) const;

    bool allChords = true;
    bool noChords = true;
    bool singleLine = true;
    int otherModeCount = 0;
    bool tripletFound = false;
    int staccatoCount = 0;
    bool onBeat = false;
    bool onHalfBeat = false;
    bool offGrid = false;
    double maxDensity = 0.0;
    /** In quarter notes. */
    double maxNoteLength = 0.0;
    int dynamicCount = 0;
    bool strumFound = false;
    int octaveJumpCount = 0;
    bool inversionsFound = false;
    int melodicNoteCount = 0;
    int maxAbsNoteValue = 0;
    bool upwardFound = false;
    bool downwardFound = false;
    int needsScaleCount = 0;
};
