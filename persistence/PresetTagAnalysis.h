#pragma once

#include <juce_core/juce_core.h>

class PageModel;
class PatternModel;

/** The automatic tags of a page preset, worked out from the page's trigger type, its pattern
    groups and the modes, note lengths and steps of its patterns. Each tag is a category, a colon
    and a name ("Rhythm:Contains triplets"). Also holds the rules shared with the generator's
    tag words (PatchTagWords).

    Reads the page only; the caller keeps the page quiet and away from other threads. Any thread.
*/
class PresetTagAnalysis
{
public:
    /** Note lengths in ticks (96 per quarter note) of the triplets from 128th-note to
        quarter-note triplets. */
    static constexpr int tripletNoteLengths[] = {2, 4, 8, 16, 32, 64};

    /** The automatic tags of `page`, in this order: the trigger tag (trigger types 0 to 2
        only), the group tag, the pattern-kind tag and one tag of each of the seven step and
        scale facts. Empty when the page has no active top-level pattern.
    */
    static juce::StringArray getAutomaticTags(const PageModel& page);

    /** True when a step length of `noteLength` ticks makes a pattern a triplet pattern. */
    static bool isTripletNoteLength(int noteLength);

    /** True when `pattern` needs a scale on a page of trigger type `triggerType`: its mode is
        neither "Input" (1) nor "Input (together)" (2), or the trigger type is not 0 and the
        pattern's own transformer uses the scale. Recomputes the transformer's flags.
    */
    static bool patternNeedsAScale(PatternModel& pattern, int triggerType);
};
