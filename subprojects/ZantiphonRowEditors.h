#pragma once

#include <juce_core/juce_core.h>

#include <functional>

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

    /** Shows the chain editor on `chain` and returns at once; `offerChordChange` also offers the
        chord-change setting. `onEdited` runs once the editor has closed, with the new chain text,
        or "cancel". */
    virtual void editInputTransformerData(const juce::String& chain, bool offerChordChange,
                                          std::function<void(const juce::String&)> onEdited) = 0;
};
