/*
 * Turns a page's patterns into descriptive tag words. describe makes a fresh PatchTagWords for
 * each call and counts the patterns that need a scale. readPattern walks each active pattern's
 * steps and tracks the note still sounding in a PatternPass. It hands note steps to readNoteStep,
 * and endNote records each finished note's length in quarter notes. The findings gather in the
 * object's fields, and getWords turns them into words only after every pattern has been read.
 */
#include "persistence/PatchTagWords.h"

#include "core/PageModel.h"
#include "core/PatternModel.h"
#include "persistence/PresetTagAnalysis.h"

#include <cstdlib>

namespace
{
    bool hasOption(const StepData& step, const char* key)
    {
        return step.getExtraDataValues(key) != nullptr;
    }
}

juce::StringArray PatchTagWords::describe(const PageModel& page, bool allowScaleUse)
{
    // A page without active top-level patterns gets no words at all, not even the default ones.
    if (page.getActiveToplevelPatternIDs(false).isEmpty())
        return {};

    PatchTagWords words;
    for (auto* pattern : page.getPatternModels())
    {
        // Every pattern counts toward the scale need, active or not; only active ones are read.
        if (PresetTagAnalysis::patternNeedsAScale(*pattern, page.patternTriggerType))
            ++words.needsScaleCount;
        if (pattern->active != 0)
            words.readPattern(*pattern);
    }
    return words.getWords(allowScaleUse);
}

int PatchTagWords::getEffectiveNoteLength(int noteLength)
{
    // A file may hold a note length of 0, which has no steps per beat; it counts as the
    // shortest step there is.
    return noteLength == 0 ? 1 : noteLength;
}

int PatchTagWords::getStepsPerBeat(int noteLength)
{
    // Integer division: a note length longer than a beat gives 0 steps, which jmax raises to 1.
    return juce::jmax(1, ticksPerBeat / getEffectiveNoteLength(noteLength));
}

void PatchTagWords::readPattern(PatternModel& pattern)
{
    PatternPass pass;
    pass.mode = pattern.mode;
    pass.noteLength = getEffectiveNoteLength(pattern.noteLength);
    pass.triplet = PresetTagAnalysis::isTripletNoteLength(pattern.noteLength);
    pass.stepsPerBeat = getStepsPerBeat(pattern.noteLength);
    pass.halfBeat = pass.stepsPerBeat / 2;
    tripletFound = tripletFound || pass.triplet;

    if (pattern.mode == PatternModel::modeFullChord)
    {
        noChords = false;
    }
    else
    {
        // A second pattern that is not a full-chord pattern means two lines at once, so the page
        // is no longer single-line.
        allChords = false;
        if (otherModeCount > 0)
            singleLine = false;
        ++otherModeCount;
    }

    const int length = pattern.length;
    for (int i = 0; i < length; ++i)
    {
        const auto* step = pattern.getStepDataForStep(i, false);
        if (step == nullptr)
            continue;

        if (hasOption(*step, "#"))
            ++staccatoCount;

        if (step->isStop)
        {
            ++staccatoCount;
            if (pass.noteOpen)
                endNote(pass);
            pass.noteOpen = false;
            pass.leading = false;
            continue; // a stop step closes nothing at the pattern's end
        }

        if (step->isEmpty)
        {
            // Empty steps before the first note are counted so that the last note can wrap around
            // into them.
            if (pass.leading)
                ++pass.leadingEmpty;
            if (pass.noteOpen)
            {
                ++pass.sounding;
                ++pass.runLength;
            }
        }
        else if (step->isNote)
        {
            readNoteStep(*step, i, pass);
        }

        // The last note sounds on through the empty steps at the start of the pattern.
        if (i == length - 1 && pass.noteOpen)
        {
            // With 8 steps, notes at steps 2 and 6 and the rest empty, the leading count is 2 and
            // the last note runs 6, 7, 0, 1: a run length of 4.
            pass.runLength += pass.leadingEmpty;
            pass.sounding += pass.leadingEmpty;
            endNote(pass);
        }
    }

    // Density is sounding steps over pattern length; the page keeps the highest among its active
    // patterns.
    if (length > 0)
        maxDensity = juce::jmax(maxDensity, (double) pass.sounding / (double) length);
}

