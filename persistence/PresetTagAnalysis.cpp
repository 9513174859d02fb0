/*
 * Builds the automatic tags of a page preset. getAutomaticTags returns nothing for a page without
 * active top-level patterns; otherwise it adds a trigger tag and a group-count tag. It then takes
 * one pass of gatherFacts over all patterns to choose a pattern-kind tag and seven yes-or-no fact
 * tags through choose. isTripletNoteLength and patternNeedsAScale are the rules that pass applies.
 */
#include "persistence/PresetTagAnalysis.h"

#include "core/PageModel.h"
#include "core/PatternModel.h"

namespace
{
    /** The facts of the table of fact tags, gathered in one pass over the page's patterns. */
    struct PageFacts
    {
        bool triplets = false;
        bool stopSymbols = false;
        bool volumeChanges = false;
        bool strum = false;
        bool octaveJumps = false;
        bool melodicNotes = false;
        bool needsAScale = false;
        int activePatterns = 0;
        int fullChordPatterns = 0;
    };

    PageFacts gatherFacts(const PageModel& page)
    {
        PageFacts facts;
        // patternNeedsAScale is asked of every pattern, active or not, before the active check;
        // every other fact comes only from active patterns.
        for (auto* pattern : page.getPatternModels())
        {
            if (PresetTagAnalysis::patternNeedsAScale(*pattern, page.patternTriggerType))
                facts.needsAScale = true;
            if (pattern->active == 0)
                continue;

            ++facts.activePatterns;
            if (pattern->mode == PatternModel::modeFullChord)
                ++facts.fullChordPatterns;
            if (PresetTagAnalysis::isTripletNoteLength(pattern->noteLength))
                facts.triplets = true;

            for (int i = 0; i < pattern->length; ++i)
            {
                const auto* step = pattern->getStepDataForStep(i, false);
                // A step index without step data gives nullptr and adds no fact.
                if (step == nullptr)
                    continue;
                // Stop symbols count on any step; the four facts below come only from note steps.
                if (step->isStop)
                    facts.stopSymbols = true;
                if (!step->isNote)
                    continue;
                // Any velocity other than exactly 1.0 counts, so one step at 0.8 sets the fact.
                facts.volumeChanges = facts.volumeChanges || step->velocity != 1.0;
                facts.strum = facts.strum || step->strum != 0;
                facts.octaveJumps = facts.octaveJumps || step->octaveShift != 0;
                facts.melodicNotes = facts.melodicNotes || step->noteValue != 0;
            }
        }
        return facts;
    }

    juce::String choose(bool fact, const char* whenTrue, const char* otherwise)
    {
        return fact ? whenTrue : otherwise;
    }
}

juce::StringArray PresetTagAnalysis::getAutomaticTags(const PageModel& page)
{
    const auto toplevelPatterns = page.getActiveToplevelPatternIDs(false);
    if (toplevelPatterns.isEmpty())
        return {};

    juce::StringArray tags;
    switch (page.patternTriggerType)
    {
        case PageModel::triggerSingleNotes: tags.add("Trigger:Single notes"); break;
        case PageModel::triggerChordsRestart: tags.add("Trigger:Chords (Restart)"); break;
        case PageModel::triggerChordsSequence: tags.add("Trigger:Chords (Sequence)"); break;
        // Other trigger types add no trigger tag, so the list is one tag shorter.
        default: break;
    }

    // The trailing blank of the second text is part of the stored tag.
    tags.add(toplevelPatterns.size() == 1 ? "Patterns:One pattern group" : "Patterns:Many pattern groups ");

    const auto facts = gatherFacts(page);
    // Example: with 3 active patterns, 3 full-chord patterns give "Only chords", 0 give "Only
    // melodic", and 1 or 2 give the mixed tag.
    if (facts.fullChordPatterns == facts.activePatterns)
        tags.add("Patterns:Only chords");
    else if (facts.fullChordPatterns == 0)
        tags.add("Patterns:Only melodic");
    else
        tags.add("Patterns:Mixed chords + melodic");

    tags.add(choose(facts.triplets, "Rhythm:Contains triplets", "Rhythm:Without triplets"));
    tags.add(choose(facts.stopSymbols, "Rhythm:Contains stop symbols", "Rhythm:Without stop symbols"));
    tags.add(choose(facts.volumeChanges, "Rhythm:Contains volume changes", "Rhythm:Without volume changes"));
    tags.add(choose(facts.strum, "Rhythm:Contains strum", "Rhythm:Without strum"));
    tags.add(choose(facts.octaveJumps, "Melody:Contains octave jumps", "Melody:Without octave jumps"));
    tags.add(choose(facts.melodicNotes, "Melody:Contains melodic notes", "Melody:Without melodic notes"));
    tags.add(choose(facts.needsAScale, "Melody:Needs a scale", "Melody:Needs no scale"));
    return tags;
}

bool PresetTagAnalysis::isTripletNoteLength(int noteLength)
{
    // Example: 32 is in the table and gives true; 24 is not and gives false.
    for (int triplet : tripletNoteLengths)
        if (noteLength == triplet)
            return true;
    return false;
}

bool PresetTagAnalysis::patternNeedsAScale(PatternModel& pattern, int triggerType)
{
    // Any mode but these two needs a scale whatever the trigger type.
    if (pattern.mode != PatternModel::modeInput && pattern.mode != PatternModel::modeFullChord)
        return true;
    // With single-note triggering the && stops early, so the transformer is not asked and its
    // flags are not recomputed.
    return triggerType != PageModel::triggerSingleNotes && pattern.inputTransformer.calculateNeedsAScale();
}
