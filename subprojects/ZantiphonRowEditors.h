#pragma once

#include <juce_core/juce_core.h>

class CallBackReceiver;
class PatternModel;

/** The two editors the row buttons of the chord-transforming sub-project open: the full-window
    pattern editor and the modal chord-transformation chain editor.

    Seam: `ZantiphonWindowEditors` reaches the editors of the open editor window; tests install a
    fake in `SubProjectZantiphon::rowEditors`. Message thread only.
*/
class ZantiphonRowEditors
{
public:
    virtual ~ZantiphonRowEditors() = default;

    /** True while a pattern editor can be shown (the editor window is open). */
    virtual bool canShowPatternEditor() const = 0;

    /** Points the pattern editor at `pattern` (already on the current page, with the row's
        settings applied) and makes it visible. "Reset" returns to `patternStringOnEntry`; "OK"
        restores the page from the second page clipboard slot and hands `receiver` the edited
        pattern string ("" when it equals `patternStringOnEntry`) and then "OK"; "Cancel"
        restores the page and calls nothing. */
    virtual void showPatternEditor(PatternModel& pattern, const juce::String& patternStringOnEntry,
                                   CallBackReceiver& receiver) = 0;

    /** Runs the chain editor modally on `chain`; `offerChordChange` also offers the chord-change
        setting. Returns the new chain text, or "cancel". */
    virtual juce::String editInputTransformerData(const juce::String& chain, bool offerChordChange) = 0;
};