void PatchTagWords::readNoteStep(const StepData& step, int index, PatternPass& pass)
{
    if (hasOption(step, "r"))
        singleLine = false;

    if (pass.noteOpen)
        endNote(pass);

    // With 4 steps per beat, index 6 gives position 2, the half beat; index 5 gives 1, off the
    // grid. A triplet pattern has no half beat, so every position but 0 is off the grid.
    const int position = index % pass.stepsPerBeat;
    if (position == 0)
        onBeat = true;
    else if (!pass.triplet && position == pass.halfBeat)
        onHalfBeat = true;
    else
        offGrid = true;

    if (step.octaveShift != 0 || hasOption(step, "o"))
        ++octaveJumpCount;

    int velocityChange = 0;
    // An explicit "v" option counts as a change without updating the previous velocity. Otherwise
    // a negative previous velocity means no earlier note, so the first note never counts.
    if (hasOption(step, "v"))
    {
        velocityChange = 1;
    }
    else
    {
        if (pass.previousVelocity >= 0.0 && pass.previousVelocity != step.velocity)
            velocityChange = 1;
        pass.previousVelocity = step.velocity;
    }

    const bool melodic = step.noteValue != 0 || hasOption(step, "n") || hasOption(step, "m");
    // In a full-chord pattern a note value marks an inversion, not a melody.
    if (melodic && pass.mode == PatternModel::modeFullChord)
    {
        inversionsFound = true;
    }
    else if (melodic)
    {
        const int value = step.noteValue;
        maxAbsNoteValue = juce::jmax(maxAbsNoteValue, std::abs(value));
        // An equal value keeps both runs, and a move the other way resets a run. From a previous
        // value of 0, then 2, then 5, the rising run reaches 2 and sets upwardFound.
        pass.risingRun =
            value > pass.previousValue ? pass.risingRun + 1 : (value == pass.previousValue ? pass.risingRun : 0);
        pass.fallingRun =
            value < pass.previousValue ? pass.fallingRun + 1 : (value == pass.previousValue ? pass.fallingRun : 0);
        upwardFound = upwardFound || pass.risingRun > 1;
        downwardFound = downwardFound || pass.fallingRun > 1;
        ++melodicNoteCount;
        pass.previousValue = value;
    }

    ++pass.sounding;
    dynamicCount += velocityChange;

    if (step.strum != 0 || hasOption(step, "s"))
        strumFound = true;

    pass.noteOpen = true;
    pass.leading = false;
    pass.runLength = 1;
}

void PatchTagWords::endNote(PatternPass& pass)
{
    // Three steps of a note length of half a beat make 1.5 quarter notes.
    const double quarterNotes = pass.runLength * pass.noteLength / (double) ticksPerBeat;
    maxNoteLength = juce::jmax(maxNoteLength, quarterNotes);
    pass.runLength = 0;
}

juce::StringArray PatchTagWords::getWords(bool allowScaleUse) const
{
    juce::StringArray words;

    // Exactly one texture word is chosen, with all-chord patterns taking precedence.
    if (allChords)
        words.add("chords");
    else if (noChords && singleLine)
        words.add("monophonic");
    else if (noChords)
        words.add("polyphonic");
    else
        words.add("chordsAndMelody");

    // "irregular" needs notes only off the grid; any half-beat or off-grid note otherwise makes
    // the rhythm syncopated.
    if (!onBeat && !onHalfBeat && offGrid)
        words.add("irregular");
    else if (onHalfBeat || offGrid)
        words.add("syncopated");
    else
        words.add("beatFocused");

    if (maxDensity < minimalisticDensity)
        words.add("minimalistic");
    if (tripletFound)
        words.add("triplet");
    words.add(staccatoCount > 0 ? "staccato" : "legato");
    if (dynamicCount > 0)
        words.add("dynamic");
    if (strumFound)
        words.add("strum");
    if (octaveJumpCount > 0)
        words.add("octaveJumps");
    if (inversionsFound)
        words.add("inversions");
    words.add(melodicNoteCount > 0 ? "melodic" : "monotonic");
    if (maxNoteLength <= stabsMaxNoteLength)
        words.add("stabs");
    if (upwardFound)
        words.add("upwardMelody");
    if (downwardFound)
        words.add("downwardMelody");
    // A wide note value or enough octave jumps both count as a high range.
    if (maxAbsNoteValue > highRangeNoteValue || octaveJumpCount >= highRangeOctaveJumps)
        words.add("highRange");
    if (allowScaleUse && needsScaleCount > 0)
        words.add("scaleUse");
    return words;
}
