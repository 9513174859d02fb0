#pragma once

#include <juce_core/juce_core.h>

class PatternTransformer;

/** The effects (FX) of the chord-transforming sub-project: their names, the option lists that
    offer them, and what each does to one pattern.

    Every effect edits the pattern through its `PatternTransformer` (whose seed makes the random
    effects repeatable) or directly through the pattern's steps. Message thread, like every edit
    of a pattern that a page shows.
*/
class ZantiphonEffects
{
public:
    /** No effect; the first item of every list. */
    static constexpr const char* nothing = "Nothing";
    /** A separator line in the combo boxes. */
    static constexpr const char* separator = "--------";
    /** A page-wide choice that lets one melody row sound per pass (handled by generation). */
    static constexpr const char* pickOnlyOneMelodyRow = "Pick only one melody row";
    /** A page-wide effect with this prefix acts on the top, bottom and extra rows only. */
    static constexpr const char* nonChordsPrefix = "Non-chords: ";
    /** The chords-row effects that repeat the chords pattern (handled by generation). */
    static constexpr const char* multiPlayMarker = "Make it MultiPlay";
    /** The row label of the chords row. */
    static constexpr const char* chordsLabel = "Chords";

    /** The 35 effect names in list order. Any thread. */
    static const juce::StringArray& getEffectNames();

    /** True for the three "Make it MultiPlay" effects (exact names). Any thread. */
    static bool isMultiPlayEffect(const juce::String& name);

    /** The option list `listName` names: "chords" (every effect), "nonchords" (all but the
        MultiPlay ones), "fx" (the page-wide list with "Pick only one melody row" and the
        "Non-chords: " variants); any other name gives "Nothing" and a separator. Exact,
        case-sensitive names. Any thread. */
    static juce::StringArray getFxList(const juce::String& listName);

    /** Applies the effect `effectText` to the transformer's pattern in the row labelled
        `rowLabel`. A "Non-chords: " effect does nothing in the row "Chords"; a text that names no
        effect (also the ones generation handles itself) does nothing. Message thread. */
    static void apply(const juce::String& effectText, const juce::String& rowLabel, PatternTransformer& transformer);

private:
    static void addNotes(const juce::String& name, PatternTransformer& transformer);
    static void removeNotes(const juce::String& name, PatternTransformer& transformer);
    static bool applyTableEffect(const juce::String& name, PatternTransformer& transformer);
    static void applyDirectEdit(const juce::String& name, PatternTransformer& transformer);
};
